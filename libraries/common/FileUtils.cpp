/*
 * Implements the FileUtils helpers. Thin wrappers pass straight to FileOps. The path functions
 * work on the string alone and accept either separator through isSep and lastSep;
 * correctSeparation and cleanupPath rewrite separators to '/'. The tree and whole-file functions
 * combine directory listings, attribute changes and BasicFile reads and writes. No call keeps
 * state: makeUnique and getTempFileName try numbered names until one is free, and removeDir and
 * findPlainFilesMatching recurse, checking isSymLink before they descend.
 */
#include "common/FileUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/BasicFile.h"
#include "common/DateTime.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {

bool isSep(char c) { return c == '/' || c == '\\'; }

std::size_t lastSep(const std::string& path) { return path.find_last_of("/\\"); }

// Bytes read from each file per step by areEqualFiles, so large files are never loaded whole.
constexpr std::size_t kCompareBlock = 8192;
constexpr char kExePrefix[] = "zorvat_";
// sizeof counts the array's terminating NUL, so this is the 7 visible characters of the prefix.
constexpr std::size_t kExePrefixLength = sizeof(kExePrefix) - 1;

// The fields of time 0 in GMT, returned by the time getters when the file's info cannot be read.
DateTimeT epochFields() { return DateTime(static_cast<std::int64_t>(0)).getDateTimeGmt(); }

}  // namespace

bool FileUtils::rename(const std::string& source, const std::string& target, bool overwrite) {
  return FileOps::rename(source, target, overwrite);
}

bool FileUtils::copy(const std::string& source, const std::string& target, bool overwrite) {
  return FileOps::copy(source, target, overwrite);
}

// A path whose info cannot be read gives false before any removal is tried. With force, a plain
// removal comes first, and the attributes are reset to FA_NORMAL only when that fails; then the
// removal is retried.
bool FileUtils::remove(const std::string& path, bool force) {
  FileInfoT info;
  if (!FileOps::getFileInfo(path, info)) return false;
  if (!force) {
    if ((info.attributes & FA_READONLY) != 0) return false;
    return FileOps::remove(path);
  }
  if (FileOps::remove(path)) return true;
  if (!FileOps::setFileAttributes(path, FA_NORMAL)) return false;
  return FileOps::remove(path);
}

bool FileUtils::makeDir(const std::string& path) { return FileOps::makeDir(path); }

bool FileUtils::assertSpace(const std::string& path, std::uint64_t bytes) {
  std::uint64_t freeBytes = 0;
  // False both when the free space cannot be read and when it is below bytes.
  return FileOps::getFreeSpace(path, freeBytes) && freeBytes >= bytes;
}

std::uint64_t FileUtils::getFreeSpace(const std::string& path) {
  std::uint64_t freeBytes = 0;
  return FileOps::getFreeSpace(path, freeBytes) ? freeBytes : 0;
}

std::int64_t FileUtils::getFileSize(const std::string& path) {
  FileInfoT info;
  // A path that cannot be read also gives 0, so 0 does not prove the file exists.
  return FileOps::getFileInfo(path, info) ? info.size : 0;
}

