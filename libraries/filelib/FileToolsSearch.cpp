// Finding a file along an ordered list of search directories.

#include "corelib/base/EnvTools.h"
#include "corelib/base/StringSplitter.h"
#include "filelib/DirTools.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

namespace {

// Gathers an ordered list of directories, with each directory kept only once, from environment
// variables, the current directory, directories the caller lists, and PATH. It then drops excluded
// entries and looks a file name up along the list. The set of seen entries, shared by addSearchDir
// and addSearchDirs, keeps each directory at its first position. findFile returns the first match
// in list order. getSearchDirs, findPath and findExePath only forward to searchDirs and findFile.
// Every candidate and every excluded directory passes through this normalisation, so the final
// comparison sees both in the same form.
constexpr int kSearchNormalisation =
    PathTools::kClean | PathTools::kContract | PathTools::kExpand | PathTools::kLongForm | 32;

// An empty result tells addSearchDirs to skip the candidate.
std::string normalisedDir(const std::string& dir) {
  return PathTools::getStandard(PathTools::getValid(dir, kSearchNormalisation));
}

std::list<std::string> pieces(const std::string& text, char separator) {
  return ZorvatCorelib::StringSplitter::toList(text, separator, 0,
                                               ZorvatCorelib::StringSplitter::kNoLimit);
}

}  // namespace

// Walks upward from dir while each directory is new. For example, "/a/b/c" with parents adds
// "/a/b/c", then "/a/b", and so on, until getParent gives an empty string or a directory already
// seen. dir is used as given, without normalisation.
void FileTools::addSearchDir(std::list<std::string>& dirs, std::set<std::string>& seen,
                             const std::string& dir, bool withParents) {
  std::string current = dir;
  // A directory already listed stops the walk: its parents were taken with it.
  while (!current.empty() && seen.insert(current).second) {
    dirs.push_back(current);
    if (!withParents) break;
    current = PathTools::getParent(current);
  }
}

// Each candidate is normalised first, and its parents follow it directly, so the order is:
// candidate, its parents, next candidate.
void FileTools::addSearchDirs(std::list<std::string>& dirs, std::set<std::string>& seen,
                              const std::list<std::string>& candidates, bool withParents) {
  for (const std::string& candidate : candidates) {
    const std::string dir = normalisedDir(candidate);
    if (dir.empty()) continue;
    if (seen.insert(dir).second) dirs.push_back(dir);
    if (withParents) addSearchDir(dirs, seen, PathTools::getParent(dir), true);
  }
}

std::list<std::string> FileTools::getSearchDirs(int flags, std::string envNames,
                                                const std::string& extraDirs,
                                                const std::string& excludeDirs) {
  return searchDirs(flags, std::move(envNames), extraDirs, excludeDirs, true);
}

std::list<std::string> FileTools::searchDirs(int flags, std::string envNames,
                                             const std::string& extraDirs,
                                             const std::string& excludeDirs, bool anyDir) {
  // Parents are never climbed in an executable search, even when kWithParents is set.
  const bool withParents = anyDir && (flags & kWithParents) != 0;
  const std::string pathSeparator(1, ZorvatCorelib::EnvTools::PathSep);
  std::list<std::string> dirs;
  std::set<std::string> seen;
  // envNames is split at commas, and each variable's value at the platform path separator; unset
  // variables and empty names are skipped.
  for (const std::string& name : pieces(envNames, ',')) {
    std::string value;
    if (!name.empty() && ZorvatCorelib::EnvTools::get(name, value)) {
      addSearchDirs(dirs, seen, pieces(value, ZorvatCorelib::EnvTools::PathSep), withParents);
    }
  }
  // The current directory comes after the environment entries and before extraDirs and PATH, and
  // only for a non-executable search.
  if (anyDir) addSearchDir(dirs, seen, DirTools::getCurrentDir(), withParents);
  addSearchDirs(dirs, seen, pieces(extraDirs, '\n'), withParents);
  std::string path;
  if ((flags & kSearchPath) != 0 && ZorvatCorelib::EnvTools::get("PATH", path)) {
    addSearchDirs(dirs, seen, pieces(path, ZorvatCorelib::EnvTools::PathSep), withParents);
  }
  // Exclusion matches whole normalised directories only; parents of an excluded directory stay in
  // the list unless they are listed too.
  std::set<std::string> excluded;
  for (const std::string& dir : pieces(excludeDirs, '\n')) excluded.insert(normalisedDir(dir));
  dirs.remove_if([&excluded](const std::string& dir) { return excluded.count(dir) != 0; });
  return dirs;
}

std::string FileTools::findFile(const std::string& name, int flags, std::string envNames,
                                const std::string& extraDirs, const std::string& excludeDirs) {
  if (name.empty()) throw emptyParameter("base_name", "findPath");
  const bool executable = (flags & kExecutable) != 0;
  // A program is taken only from a directory that the caller or the environment names: one
  // planted in the directory a tool runs from, or in a parent of a named one, must never win
  // over the real one.
  const std::list<std::string> dirs =
      searchDirs(flags, std::move(envNames), extraDirs, excludeDirs, !executable);
  // For an executable search, a trailing "exe" suffix in any case is cut with its dot, so
  // "tool.EXE" is searched as "tool".
  std::string wanted = name;
  if (executable && PathTools::getStandard(PathTools::getSuffix(wanted)) == "exe") {
    wanted.resize(wanted.size() - 4);
  }
  for (const std::string& dir : dirs) {
    std::string candidate = dir;
    // A slash is added only when the directory does not already end in one.
    if (candidate.back() != '/') candidate += '/';
    candidate += wanted;
    if (!isFile(candidate)) continue;
    // Any existing file is enough for a plain search. An executable candidate that fails the
    // permission check is passed over, and the search goes on to later directories.
    if (!executable || havePermission(candidate, 4, 4)) return candidate;
  }
  throw FileNotFound(
      "@file.file-not-found{Could not find file \"%\" in any of the searched directories};",
      ZorvatCorelib::ParamStream() << name);
}

std::string FileTools::findPath(const std::string& name, int flags, std::string envNames,
                                const std::string& extraDirs, const std::string& excludeDirs) {
  return findFile(name, flags, std::move(envNames), extraDirs, excludeDirs);
}

std::string FileTools::findExePath(const std::string& name, int flags, std::string envNames,
                                   const std::string& extraDirs, const std::string& excludeDirs) {
  return findFile(name, flags | kExecutable, std::move(envNames), extraDirs, excludeDirs);
}

}  // namespace ZorvatFilelib
