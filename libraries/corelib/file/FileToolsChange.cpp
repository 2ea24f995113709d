// Removing entries, making directories and setting permission bits. Every operation is
// written once over the path's string type; the platform half does the system calls.

#include <deque>

#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::joinPath;
using FileToolsDetail::ProgressOf;
using FileToolsDetail::sep;
using FileToolsDetail::sys;
using FileToolsDetail::widen;

// Deletes the non-directory entries that FileTools::getFiles lists for pattern and keeps going
// after a failure, so the result is false if any single removal failed. Progress gets the bare
// name, 1 if removed or 0 if not, a running index from 1 and the count of matches. A directory
// with no matches yields true without calling progress.
template <class S>
bool removeMatchingImpl(const S& dir, const S& pattern, bool force, ProgressOf<S> progress) {
  if (dir.empty() || !FileTools::isDir(dir)) return false;
  const std::set<S> names = FileTools::getFiles(dir, pattern);
  S prefix = dir;
  // completeDir leaves prefix ending in a separator, so each name can be appended directly.
  FileTools::completeDir(prefix);
  bool ok = true;
  unsigned long long index = 0;
  for (const S& name : names) {
    const bool removed = FileTools::remove(prefix + name, force);
    ok = ok && removed;
    if (progress != nullptr) progress(name, removed ? 1 : 0, ++index, names.size());
  }
  return ok;
}

// Empties one level of path: files first, then each subdirectory through removeDir, passing
// recursive and force on but no progress. The true result only means the listing succeeded, since
// individual removals do not change it.
template <class S>
bool clearDirImpl(const S& path, bool recursive, bool force, ProgressOf<S> progress) {
  if (path.empty() || !FileTools::isDir(path)) return false;
  std::set<S> files;
  std::set<S> dirs;
  if (!FileTools::readDir(path, widen<S>("*"), &files, &dirs)) return false;
  S base = path;
  FileTools::trimDir(base);
  // One shared total and index cover both loops. For 3 files and 2 subdirectories, the indices run
  // 1 to 5 against a total of 5.
  const unsigned long long total = files.size() + dirs.size();
  unsigned long long index = 0;
  for (const S& name : files) {
    const bool removed = FileTools::remove(base + sep<S>() + name, force);
    // Files report 3 when removed and 1 when not. Directories below report 2 and 0, so a callback
    // can tell the two kinds apart.
    if (progress != nullptr) progress(name, removed ? 3 : 1, ++index, total);
  }
  for (const S& name : dirs) {
    const bool removed = FileTools::removeDir(base + sep<S>() + name, recursive, force, nullptr);
    if (progress != nullptr) progress(name, removed ? 2 : 0, ++index, total);
  }
  return true;
}

// Without recursive, nothing is cleared first and only the final removal is attempted. With it,
// clearDir's progress covers the top level only.
template <class S>
bool removeDirImpl(const S& path, bool recursive, bool force, ProgressOf<S> progress) {
  if (path.empty() || !FileTools::isDir(path)) return false;
  // Clearing uses recursive=true regardless, so nested subdirectories are emptied by their own
  // removeDir calls.
  if (recursive && !FileTools::clearDir(path, true, force, progress)) return false;
  return FileToolsDetail::removeEmptyDir(sys(path), force);
}

template <class S>
bool makeDirImpl(const S& path, bool replace) {
  if (FileTools::exists(path)) {
    if (!replace) return false;
    // What is in the way goes whether or not the directory can be made afterwards.
    if (FileTools::isDir(path) || !FileTools::exists(path)) {
      FileTools::removeDir(path, true, true, nullptr);
    } else {
      FileTools::remove(path, true);
    }
  }
  // An empty path is tested only here. The first exists() check does not guard against it.
  if (path.empty() || !FileToolsDetail::makeOneDir(sys(path))) return false;
  // The final isDir check turns a creation call that succeeded but left no directory into false.
  return FileTools::isDir(path);
}

