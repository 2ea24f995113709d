// Searches for files by name or content below a directory, and for programs along search
// paths.

#include "corelib/base/EnvTools.h"
#include "corelib/base/GlobMatcher.h"
#include "corelib/base/StringTools.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::joinPath;
using FileToolsDetail::narrow;
using FileToolsDetail::sep;
using FileToolsDetail::widen;

constexpr char kProgramPrefix[] = "zorvat_";
// sizeof counts the terminating NUL, so one is taken off: "zorvat_" has 7 characters and sizeof
// gives 8.
constexpr std::size_t kProgramPrefixLength = sizeof(kProgramPrefix) - 1;

template <class S>
S contracted(S path) {
  return FileTools::contractPath(path);
}

// With byName the result holds the pattern as passed, else the first matching name.
template <class S, class Progress>
bool findNameImpl(const S& dir, const S& pattern, S& result, bool recursive, Progress progress,
                  bool byName) {
  if (dir.empty() || pattern.empty() || !FileTools::isDir(dir)) return false;
  // Progress is reported once for each directory visited, with the directory path and zeros in the
  // other arguments.
  if (progress != nullptr) progress(dir, 0, 0, 0);
  const std::set<S> names = FileTools::getFiles(dir, pattern);
  if (!names.empty()) {
    // getFiles returns a std::set, so *names.begin() is the smallest matching name. byName returns
    // the pattern as the caller spelled it rather than the stored name.
    result = contracted(dir + sep<S>() + (byName ? pattern : *names.begin()));
    return true;
  }
  // The search is depth-first, with subdirectories taken in set order. The first hit anywhere ends
  // the whole search, and result is left untouched when nothing matches.
  if (recursive) {
    for (const S& sub : FileTools::getSubDirs(dir, widen<S>("*"))) {
      if (findNameImpl(joinPath(dir, sub), pattern, result, recursive, progress, byName)) {
        return true;
      }
    }
  }
  return false;
}

// True when some tail of the text matches the glob as a whole. A glob that starts with '*'
// matches some tail exactly when it matches the whole text, so one try is enough then.
template <class S>
bool tailMatches(const S& text, const S& glob) {
  if (!glob.empty() && glob[0] == '*') return !text.empty() && GlobMatcher::match(text, glob);
  // The glob is tried at every start offset. For text "abc" and glob "bc", offset 0 fails and
  // offset 1 matches. Empty text gives false on both paths.
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (GlobMatcher::match(text, glob, start)) return true;
  }
  return false;
}

// Files come before the subdirectories at every level, each in name order.
template <class S, class Progress>
bool findContentsImpl(const S& dir, const S& wanted, S& result, bool recursive, Progress progress,
                      bool glob) {
  if (dir.empty() || wanted.empty() || !FileTools::isDir(dir)) return false;
  // Every file in the directory is read whole, and progress reports each file path before it is
  // read.
  for (const S& name : FileTools::getFiles(dir, widen<S>("*"))) {
    const S path = dir + sep<S>() + name;
    if (progress != nullptr) progress(path, 0, 0, 0);
    S text;
    // A file whose text cannot be read is skipped, and it does not stop the search.
    if (!FileTools::fileToText(path, text, true)) continue;
    // Plain mode is a substring search, while glob mode needs the glob to cover a whole tail of
    // the text.
    if (glob ? tailMatches(text, wanted) : text.find(wanted) != S::npos) {
      result = contracted(path);
      return true;
    }
  }
  if (recursive) {
    for (const S& sub : FileTools::getSubDirs(dir, widen<S>("*"))) {
      if (findContentsImpl(joinPath(dir, sub), wanted, result, recursive, progress, glob)) {
        return true;
      }
    }
  }
  return false;
}

void appendEntries(std::vector<std::string>& dirs, const std::string& text, char separator) {
  // Entries keep the order of the text and are appended after whatever dirs already holds.
  for (std::string& entry : StringTools::splitList(text, separator, 0, true)) {
    dirs.push_back(std::move(entry));
  }
}

bool qualifies(const std::string& candidate, bool fileOnly, bool executable) {
  // The executable check replaces fileOnly: it needs a regular file that also passes isAllowed for
  // the effective user.
  if (executable) {
    return FileTools::isFile(candidate) &&
           FileTools::isAllowed(candidate, 4, FileTools::AccessEffectiveUser);
  }
  return fileOnly ? FileTools::isFile(candidate) : FileTools::exists(candidate);
}

