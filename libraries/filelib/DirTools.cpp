// Directory tests, listing through patterns, and directory changes.

#include "filelib/DirTools.h"

#include <utility>

#include "corelib/base/GlobMatcher.h"
#include "corelib/base/StringSplitter.h"
#include "corelib/base/StringTools.h"
#include "corelib/file/FileTools.h"
#include "corelib/ims/Logger.h"
#include "corelib/time/DateTime.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

DirTools::NoSuchDir::NoSuchDir(const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  // Records the class name in the base's name_ field. Clear_Failed and Remove_Failed below do the
  // same.
  name_ = "NoSuchDir";
}
DirTools::NoSuchDir::~NoSuchDir() = default;

DirTools::Clear_Failed::Clear_Failed(const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "Clear_Failed";
}
DirTools::Clear_Failed::~Clear_Failed() = default;

DirTools::Remove_Failed::Remove_Failed(const std::string& message,
                                       ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "Remove_Failed";
}
DirTools::Remove_Failed::~Remove_Failed() = default;

ZORVAT_FILELIB_ERROR_DEFINE(DirTools, CreateDir_Failed);
ZORVAT_FILELIB_ERROR_DEFINE(DirTools, EnsureParent_InvalidPath);
ZORVAT_FILELIB_ERROR_DEFINE(DirTools, ReadDir_Failed);
ZORVAT_FILELIB_ERROR_DEFINE(DirTools, Remove_DirNotEmpty);
ZORVAT_FILELIB_ERROR_DEFINE(DirTools, Rename_Failed);
ZORVAT_FILELIB_ERROR_DEFINE(DirTools, Scan_Failed);
ZORVAT_FILELIB_ERROR_DEFINE(DirTools, Copy_Failed);

DirTools::~DirTools() = default;

namespace {

// This is the largest 32-bit unsigned value. Passed as maxCount, it means the test names.size() <
// maxCount in readDir never ends a listing early.
constexpr unsigned int kNoLimit = 4294967295U;
// A current directory longer than this is answered with an empty string instead of a normalised
// path.
constexpr std::size_t kLongestCurrentDir = 2046;
// The pause between the final removal attempts in remove.
constexpr unsigned long long kRemovePauseMs = 25;
constexpr int kCurrentDirNormalisation =
    PathTools::kClean | PathTools::kContract | PathTools::kExpand | PathTools::kLongForm | 32;

// Formats this source file and the given line for the exceptions that take a location. Callers
// pass __LINE__.
std::string location(unsigned int line) {
  return ZorvatCorelib::Logger::formatSource(__FILE__, line);
}

std::string inside(const std::string& dir, const std::string& name) { return dir + "/" + name; }

// The caller's line is passed in, so the location names the throw site in remove rather than this
// helper. The detail tells whether clearing was refused or tried.
DirTools::Remove_DirNotEmpty notEmpty(const std::string& path, const char* detail,
                                      unsigned int line) {
  return DirTools::Remove_DirNotEmpty(
      "@file.remove.dir-not-empty{Cannot remove directory \"%\" because it is not empty (%)};",
      location(line), ZorvatCorelib::ParamStream() << path << detail);
}

}  // namespace

// The exception is returned, not thrown, so each caller writes the throw itself. The operation
// value shows which call found the directory missing.
DirTools::NoSuchDir DirTools::noSuchDir(const std::string& path, const std::string& operation) {
  return NoSuchDir("@file.no-such-dir{Trying to access \"%\", but no such dir (%)};",
                   ZorvatCorelib::ParamStream() << path << operation);
}

// ------------------------------------------------------------------ tests and links

std::string DirTools::getCurrentDir() {
  const std::string current = ZorvatCorelib::FileTools::getCurrentDir();
  // The length test comes before any normalisation, so an over-long directory never reaches
  // PathTools.
  if (current.size() > kLongestCurrentDir) return std::string();
  return PathTools::getValid(current, kCurrentDirNormalisation);
}

