#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "common/DateTimeT.h"
#include "common/FileOps.h"

namespace Zorvat {

// Static path and whole-file helpers. Paths are taken apart at '/' and at the backslash; the
// separator written is "/". Nothing throws and nothing keeps state: failures give false, an
// empty result or an unchanged argument.
class FileUtils {
 public:
  FileUtils() = delete;

  static bool rename(const std::string& source, const std::string& target, bool overwrite);
  static bool copy(const std::string& source, const std::string& target, bool overwrite);
  // Without force a read-only file is kept; with force its permissions are reset first.
  static bool remove(const std::string& path, bool force);
  static bool makeDir(const std::string& path);
  static bool assertSpace(const std::string& path, std::uint64_t bytes);
  static std::uint64_t getFreeSpace(const std::string& path);
  static std::int64_t getFileSize(const std::string& path);
  // "a/b/c" -> "a/b/"; "c" -> "".
  static std::string getDirName(const std::string& path);
  // "a/b/c" and "a/b/c/" -> "a/b/"; "/abc" -> "/"; "abc" -> "".
  static std::string getParentDir(const std::string& path);
  static void completeDirName(std::string& path);
  // "a/b/c" -> "c"; "a/b/" -> "".
  static std::string getBaseName(const std::string& path);
  static bool isLegal(const std::string& name);
  // Separators become '/' and runs of them collapse, the first character excepted, so a
  // leading "//server" survives.
  static void correctSeparation(std::string& path);
  // Text after the last '.' anywhere in the path: "dir.d/file" -> "d/file".
  static std::string getSuffix(const std::string& path);
  static std::string getCWD();
  static std::string canonicalPath(const std::string& path);
  static void trimDirName(std::string& path);
  // Creates the missing directories of the path's directory part; on failure failedDir names
  // the directory that could not be made.
  static bool verifyPath(const std::string& path, std::string& failedDir);
  static bool verifyPath(const std::string& path);
  // For a message, when path is longer than the system takes (FileOps::pathLength beyond
  // FileOps::maxPathLength): "281 characters, and the system takes 259 at most"; else "".
  static std::string tooLongReason(const std::string& path);
  // "archive.tar.gz" -> returns "gz", leaves "archive.tar".
  static std::string trimSuffix(std::string& name);
  // "/var/log/run.txt" -> "/var/log/run-0.txt" (the first free number) when the name is
  // taken, or with force.
  static void makeUnique(std::string& path, bool force);
  static bool isValid(const std::string& line);
  // Looks for "zorvat_<name>" in each directory of the line-feed separated list, then for the
  // name without that prefix.
  static bool findExe(const std::string& name, std::string& found, const std::string& dirs);
  // Recursive removal never follows a symbolic link: a link is removed itself, and a path that
  // is a link is not removed as a directory.
  static bool removeDir(const std::string& path, bool force, bool recursive);
  // Files of the whole tree whose names match the wildcard pattern; links to directories are
  // not descended into.
  static std::list<std::string> findPlainFilesMatching(const std::string& dir,
                                                       const std::string& pattern);
  // "/a/./b/../c" -> "/a/c"; "a/../../b" -> "../b"; "a/.." -> "".
  static void cleanupPath(std::string& path);
  // Ordered by name followed by "F" or "D".
  static std::list<DirEntryT> readDirSorted(const std::string& dir, const std::string& pattern);
  static DateTimeT getCreateTime(const std::string& path);
  static DateTimeT getLastWrite(const std::string& path);
  static DateTimeT getLastAccess(const std::string& path);
  // Creates a new empty file "<dir>/<prefix>-<stamp>-<thread id>-<n><suffix>" (defaults /tmp,
  // "data", ".temp") exclusively with permissions 0600 and returns its name; "" when no file
  // could be created. The caller owns (and removes) the file.
  static std::string getTempFileName(std::string dir, std::string prefix, std::string suffix);
  static bool loadFile(const std::string& path, std::string& content);
  static bool saveFile(const std::string& path, const std::string& content);
  static bool areEqualFiles(const std::string& path1, const std::string& path2);
  static bool appendFile(const std::string& path, const std::string& text);

 private:
  // Platform parts.
  static bool isSymLink(const std::string& path);
  static std::string threadId();
  // 1 created, 0 the name is taken, -1 any other failure.
  static int createExclusive(const std::string& path);
};

}  // namespace Zorvat