// With listedOnly only the listed directories themselves are searched: not the current
// directory and not the parents of listed directories.
bool findPathIn(const std::string& name, std::string& result, const std::string& variable,
                const std::string& extra, bool fileOnly, bool executable, bool listedOnly) {
  // The search order is: the newline-separated extra entries, then the current directory (unless
  // listedOnly), then the variable's value, then PATH. PATH is skipped when the variable itself
  // names PATH after StringTools::lower, so it is not read twice.
  std::vector<std::string> dirs;
  appendEntries(dirs, extra, '\n');
  if (!listedOnly) dirs.push_back(FileTools::getCurrentDir());
  std::string value;
  if (EnvTools::get(variable, value)) appendEntries(dirs, value, EnvTools::PathSep);
  std::string lowerName = variable;
  if (StringTools::lower(lowerName) != "path" && EnvTools::get("PATH", value)) {
    appendEntries(dirs, value, EnvTools::PathSep);
  }

  // searched holds every directory already tried across all entries. A parent walk therefore stops
  // at the first directory seen before. For example, after "/opt/x/bin" has walked up through
  // "/opt/x", a later entry "/opt/x" is skipped at once.
  std::set<std::string> searched;
  for (std::string& dir : dirs) {
    FileTools::contractPath(FileTools::mapSymbolic(dir));
    FileTools::trimDir(dir);
    while (!dir.empty() && searched.insert(dir).second) {
      // The name is joined with FileTools::DirSep, and the first candidate that qualifies is
      // returned as built, without being contracted again.
      const std::string candidate = dir + FileTools::DirSep + name;
      if (qualifies(candidate, fileOnly, executable)) {
        result = candidate;
        return true;
      }
      if (listedOnly) break;
      // Without listedOnly the walk climbs to each parent in turn until getParent gives an empty
      // path or a directory already searched.
      dir = FileTools::getParent(dir);
    }
  }
  return false;
}

}  // namespace

bool FileTools::findName(const std::string& dir, const std::string& name, std::string& result,
                         bool recursive, ProgressFunction progress) {
  // The name is used as the pattern here, and byName set to true makes the result end in the name
  // exactly as the caller passed it.
  return findNameImpl(dir, name, result, recursive, progress, true);
}
bool FileTools::findName(const std::wstring& dir, const std::wstring& name, std::wstring& result,
                         bool recursive, ProgressFunctionW progress) {
  return findNameImpl(dir, name, result, recursive, progress, true);
}
bool FileTools::findNameGlob(const std::string& dir, const std::string& pattern,
                             std::string& result, bool recursive, ProgressFunction progress) {
  // With byName false, the result ends in the first matching name that is actually stored on disk.
  return findNameImpl(dir, pattern, result, recursive, progress, false);
}
bool FileTools::findNameGlob(const std::wstring& dir, const std::wstring& pattern,
                             std::wstring& result, bool recursive, ProgressFunctionW progress) {
  return findNameImpl(dir, pattern, result, recursive, progress, false);
}

bool FileTools::findContents(const std::string& dir, const std::string& text, std::string& result,
                             bool recursive, ProgressFunction progress) {
  // A literal search: the text must occur somewhere in a file's contents.
  return findContentsImpl(dir, text, result, recursive, progress, false);
}
bool FileTools::findContents(const std::wstring& dir, const std::wstring& text,
                             std::wstring& result, bool recursive, ProgressFunctionW progress) {
  return findContentsImpl(dir, text, result, recursive, progress, false);
}
bool FileTools::findContentsGlob(const std::string& dir, const std::string& pattern,
                                 std::string& result, bool recursive, ProgressFunction progress) {
  // A glob search: the pattern must match some tail of a file's contents.
  return findContentsImpl(dir, pattern, result, recursive, progress, true);
}
bool FileTools::findContentsGlob(const std::wstring& dir, const std::wstring& pattern,
                                 std::wstring& result, bool recursive, ProgressFunctionW progress) {
  return findContentsImpl(dir, pattern, result, recursive, progress, true);
}

bool FileTools::findPath(const std::string& name, std::string& result, const std::string& variable,
                         const std::string& extra, bool fileOnly, bool executable) {
  return findPathIn(name, result, variable, extra, fileOnly, executable, false);
}

bool FileTools::findPath(const std::wstring& name, std::wstring& result,
                         const std::wstring& variable, const std::wstring& extra, bool, bool) {
  std::string found;
  // The search runs through the narrow form with fileOnly set and no executable check, and the hit
  // is converted back to wide text.
  if (!findPathIn(narrow(name), found, narrow(variable), narrow(extra), true, false, false)) {
    return false;
  }
  result = StringTools::convert(found);
  return true;
}

// No suffix is added to program names here. Only the directories the caller and the search
// path list are trusted: a program left in the working directory must not shadow the real one.
bool FileTools::findExe(const std::string& name, std::string& result, const std::string& variable,
                        const std::string& extra) {
  // The prefixed name is tried before the bare one. "tool" is searched as "zorvat_tool" and then
  // as "tool". A name that already starts with "zorvat_" is tried as given, and then with the
  // prefix erased.
  std::string candidate =
      name.compare(0, kProgramPrefixLength, kProgramPrefix) == 0 ? name : kProgramPrefix + name;
  // listedOnly is set to true, so neither the current directory nor the parents of listed
  // directories are searched.
  if (findPathIn(candidate, result, variable, extra, true, true, true)) return true;
  candidate.erase(0, kProgramPrefixLength);
  return findPathIn(candidate, result, variable, extra, true, true, true);
}

bool FileTools::findExe(const std::wstring& name, std::wstring& result,
                        const std::wstring& variable, const std::wstring& extra) {
  std::string found;
  // The wide form narrows every argument, runs the narrow search, and converts the hit back; the
  // conversions never affect the outcome of the search.
  if (!findExe(narrow(name), found, narrow(variable), narrow(extra))) return false;
  result = StringTools::convert(found);
  return true;
}

}  // namespace ZorvatCorelib