bool DirTools::exists(const std::string& path) { return FileTools::exists(path); }

bool DirTools::isLink(const std::string& path) { return FileTools::isLink(path); }

std::string DirTools::createLink(const std::string& link, const std::string& target) {
  return FileTools::createLink(link, target, false);
}

std::string DirTools::getLinkTarget(const std::string& path) {
  return FileTools::getLinkTarget(path);
}

int DirTools::getPermissions(const std::string& path, int who) {
  return FileTools::getPermissions(path, who);
}

bool DirTools::havePermission(const std::string& path, int permission, int who) {
  return FileTools::havePermission(path, permission, who);
}

void DirTools::setPermission(const std::string& path, int permission, int who) {
  FileTools::setPermission(path, permission, who);
}

void DirTools::removePermission(const std::string& path, int permission, int who) {
  FileTools::removePermission(path, permission, who);
}

void DirTools::setCurrentDir(const std::string& path) {
  // The corelib call reports failure as false. It becomes NoSuchDir with the operation
  // "setCurrentDir".
  if (!ZorvatCorelib::FileTools::setCurrentDir(path)) throw noSuchDir(path, "setCurrentDir");
}

// ------------------------------------------------------------------------------ listing

DirTools::Pattern DirTools::getPatterns(const std::string& patternText) {
  Pattern groups;
  const std::list<std::string> pieces = ZorvatCorelib::StringSplitter::toList(
      patternText, ' ', 21, ZorvatCorelib::StringSplitter::kNoLimit);
  // Each piece is taken by value because unQuote and the sign handling below change it in place.
  for (std::string piece : pieces) {
    ZorvatCorelib::StringTools::unQuote(piece);
    // A sign before a quoted glob ("-"a b"") loses the two quotes.
    if (piece.size() > 2 && (piece[0] == '+' || piece[0] == '-') && piece[1] == '"' &&
        piece.back() == '"') {
      // Drops the closing quote, then the opening one at index 1, and keeps the sign, so -"a b"
      // becomes -a b. The size() > 2 test guarantees a sign and both quotes.
      piece.pop_back();
      piece.erase(1, 1);
    }
    // A bare sign carries no glob and is dropped.
    if (piece.empty() || piece == "-" || piece == "+") continue;
    // Trace "*.log -debug*": "*.log" opens the group {*.log}, then "-debug*" joins it as a
    // modifier, giving {{*.log, -debug*}}.
    if (piece[0] == '+') {
      // A leading "+x" with no group yet starts the group {x} with its sign dropped.
      if (groups.empty()) {
        groups.push_back({piece.substr(1)});
      } else {
        groups.back().push_back(piece);
      }
    } else if (piece[0] == '-') {
      // A leading "-x" gets the head "*": the group {*, -x} takes every name except those matching
      // x.
      if (groups.empty()) {
        groups.push_back({"*", piece});
      } else {
        groups.back().push_back(piece);
      }
    } else {
      // An unsigned glob always opens a new group, so "*.c *.h" gives two groups.
      groups.push_back({piece});
    }
  }
  return groups;
}

bool DirTools::includedByPattern(const std::string& name, const Pattern& groups) {
  using ZorvatCorelib::GlobMatcher;
  for (const std::list<std::string>& group : groups) {
    // A group whose head does not match says nothing about the name: the next group decides.
    if (group.empty() || !GlobMatcher::match(name, group.front())) continue;
    // Modifiers apply in order and the last matching one wins. With "*.log -debug* +debug1*",
    // debug1.log is excluded and then included again.
    bool included = true;
    for (auto modifier = std::next(group.begin()); modifier != group.end(); ++modifier) {
      if (modifier->empty()) continue;
      const char sign = (*modifier)[0];
      if ((sign == '-' || sign == '+') && GlobMatcher::match(name, modifier->substr(1))) {
        included = sign == '+';
      }
    }
    // A name excluded here still goes on to the later groups, where another head may list it.
    if (included) return true;
  }
  return false;
}

