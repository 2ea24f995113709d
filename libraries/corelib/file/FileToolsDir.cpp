// Directory listing by glob pattern and counting over a tree.

#include <deque>

#include "corelib/base/GlobMatcher.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::DirEntry;
using FileToolsDetail::narrow;

// The absolute form of a directory that isDir() accepted. The root keeps its separator, which
// trimming alone would take away.
std::string listingPath(std::string dir) {
  FileTools::trimDir(dir);
  if (dir.empty()) return FileTools::DirSepStr;
  return FileTools::makeComplete(dir, FileTools::getCurrentDir());
}

// Names matching the pattern go into *dirs or *files by the entry's own kind.
template <class S>
bool readDirImpl(const std::string& dir, const S& pattern, std::set<S>* files, std::set<S>* dirs) {
  // Names are matched after conversion to S, so the pattern sees the text the caller gets back;
  // for wide S a name with a byte of 0x80 or more makes fromSys throw, which leaves this function
  // with that exception.
  std::vector<DirEntry> entries;
  if (!FileToolsDetail::listEntries(listingPath(dir), entries)) return false;
  for (const DirEntry& entry : entries) {
    S name = FileToolsDetail::fromSys<S>(entry.name);
    if (!GlobMatcher::match(name, pattern)) continue;
    // A null set drops names of that kind, so getFiles and getSubDirs share this one pass; the set
    // sorts the names and keeps each once.
    std::set<S>* target = entry.isDir ? dirs : files;
    if (target != nullptr) target->insert(std::move(name));
  }
  return true;
}

// Counts files matching filePattern and subdirectories matching dirPattern in dir and in every
// directory reached through matching subdirectories, breadth first; dir itself is not counted.
// Example: dir holding x.txt and sub/ with y.txt and z.txt, both patterns "*", gives dirCount 1
// and fileCount 3.
template <class S>
bool countImpl(const S& dir, const S& dirPattern, const S& filePattern,
               unsigned long long& dirCount, unsigned long long& fileCount) {
  if (dir.empty() || !FileTools::isDir(dir)) return false;
  // The counts are zeroed only after dir passed the checks, so a false result leaves them as they
  // were.
  dirCount = 0;
  fileCount = 0;
  std::deque<S> queue{dir};
  while (!queue.empty()) {
    S path = std::move(queue.front());
    queue.pop_front();
    fileCount += FileTools::getFiles(path, filePattern).size();
    const std::set<S> subDirs = FileTools::getSubDirs(path, dirPattern);
    dirCount += subDirs.size();
    // completeDir adds the separator so that path + name is the child's path.
    FileTools::completeDir(path);
    for (const S& name : subDirs) queue.push_back(path + name);
  }
  return true;
}

}  // namespace

bool FileTools::readDir(std::string dir, const std::string& pattern, std::set<std::string>* files,
                        std::set<std::string>* dirs) {
  if (dir.empty() || !isDir(dir)) return false;
  return readDirImpl(dir, pattern, files, dirs);
}

bool FileTools::readDir(std::wstring dir, const std::wstring& pattern,
                        std::set<std::wstring>* files, std::set<std::wstring>* dirs) {
  if (!isDir(dir)) return false;
  return readDirImpl(narrow(dir), pattern, files, dirs);
}

// readDir's result is dropped, so a directory that cannot be read gives the same empty set as an
// empty one.
std::set<std::string> FileTools::getFiles(const std::string& dir, const std::string& pattern) {
  std::set<std::string> names;
  readDir(dir, pattern, &names, nullptr);
  return names;
}
std::set<std::wstring> FileTools::getFiles(const std::wstring& dir, const std::wstring& pattern) {
  std::set<std::wstring> names;
  readDir(dir, pattern, &names, nullptr);
  return names;
}
std::set<std::string> FileTools::getSubDirs(const std::string& dir, const std::string& pattern) {
  std::set<std::string> names;
  readDir(dir, pattern, nullptr, &names);
  return names;
}
std::set<std::wstring> FileTools::getSubDirs(const std::wstring& dir, const std::wstring& pattern) {
  std::set<std::wstring> names;
  readDir(dir, pattern, nullptr, &names);
  return names;
}

bool FileTools::count(const std::string& dir, const std::string& dirPattern,
                      const std::string& filePattern, unsigned long long& dirCount,
                      unsigned long long& fileCount, bool) {
  return countImpl(dir, dirPattern, filePattern, dirCount, fileCount);
}
bool FileTools::count(const std::wstring& dir, const std::wstring& dirPattern,
                      const std::wstring& filePattern, unsigned long long& dirCount,
                      unsigned long long& fileCount, bool) {
  return countImpl(dir, dirPattern, filePattern, dirCount, fileCount);
}

}  // namespace ZorvatCorelib