std::string FileUtils::getDirName(const std::string& path) {
  const std::size_t sep = lastSep(path);
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string FileUtils::getParentDir(const std::string& path) {
  std::size_t end = path.size();
  // One trailing separator is skipped first, so "a/b/c/" searches before "c". "/" alone drops to
  // end 0 and gives "".
  if (end > 0 && isSep(path[end - 1])) --end;
  if (end == 0) return std::string();
  const std::size_t sep = path.find_last_of("/\\", end - 1);
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

void FileUtils::completeDirName(std::string& path) {
  if (!path.empty() && !isSep(path.back())) path += '/';
}

std::string FileUtils::getBaseName(const std::string& path) {
  const std::size_t sep = lastSep(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

bool FileUtils::isLegal(const std::string& name) {
  // An empty name counts as legal; any other name must have no wildcard and no trailing separator.
  if (name.empty()) return true;
  return name.find_first_of("?*") == std::string::npos && !isSep(name.back());
}

void FileUtils::correctSeparation(std::string& path) {
  if (path.size() < 2) return;
  std::string out;
  out.reserve(path.size());
  // The first character is copied as written, even a backslash. Runs are judged on the input
  // (path[i - 1]), so "a\\\\b" gives "a/b": the second backslash is dropped.
  out += path[0];
  for (std::size_t i = 1; i < path.size(); ++i) {
    const char c = path[i];
    if (!isSep(c)) {
      out += c;
    } else if (!isSep(path[i - 1])) {
      out += '/';
    } else if (i == 1) {
      // A leading double separator ("//server/share") is kept.
      out += '/';
    }
  }
  path = std::move(out);
}

std::string FileUtils::getSuffix(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // rfind scans the whole path, so a name ending in '.' gives "", and a dot only in a directory
  // reaches into the file name.
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string FileUtils::getCWD() { return FileOps::getCWD(); }

std::string FileUtils::canonicalPath(const std::string& path) { return path; }

void FileUtils::trimDirName(std::string& path) {
  while (path.size() > 1 && isSep(path.back())) path.pop_back();
}

bool FileUtils::verifyPath(const std::string& path, std::string& failedDir) {
  if (path.empty()) return true;
  // Walk up to the first directory that exists, then create the missing ones top down.
  std::vector<std::string> missing;
  std::string dir = getDirName(path);
  trimDirName(dir);
  for (;;) {
    // The walk stops at the root "/" or at the first directory that exists.
    if ((dir.size() == 1 && isSep(dir[0])) || FileOps::exists(dir)) break;
    // An empty dir means the walk ran out of parents without finding one that exists; failedDir is
    // cleared because no single directory failed.
    if (dir.empty()) {
      failedDir.clear();
      return false;
    }
    missing.push_back(dir);
    std::string parent = getDirName(dir);
    trimDirName(parent);
    dir = std::move(parent);
  }
  // Works from the outermost missing directory inward, since each makeDir needs its parent. The
  // first failure stops the loop, and the directories already made stay.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!FileOps::makeDir(*it)) {
      failedDir = *it;
      return false;
    }
  }
  return true;
}

bool FileUtils::verifyPath(const std::string& path) {
  std::string failedDir;
  return verifyPath(path, failedDir);
}

std::string FileUtils::tooLongReason(const std::string& path) {
  const std::size_t length = FileOps::pathLength(path);
  if (length <= FileOps::maxPathLength()) return "";
  return std::to_string(length) + " characters, and the system takes " +
         std::to_string(FileOps::maxPathLength()) + " at most";
}

std::string FileUtils::trimSuffix(std::string& name) {
  // Because getSuffix scans the whole path, "d.x/file" returns "x/file" and leaves "d": 8 - 6 - 1
  // = 1 character.
  std::string suffix = getSuffix(name);
  if (!suffix.empty()) name.resize(name.size() - suffix.size() - 1);
  return suffix;
}

void FileUtils::makeUnique(std::string& path, bool force) {
  const std::string dir = getDirName(path);
  // Nothing changes when the directory part does not exist. Without force, nothing changes while
  // the name is still free.
  if (!FileOps::exists(dir)) return;
  if (!force && !FileOps::exists(path)) return;
  std::string base = getBaseName(path);
  std::string suffix;
  const std::size_t dot = base.rfind('.');
  // The suffix keeps its dot. A name with no dot gets the number at its end: "run" becomes
  // "run-0".
  if (dot != std::string::npos) {
    suffix = base.substr(dot);
    base.resize(dot);
  }
  for (unsigned long long n = 0;; ++n) {
    std::string candidate = dir + base + "-" + std::to_string(n) + suffix;
    if (!FileOps::exists(candidate)) {
      path = std::move(candidate);
      return;
    }
  }
}

bool FileUtils::isValid(const std::string& line) {
  return std::none_of(line.begin(), line.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Rejects bytes 0 to 31 other than tab, line feed and carriage return. Bytes 127 and above
    // pass, because the cast makes them 127 to 255.
    return byte < 32 && byte != '\t' && byte != '\n' && byte != '\r';
  });
}

bool FileUtils::findExe(const std::string& name, std::string& found, const std::string& dirs) {
  std::vector<std::string> dirList;
  std::size_t start = 0;
  // Splits at line feeds. A trailing feed adds no entry, but two adjacent feeds give an empty one,
  // which completeDirName leaves empty.
  while (start < dirs.size()) {
    std::size_t end = dirs.find('\n', start);
    if (end == std::string::npos) end = dirs.size();
    dirList.push_back(dirs.substr(start, end - start));
    start = end + 1;
  }
  const std::string fullName =
      name.compare(0, kExePrefixLength, kExePrefix) == 0 ? name : kExePrefix + name;
  for (std::string& dir : dirList) {
    // dir is a reference, so the trailing '/' added here is still there for the second loop.
    completeDirName(dir);
    if (FileOps::exists(dir + fullName)) {
      found = dir + fullName;
      return true;
    }
  }
  // The short name; an empty one would name the directory itself.
  const std::string shortName = fullName.substr(std::min(kExePrefixLength, fullName.size()));
  if (shortName.empty()) return false;
  for (const std::string& dir : dirList) {
    if (FileOps::exists(dir + shortName)) {
      found = dir + shortName;
      return true;
    }
  }
  return false;
}

bool FileUtils::removeDir(const std::string& path, bool force, bool recursive) {
  // A link is never taken for the directory it points to: removing through it would delete
  // outside the tree. The test drops trailing separators, through which lstat follows links.
  std::string bare = path;
  trimDirName(bare);
  // A missing path or a plain file gives false before anything is removed.
  if (isSymLink(bare) || !FileOps::isDir(path)) return false;
  if (recursive) {
    for (const DirEntryT& entry : FileOps::readDir(path + "/", "*")) {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string child = path + "/" + entry.name;
      if (isSymLink(child)) {
        FileOps::remove(child);
      } else if (entry.isFile != 0) {
        // The results of the child removals are not checked; the final removeDir on this directory
        // decides the answer.
        remove(child, force);
      } else {
        removeDir(child, force, true);
      }
    }
  }
  FileInfoT info;
  if (!FileOps::getFileInfo(path, info)) return false;
  if (force) {
    // With force, the attributes are reset even when the directory is not read-only.
    if (!FileOps::setFileAttributes(path, FA_NORMAL)) return false;
  } else if ((info.attributes & FA_READONLY) != 0) {
    return false;
  }
  return FileOps::removeDir(path);
}

std::list<std::string> FileUtils::findPlainFilesMatching(const std::string& dir,
                                                         const std::string& pattern) {
  std::list<std::string> files;
  if (!FileOps::isDir(dir)) return files;
  for (const DirEntryT& entry : FileOps::readDir(dir, "*")) {
    const std::string path = dir + "/" + entry.name;
    // Only file names are matched against the pattern; every directory is descended into, whatever
    // its name.
    if (entry.isFile == 0) {
      // Links to directories are not descended into: they may leave the tree or loop.
      if (entry.name == "." || entry.name == ".." || isSymLink(path)) continue;
      // splice moves the child's list nodes without copying the strings.
      files.splice(files.end(), findPlainFilesMatching(path, pattern));
    } else if (StringTools::patternMatch(pattern, entry.name)) {
      files.push_back(path);
    }
  }
  return files;
}

void FileUtils::cleanupPath(std::string& path) {
  if (path.empty()) return;
  correctSeparation(path);
  // Kept so the result can end in '/' exactly when the input did.
  const char last = path.back();

  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const bool atEnd = slash == std::string::npos;
    std::string part = path.substr(start, atEnd ? std::string::npos : slash - start);
    // A trailing '/' leaves an empty last part, which is dropped here.
    if (atEnd && part.empty()) break;
    // A "." is dropped except as the last part, so "a/." stays "a/.".
    if (part != "." || atEnd) parts.push_back(std::move(part));
    if (atEnd) break;
    start = slash + 1;
  }

  // An empty first part is the root: a ".." never cancels it.
  const bool absolute = !parts.empty() && parts.front().empty();
  std::vector<std::string> kept;
  kept.reserve(parts.size());
  for (std::string& part : parts) {
    // ".." cancels only a real name. Above the root it is kept, so "/../x" stays "/../x".
    if (part == ".." && !kept.empty() && kept.back() != ".." && !(absolute && kept.size() == 1)) {
      kept.pop_back();
    } else {
      kept.push_back(std::move(part));
    }
  }

  std::string result;
  for (const std::string& part : kept) {
    result += part;
    result += '/';
  }
  if (last != '/' && !result.empty()) result.pop_back();
  path = std::move(result);
}

std::list<DirEntryT> FileUtils::readDirSorted(const std::string& dir, const std::string& pattern) {
  std::vector<std::pair<std::string, DirEntryT>> keyed;
  for (DirEntryT& entry : FileOps::readDir(dir, pattern)) {
    // The letter follows the name, and the sort is by plain bytes: directory "x" ("xD") comes
    // before file "x" ("xF"), and file "x.txt" ("x.txtF") comes before both because '.' is below
    // 'D'.
    std::string key = entry.name + (entry.isFile != 0 ? "F" : "D");
    keyed.emplace_back(std::move(key), std::move(entry));
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::list<DirEntryT> sorted;
  for (auto& item : keyed) sorted.push_back(std::move(item.second));
  return sorted;
}

DateTimeT FileUtils::getCreateTime(const std::string& path) {
  FileInfoT info;
  return FileOps::getFileInfo(path, info) ? info.created : epochFields();
}

DateTimeT FileUtils::getLastWrite(const std::string& path) {
  FileInfoT info;
  return FileOps::getFileInfo(path, info) ? info.written : epochFields();
}

DateTimeT FileUtils::getLastAccess(const std::string& path) {
  FileInfoT info;
  return FileOps::getFileInfo(path, info) ? info.accessed : epochFields();
}

std::string FileUtils::getTempFileName(std::string dir, std::string prefix, std::string suffix) {
  if (dir.empty()) dir = "/tmp";
  if (prefix.empty()) prefix = "data";
  if (suffix.empty()) suffix = ".temp";
  const DateTimeT now = DateTime().getDateTimeGmt();
  const std::string stamp = std::to_string(now.date.year) + std::to_string(now.date.month) +
                            std::to_string(now.date.day) + std::to_string(now.time.hour) +
                            std::to_string(now.time.minute) + std::to_string(now.time.second);
  const std::string base = dir + "/" + prefix + "-" + stamp + "-" + threadId() + "-";
  // The file is created here, exclusively: a name merely found free could be taken (or
  // planted as a link) by someone else before the caller opens it.
  for (unsigned long long n = 0;; ++n) {
    std::string candidate = base + std::to_string(n) + suffix;
    // Collapses the double separator made from a dir ending in '/', e.g. "/tmp/" gives
    // "/tmp/data-...".
    cleanupPath(candidate);
    const int created = createExclusive(candidate);
    // 0 means the name is taken, so the next number is tried; -1 gives up with "".
    if (created > 0) return candidate;
    if (created < 0) return std::string();
  }
}

bool FileUtils::loadFile(const std::string& path, std::string& content) {
  BasicFile file;
  if (!file.open(path, FAM_READ)) return false;
  FileInfoT info;
  FileOps::getFileInfo(path, info);
  // Reads as many bytes as getFileInfo reports for the path, or 0 when it reports the file absent.
  const bool ok = file.read(content, info.exists ? info.size : 0);
  file.close();
  return ok;
}

bool FileUtils::saveFile(const std::string& path, const std::string& content) {
  BasicFile file;
  if (!file.open(path, FAM_WRITE)) return false;
  // The flush tells whether the bytes reached the file (a full disk shows only here).
  if (!file.write(content) || !file.flush()) {
    file.close();
    remove(path, false);
    return false;
  }
  file.close();
  return true;
}

bool FileUtils::areEqualFiles(const std::string& path1, const std::string& path2) {
  BasicFile file1;
  BasicFile file2;
  if (!file1.open(path1, FAM_READ) || !file2.open(path2, FAM_READ)) return false;
  // Equal sizes make both reads come back empty together, which ends the loop at 443. A path that
  // cannot be opened makes the answer false, even when both paths are missing.
  if (file1.getSize() != file2.getSize()) return false;
  std::string block1;
  std::string block2;
  for (;;) {
    if (!file1.read(block1, kCompareBlock) || !file2.read(block2, kCompareBlock)) return false;
    if (block1 != block2) return false;
    if (block1.empty()) return true;
  }
}

bool FileUtils::appendFile(const std::string& path, const std::string& text) {
  BasicFile file;
  const bool existed = FileOps::exists(path);
  if (!file.open(path, existed ? FAM_APPEND : FAM_WRITE)) return false;
  if (!file.write(text) || !file.flush()) {
    file.close();
    // Only a file this call created is removed; an existing file keeps whatever bytes reached it.
    if (!existed) remove(path, false);
    return false;
  }
  file.close();
  return true;
}

}  // namespace Zorvat