std::list<std::string> DirTools::readDir(const std::string& path, const std::string& patternText,
                                         unsigned int maxCount) {
  // Checked first, so a missing path or a non-directory throws NoSuchDir before any listing is
  // tried.
  if (!isDir(path)) throw noSuchDir(path, "readDir");
  const Pattern groups = getPatterns(patternText);
  std::list<std::string> names;
  readNames(path, [&](const std::string& name) {
    // Returning true keeps the walk going. Names the pattern filters out do not count towards
    // maxCount.
    if (!includedByPattern(name, groups)) return true;
    names.push_back(name);
    // Stops once maxCount names are kept. With maxCount 0 the test 1 < 0 fails after the first
    // kept name, so one name is listed.
    return names.size() < maxCount;
  });
  return names;
}

void DirTools::readDir(const std::string& path, const std::string& patternText,
                       std::set<std::string>& dirs, std::set<std::string>& others) {
  // The sets are only added to, never cleared. Because isDir follows links, a link to a directory
  // lands in dirs.
  for (const std::string& name : readDir(path, patternText, kNoLimit)) {
    if (isDir(inside(path, name))) {
      dirs.insert(name);
    } else {
      others.insert(name);
    }
  }
}

// At most one name is read, so the walk stops at the first entry.
bool DirTools::isEmpty(const std::string& path) { return readDir(path, "*", 1).empty(); }

std::set<std::string> DirTools::getFiles(const std::string& path, const std::string& patternText) {
  std::set<std::string> files;
  for (const std::string& name : readDir(path, patternText, kNoLimit)) {
    const std::string entry = inside(path, name);
    // A link is kept whatever it points to, so a link to a directory appears here and also in
    // getSubDirs.
    if (FileTools::isFile(entry) || FileTools::isLink(entry)) files.insert(name);
  }
  return files;
}

std::set<std::string> DirTools::getSubDirs(const std::string& path,
                                           const std::string& patternText) {
  std::set<std::string> dirs;
  for (const std::string& name : readDir(path, patternText, kNoLimit)) {
    if (isDir(inside(path, name))) dirs.insert(name);
  }
  return dirs;
}

// ------------------------------------------------------------------------------ changes

void DirTools::clear(const std::string& path, int flags) {
  if (!isDir(path)) throw noSuchDir(path, "remove");
  // The directory a link leads to belongs to someone else's tree.
  if (FileTools::isLink(path)) return;
  // When the permission test fails, the owner is given read access so the listings below can run.
  if (!FileTools::havePermission(path, 1, 4)) addOwnerRead(path);
  // Both listings are taken before anything is removed.
  const std::set<std::string> files = getFiles(path, "*");
  const std::set<std::string> dirs = getSubDirs(path, "*");
  // Failures are counted instead of thrown, so one entry that resists removal does not stop the
  // rest.
  unsigned int failed = 0;
  for (const std::string& name : files) {
    try {
      FileTools::remove(inside(path, name), flags);
    } catch (...) {
      ++failed;
    }
  }
  // Sub-directories get kForce only, because the clear call empties them first.
  const int removeFlags = (flags & kForce) != 0 ? kForce : 0;
  for (const std::string& name : dirs) {
    const std::string dir = inside(path, name);
    // A link to a directory is listed as a file too and went with the files.
    if (files.count(name) != 0) continue;
    try {
      clear(dir, flags);
      remove(dir, removeFlags);
    } catch (...) {
      // After a partial clear, removal is still tried and its failure is ignored. The entry counts
      // as failed either way.
      try {
        remove(dir, removeFlags);
      } catch (...) {
      }
      ++failed;
    }
  }
  // Example: two locked files and one sub-directory left behind give a count of 3, thrown after
  // everything else has been removed.
  if (failed > 0) {
    throw Clear_Failed(
        "@file.clear.failed{Failed to clear directory \"%\" (% files/sub-dirs failed)};",
        ZorvatCorelib::ParamStream() << path << failed);
  }
}

