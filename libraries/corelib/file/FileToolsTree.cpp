// Comparing two directory trees, reading a tree into DirItem records, and entry times.

#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::EntryTime;
using FileToolsDetail::joinPath;
using FileToolsDetail::ProgressOf;
using FileToolsDetail::widen;

template <class S, class Diff>
bool compareDirsImpl(const S& first, const S& second, std::list<Diff>* diffs) {
  bool same = true;
  // The kind is 1 for an entry found only under first, 2 for one found only under second, and 3
  // for one present under both but different. diffs may be null, in which case only the result is
  // kept.
  auto differ = [&](const S& a, const S& b, int kind) {
    same = false;
    if (diffs != nullptr) diffs->push_back(Diff{a, b, kind});
  };
  const bool haveFirst = FileTools::exists(first);
  const bool haveSecond = FileTools::exists(second);
  // When both trees are missing, the result is true and nothing is recorded. When only one is
  // missing, a single entry of kind 1 or 2 names the two roots.
  if (!haveFirst || !haveSecond) {
    if (haveFirst) differ(first, second, 1);
    if (haveSecond) differ(first, second, 2);
    return same;
  }
  S f = first;
  S s = second;
  // The completed copies are used only to build entry paths by concatenation; the listings are
  // read from the paths as given.
  FileTools::completeDir(f);
  FileTools::completeDir(s);
  const S all = widen<S>("*");

  const std::set<S> filesA = FileTools::getFiles(first, all);
  const std::set<S> filesB = FileTools::getFiles(second, all);
  for (const S& name : filesA) {
    if (filesB.count(name) == 0) {
      // A file present only under first is paired with the second root itself, and not with a path
      // beneath it.
      differ(f + name, second, 1);
    } else if (FileTools::compare(f + name, s + name) != 0) {
      differ(f + name, s + name, 3);
    }
  }
  for (const S& name : filesB) {
    if (filesA.count(name) == 0) differ(first, s + name, 2);
  }

  const std::set<S> dirsA = FileTools::getSubDirs(first, all);
  const std::set<S> dirsB = FileTools::getSubDirs(second, all);
  for (const S& name : dirsA) {
    if (dirsB.count(name) == 0) {
      differ(f + name, second, 1);
    } else if (!compareDirsImpl(f + name, s + name, diffs)) {
      differ(f + name, s + name, 3);
    }
  }
  for (const S& name : dirsB) {
    if (dirsA.count(name) == 0) differ(first, s + name, 2);
  }
  return same;
}

// Trailing separators dropped; the root keeps its one.
template <class S>
S trimmedDir(S path) {
  if (path.empty()) return path;
  FileTools::trimDir(path);
  // Trimming "/" leaves it empty, so it is rebuilt as one separator. "/a/" becomes "/a", and an
  // empty path stays empty.
  return path.empty() ? S(1, FileToolsDetail::sep<S>()) : path;
}

template <class S, class Item>
bool getDirTreeImpl(const S& directory, const S& dirPattern, const S& filePattern, Item& item,
                    ProgressOf<S> progress) {
  const S dir = trimmedDir(directory);
  if (dir.empty() || !FileTools::isDir(dir)) return false;
  // path and files are overwritten, but dirs is only added to, so entries already held in
  // item.dirs remain.
  item.path = dir;
  item.files = FileTools::getFiles(dir, filePattern);
  bool ok = true;
  unsigned long long index = 0;
  for (const S& name : FileTools::getSubDirs(dir, dirPattern)) {
    const S path = joinPath(dir, name);
    Item child;
    // A subdirectory that cannot be read is left out of dirs and makes the result false, but the
    // walk still goes on to its siblings.
    const bool read = getDirTreeImpl(path, dirPattern, filePattern, child, progress);
    ok = ok && read;
    if (read) item.dirs.insert(std::move(child));
    // Progress is reported once per subdirectory after it is read: 1 for success or 0 for failure,
    // plus a running count starting at 1.
    if (progress != nullptr) progress(path, read ? 1 : 0, ++index, 0);
  }
  return ok;
}

unsigned long long timeOf(std::string path, EntryTime which) {
  // An empty path gives 0 without looking at the file system.
  if (path.empty()) return 0;
  path = trimmedDir(std::move(path));
  FileTools::contractPath(FileTools::mapSymbolic(path));
  return FileToolsDetail::entryTime(path, which);
}

}  // namespace

bool FileTools::compareDirs(const std::string& first, const std::string& second,
                            std::list<DiffDef>* diffs) {
  return compareDirsImpl(first, second, diffs);
}
bool FileTools::compareDirs(const std::wstring& first, const std::wstring& second,
                            std::list<DiffDefW>* diffs) {
  return compareDirsImpl(first, second, diffs);
}

bool FileTools::getDirTree(std::string dir, const std::string& dirPattern,
                           const std::string& filePattern, DirItem& item,
                           ProgressFunction progress) {
  return getDirTreeImpl(dir, dirPattern, filePattern, item, progress);
}
bool FileTools::getDirTree(std::wstring dir, const std::wstring& dirPattern,
                           const std::wstring& filePattern, DirItemW& item,
                           ProgressFunctionW progress) {
  return getDirTreeImpl(dir, dirPattern, filePattern, item, progress);
}

unsigned long long FileTools::firstCreated(std::string path) {
  // This uses the status-change time of the entry.
  return timeOf(std::move(path), EntryTime::kStatusChange);
}
unsigned long long FileTools::firstCreated(std::wstring path) {
  // The wide forms narrow the path and then follow the same path as the narrow ones.
  return timeOf(FileToolsDetail::narrow(path), EntryTime::kStatusChange);
}
unsigned long long FileTools::lastAccessed(std::string path) {
  return timeOf(std::move(path), EntryTime::kAccess);
}
unsigned long long FileTools::lastAccessed(std::wstring path) {
  return timeOf(FileToolsDetail::narrow(path), EntryTime::kAccess);
}
unsigned long long FileTools::lastModified(std::string path) {
  return timeOf(std::move(path), EntryTime::kModification);
}
unsigned long long FileTools::lastModified(std::wstring path) {
  return timeOf(FileToolsDetail::narrow(path), EntryTime::kModification);
}

}  // namespace ZorvatCorelib