// The wide form takes any existing entry as a level of the path.
template <class S>
bool ensurePathImpl(S path, bool anyEntryPasses) {
  if (path.empty()) return false;
  // Contraction comes first, so the checks for a leading or trailing separator see the normalized
  // form.
  FileTools::contractPath(path);
  const bool leading = !path.empty() && path[0] == sep<S>();
  // A trailing separator marks the whole path as directories. Otherwise the last component is
  // taken as a file name and dropped. For example, "/a/b/c.txt" becomes "/a/b", and its pieces "a"
  // and "b" build the prefixes "/a" and then "/a/b".
  if (!path.empty() && path.back() == sep<S>()) {
    path.pop_back();
  } else {
    path = FileTools::getParent(path);
  }
  S prefix;
  bool first = true;
  for (const S& piece : StringTools::splitList(path, sep<S>(), 0, true)) {
    // The separator goes before every piece except the first. The first piece gets one too when
    // the path was absolute, so "/a" stays rooted while "a/b" stays relative.
    if (!first || leading) prefix += sep<S>();
    first = false;
    prefix += piece;
    if (anyEntryPasses) {
      if (FileTools::exists(prefix)) continue;
      if (!FileTools::makeDir(prefix, false)) return false;
      continue;
    }
    // In the narrow form, links count as a level, but an existing non-directory makes the whole
    // call fail.
    if (FileTools::isDir(prefix) || FileTools::isLink(prefix)) continue;
    if (FileTools::exists(prefix)) return false;
    // This creates one level only; the loop supplies the parents in order.
    if (!FileToolsDetail::makeOneDir(sys(prefix)) || !FileTools::isDir(prefix)) return false;
  }
  return true;
}

// The mode for the rights of the selected classes; a directory gets their execute bits.
template <class S>
unsigned int modeFor(const S& path, int rights, FileTools::FileAccessEntity entity) {
  // This is evaluated per entry, so within one walk files and directories get different execute
  // bits.
  const bool dir = FileTools::isDir(path);
  auto bits = [&](unsigned int read, unsigned int write, unsigned int execute) {
    return ((rights & 1) != 0 ? read : 0u) | ((rights & 2) != 0 ? write : 0u) |
           ((rights & 4) != 0 || dir ? execute : 0u);
  };
  unsigned int mode = 0;
  if ((entity & (FileTools::AccessOwner | FileTools::AccessAll | FileTools::AccessEffectiveUser)) !=
      0) {
    mode |= bits(0400, 0200, 0100);
  }
  if ((entity & (FileTools::AccessGroup | FileTools::AccessAll)) != 0) mode |= bits(040, 020, 010);
  if ((entity & FileTools::AccessAll) != 0) mode |= bits(04, 02, 01);
  return mode;
}

// The directory a walk starts from; the root keeps its separator.
template <class S>
S walkRoot(S path) {
  FileTools::trimDir(path);
  // This keeps joinPath calls from starting at an empty string when dir was just the root.
  return path.empty() ? S(1, sep<S>()) : path;
}

// Files a walk from dir will visit: every entry that is neither a directory nor a link.
template <class S>
unsigned long long walkedFileCount(const S& dir) {
  unsigned long long files = 0;
  std::deque<S> queue{walkRoot(dir)};
  while (!queue.empty()) {
    const S current = std::move(queue.front());
    queue.pop_front();
    std::set<S> names;
    std::set<S> dirs;
    // A directory that cannot be read is skipped silently and does not affect the count.
    if (!FileTools::readDir(current, widen<S>("*"), &names, &dirs)) continue;
    for (const S& name : names) files += FileTools::isLink(joinPath(current, name)) ? 0 : 1;
    for (const S& name : dirs) queue.push_back(joinPath(current, name));
  }
  return files;
}

// Breadth-first walk below dir: step(path) sets each file's mode (reported) and each
// subdirectory's (a failure there ends the walk with false). Links are passed over: a mode
// set through a link would land on whatever it points to, perhaps outside the tree.
template <class S, class Step>
bool walkTree(const S& dir, ProgressOf<S> progress, Step step) {
  // The pre-pass runs only when someone is listening for progress.
  const unsigned long long total = progress != nullptr ? walkedFileCount(dir) : 0;
  std::deque<S> queue{walkRoot(dir)};
  bool ok = true;
  unsigned long long index = 0;
  while (!queue.empty()) {
    const S current = std::move(queue.front());
    queue.pop_front();
    std::set<S> files;
    std::set<S> dirs;
    // An unreadable directory is skipped without setting ok to false.
    if (!FileTools::readDir(current, widen<S>("*"), &files, &dirs)) continue;
    for (const S& name : files) {
      const S path = joinPath(current, name);
      if (FileTools::isLink(path)) continue;
      // A failure on a file is remembered and the walk continues.
      const bool set = step(path);
      ok = ok && set;
      if (progress != nullptr) progress(path, set ? 1 : 0, ++index, total);
    }
    for (const S& name : dirs) {
      S path = joinPath(current, name);
      // A directory that fails is neither queued nor descended into, and the walk stops at once.
      if (!step(path)) return false;
      queue.push_back(std::move(path));
    }
  }
  return ok;
}