void DirTools::remove(const std::string& path, int flags) {
  if (!isDir(path)) throw noSuchDir(path, "remove");
  // Without owner write access, kForce grants it. Without kForce the call throws AccessDenied.
  if (!FileTools::havePermission(path, 2, 4)) {
    if ((flags & kForce) == 0) throw accessDenied(path, "remove");
    addOwnerWrite(path);
  }
  // Starts as true, so a listing that fails, followed by a direct removal that also fails, goes on
  // to the clearing path.
  bool hasEntries = true;
  try {
    hasEntries = !readDir(path, "*", 1).empty();
  } catch (...) {
    // A directory that cannot be listed may still be removable directly. Success ends the call
    // here.
    if (systemRemoveDir(path) == 0) return;
  }
  if (hasEntries) {
    // Without kClearContents a directory with entries is left untouched and Remove_DirNotEmpty is
    // thrown.
    if ((flags & kClearContents) == 0) throw notEmpty(path, "Not clearing contents", __LINE__);
    try {
      clear(path, flags);
    } catch (const ZorvatCorelib::Exception& cause) {
      // After a partial clear, a direct removal is tried once more. If it fails, the clear error
      // is kept inside Remove_DirNotEmpty.
      if (systemRemoveDir(path) == 0) return;
      Remove_DirNotEmpty failure = notEmpty(path, "Clearing contents", __LINE__);
      failure.addContained(cause);
      throw failure;
    } catch (...) {
      throw notEmpty(path, "Clearing contents", __LINE__);
    }
  }
  // Two attempts with a 25 ms pause after each failure, including the last, then Remove_Failed.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (systemRemoveDir(path) == 0) return;
    ZorvatCorelib::core_sleep(kRemovePauseMs);
  }
  throw Remove_Failed("@file.remove.failed{Failed to remove \"%\"};", ZorvatCorelib::ParamStream()
                                                                          << path);
}

void DirTools::createDir(const std::string& path, int flags) {
  if (path.empty()) throw emptyParameter("path", "createDir");
  if (FileTools::exists(path)) {
    // kExclusive is tested before kReplace, so with both set an existing entry throws
    // TargetExists.
    if ((flags & kExclusive) != 0) throw targetExists(path, "createDir");
    if ((flags & kReplace) == 0) return;
    // kReplace removes the existing directory with its contents, granting write access if needed,
    // and then creates it anew.
    remove(path, kForce | kClearContents);
  }
  // A nonzero result is the system's error number. It goes into the message as errno#n, or
  // win-error#n on Windows.
  const int error = systemMakeDir(path);
  if (error != 0) {
#ifdef _WIN32
    const std::string cause = "win-error#" + ZorvatCorelib::StringTools::toString(error);
#else
    const std::string cause = "errno#" + ZorvatCorelib::StringTools::toString(error);
#endif
    throw CreateDir_Failed("@file.create-dir.failed{Failed to create directory \"%\" (%)};",
                           location(__LINE__), ZorvatCorelib::ParamStream() << path << cause);
  }
}

bool DirTools::ensureParentExists(const std::string& path) {
  if (path.empty()) throw emptyParameter("path", "ensureParentExists");
  std::vector<std::string> components = PathTools::split(path);
  // Trace a/b/c.txt: the components are a, b and c.txt. The base is dropped, then a and a/b are
  // made in turn.
  if (PathTools::haveBase(path) && !components.empty()) components.pop_back();
  bool created = false;
  std::string current;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i == 0) {
      current = components[0];
    } else {
      // Avoids a double slash after a root component: "/" followed by "tmp" gives "/tmp".
      if (current.back() != '/') current += '/';
      current += components[i];
    }
    if (!FileTools::exists(current)) {
      // A first component that is a root is never created. It is skipped when it does not exist.
      if (i == 0 && PathTools::isRoot(current)) continue;
      try {
        // With kExclusive, a directory made elsewhere after the exists test shows up as
        // TargetExists, which is caught.
        createDir(current, kExclusive);
      } catch (const TargetExists&) {
        // Another process made it in the meantime.
      }
      created = true;
    } else if (!isDir(current)) {
      // An existing component that is not a directory cannot hold the rest of the path, so it is
      // named in the error.
      throw EnsureParent_InvalidPath(
          "@file.ensure-parent.invalid-path{Trying to ensure existence of directory \"%\", but "
          "the path is invalid (%)};",
          location(__LINE__), ZorvatCorelib::ParamStream() << current << "is not dir");
    }
  }
  return created;
}

void DirTools::rename(std::string from, std::string to, int flags) {
  if (!isDir(from)) throw noSuchDir(from, "rename");
  if (to.empty()) throw emptyParameter("target_path", "rename");
  const std::string current = getCurrentDir();
  // Both paths are completed from the same current directory, so the parent comparison below
  // compares like with like.
  PathTools::makeComplete(from, current);
  PathTools::makeComplete(to, current);
  if (FileTools::exists(to)) {
    if ((flags & kReplace) == 0) throw targetExists(to, "rename");
    if (PathTools::getStandard(PathTools::getParent(from)) ==
        PathTools::getStandard(PathTools::getParent(to))) {
      // With the same parent, the old target is removed first and the rename below takes its
      // place.
      remove(to, kForce | kClearContents);
    } else {
      // The source first moves beside the target, so that a move to another file system
      // fails before the old target is touched.
      std::string temporary = to + "._tmpmove_";
      // An existing temporary name is not reused. getNextEnumeration picks another.
      if (FileTools::exists(temporary)) temporary = FileTools::getNextEnumeration(temporary, 0);
      const int error = systemRename(from, temporary);
      if (error != 0) {
        throw Rename_Failed("@file.rename.failed{Failed to rename from \"%\" to \"%\" (errno=%)};",
                            location(__LINE__),
                            ZorvatCorelib::ParamStream() << from << to << error);
      }
      // The old target is removed only after the source has reached the temporary name. The final
      // rename then starts from that name.
      remove(to, kForce | kClearContents);
      from = temporary;
    }
  }
  const int error = systemRename(from, to);
  if (error != 0) {
    throw Rename_Failed("@file.rename.failed{Failed to rename from \"%\" to \"%\" (errno=%)};",
                        location(__LINE__), ZorvatCorelib::ParamStream() << from << to << error);
  }
}

unsigned long long DirTools::getSize(const std::string& path, int flags) {
  std::set<DirIdentity> ancestors;
  // The ancestors set holds the identities of the directories on the current path down.
  return addUpSize(path, flags, ancestors);
}

unsigned long long DirTools::addUpSize(const std::string& path, int flags,
                                       std::set<DirIdentity>& ancestors) {
  unsigned long long total = 0;
  for (const std::string& name : getFiles(path, "*"))
    total += FileTools::getSize(inside(path, name));
  // Without kRecursive only the files at this level count, and no identities are read.
  if ((flags & kRecursive) == 0) return total;
  DirIdentity identity;
  const bool known = getIdentity(path, identity);
  if (known) ancestors.insert(identity);
  for (const std::string& name : getSubDirs(path, "*")) {
    const std::string dir = inside(path, name);
    DirIdentity sub;
    // A link back into a directory being added up would count it again, without end.
    if (getIdentity(dir, sub) && ancestors.count(sub) != 0) continue;
    // Only directories whose identity could be read are recorded in ancestors.
    total += addUpSize(dir, flags, ancestors);
  }
  // Erased on the way back up, so only a link back to an ancestor is cut. The same directory
  // reached through two sibling paths is counted twice.
  if (known) ancestors.erase(identity);
  return total;
}

}  // namespace ZorvatFilelib