template <class S>
bool setPermissionsImpl(const S& path, int rights, FileTools::FileAccessEntity entity,
                        bool recursive, ProgressOf<S> progress) {
  // The mode is recomputed for each entry, because modeFor checks whether that entry is a
  // directory.
  auto step = [&](const S& entry) {
    return FileToolsDetail::changeMode(sys(entry), modeFor(entry, rights, entity));
  };
  // The top entry is changed first and outside walkTree. If it fails, nothing below it is touched,
  // and progress never reports it.
  if (path.empty() || !step(path)) return false;
  // For a non-recursive call or a plain file, one successful change is enough.
  if (!recursive || !FileTools::isDir(path)) return true;
  return walkTree(path, progress, step);
}

template <class S>
bool setStatusImpl(const S& path, bool recursive, ProgressOf<S> progress) {
  if (recursive && progress != nullptr && FileTools::isDir(path)) {
    walkTree(path, progress, [](const S&) { return false; });
  }
  return false;
}

}  // namespace

bool FileTools::remove(const std::string& path, bool force) {
  // An empty path is refused before any system call is made.
  return !path.empty() && FileToolsDetail::removeEntry(path, force);
}
bool FileTools::remove(const std::wstring& path, bool force) {
  // The wide path is converted with sys, and the same removal is used as in the narrow form.
  return !path.empty() && FileToolsDetail::removeEntry(sys(path), force);
}

bool FileTools::remove(const std::string& dir, const std::string& pattern, bool force,
                       ProgressFunction progress) {
  return removeMatchingImpl(dir, pattern, force, progress);
}
bool FileTools::remove(const std::wstring& dir, const std::wstring& pattern, bool force,
                       ProgressFunctionW progress) {
  return removeMatchingImpl(dir, pattern, force, progress);
}

bool FileTools::removeDir(const std::string& path, bool recursive, bool force,
                          ProgressFunction progress) {
  return removeDirImpl(path, recursive, force, progress);
}
bool FileTools::removeDir(const std::wstring& path, bool recursive, bool force,
                          ProgressFunctionW progress) {
  return removeDirImpl(path, recursive, force, progress);
}

bool FileTools::clearDir(const std::string& path, bool recursive, bool force,
                         ProgressFunction progress) {
  return clearDirImpl(path, recursive, force, progress);
}
bool FileTools::clearDir(const std::wstring& path, bool recursive, bool force,
                         ProgressFunctionW progress) {
  return clearDirImpl(path, recursive, force, progress);
}

bool FileTools::makeDir(const std::string& path, bool replace) {
  return makeDirImpl(path, replace);
}
bool FileTools::makeDir(const std::wstring& path, bool replace) {
  return makeDirImpl(path, replace);
}

// The narrow form accepts only directories or links as levels of the path.
bool FileTools::ensurePath(std::string path) { return ensurePathImpl(std::move(path), false); }
bool FileTools::ensurePath(std::wstring path) { return ensurePathImpl(std::move(path), true); }

bool FileTools::setPermissions(const std::string& path, int rights, FileAccessEntity entity,
                               bool recursive, ProgressFunction progress) {
  return setPermissionsImpl(path, rights, entity, recursive, progress);
}
bool FileTools::setPermissions(const std::wstring& path, int rights, FileAccessEntity entity,
                               bool recursive, ProgressFunctionW progress) {
  return setPermissionsImpl(path, rights, entity, recursive, progress);
}

bool FileTools::setStatus(std::string path, int, bool, bool recursive, ProgressFunction progress) {
  return setStatusImpl(path, recursive, progress);
}
bool FileTools::setStatus(std::wstring path, int, bool, bool recursive,
                          ProgressFunctionW progress) {
  return setStatusImpl(path, recursive, progress);
}

}  // namespace ZorvatCorelib
