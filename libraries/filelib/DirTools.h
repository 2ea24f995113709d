#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/file/SmartPointer.h"
#include "filelib/CopyParams.h"
#include "filelib/ErrorClass.h"
#include "filelib/Errors.h"
#include "filelib/FileTreeNode.h"

namespace ZorvatFilelib {

// The file library's directory operations: tests and link helpers, the current directory, free
// space, listing through include and exclude patterns, emptying, removing, creating and
// renaming directories, making sure parents exist, adding up sizes, reading a directory into a
// FileTreeNode tree, and copying and moving whole directories with progress reports.
//
// Pattern texts are split at blanks into groups: a glob without sign starts a group; "-glob"
// excludes and "+glob" includes again what the glob matches, in order, within its group. A
// name is listed when any group's head matches it and that group's modifiers leave it in:
// "*.log -debug*" lists app.log but not debug1.log; "*.c *.h" lists both kinds.
//
// Names inside a directory are joined to it with one '/'. Listings give plain names, never
// paths; sets are in byte order. Failures throw the nested classes below, TargetExists and
// AccessDenied, and pass on those of the file tools. No state and no locks: any thread may
// call, and results are only as current as the system calls they make.
class DirTools {
 public:
  using Pattern = std::list<std::list<std::string>>;

  // Values: path, operation.
  class NoSuchDir : public ZorvatCorelib::Exception {
   public:
    NoSuchDir(const std::string& message, ZorvatCorelib::ParamStream values);
    ~NoSuchDir() override;
  };
  // Values: path, the number of entries that failed.
  class Clear_Failed : public ZorvatCorelib::Exception {
   public:
    Clear_Failed(const std::string& message, ZorvatCorelib::ParamStream values);
    ~Clear_Failed() override;
  };
  // Value: path.
  class Remove_Failed : public ZorvatCorelib::Exception {
   public:
    Remove_Failed(const std::string& message, ZorvatCorelib::ParamStream values);
    ~Remove_Failed() override;
  };
  ZORVAT_FILELIB_ERROR(CreateDir_Failed);          // path, "errno#<n>"
  ZORVAT_FILELIB_ERROR(EnsureParent_InvalidPath);  // component path, "is not dir"
  ZORVAT_FILELIB_ERROR(ReadDir_Failed);            // path, system detail
  ZORVAT_FILELIB_ERROR(Remove_DirNotEmpty);        // path, "Not clearing contents" or
                                                   // "Clearing contents"
  ZORVAT_FILELIB_ERROR(Rename_Failed);             // from, to, errno
  ZORVAT_FILELIB_ERROR(Scan_Failed);               // path
  ZORVAT_FILELIB_ERROR(Copy_Failed);               // source, target, reason

  // Flags.
  static constexpr int kForce = 1;           // remove, clear: grant the owner's missing write
  static constexpr int kReplace = 2;         // createDir, rename: remove an existing entry
  static constexpr int kExclusive = 8;       // createDir: an existing entry is an error
  static constexpr int kClearContents = 16;  // remove: empty a full directory first
  static constexpr int kRecursive = 4;       // getSize

  DirTools() = default;
  virtual ~DirTools();

  // ------------------------------------------------------------- tests and links
  // Links followed: a link to a directory is a directory.
  static bool isDir(const std::string& path);
  // The working directory normalised, at most 2046 characters; "" when it cannot be read.
  static std::string getCurrentDir();
  static bool exists(const std::string& path);
  static bool isLink(const std::string& path);
  static std::string createLink(const std::string& link, const std::string& target);
  static std::string getLinkTarget(const std::string& path);
  static int getPermissions(const std::string& path, int who);
  static bool havePermission(const std::string& path, int permission, int who);
  static void setPermission(const std::string& path, int permission, int who);
  static void removePermission(const std::string& path, int permission, int who);

  static void setCurrentDir(const std::string& path);
  // Free bytes of the file system, those reserved for the super-user included.
  static unsigned long long getFreeByteSize(const std::string& path);

  // -------------------------------------------------------------------- listing
  static Pattern getPatterns(const std::string& patternText);
  static bool includedByPattern(const std::string& name, const Pattern& groups);
  // Names in the order the system gives them, stopping once maxCount are listed (0 stops after
  // the first).
  static std::list<std::string> readDir(const std::string& path, const std::string& patternText,
                                        unsigned int maxCount);
  // Adds directory names (links to directories included) to dirs and all others to others.
  static void readDir(const std::string& path, const std::string& patternText,
                      std::set<std::string>& dirs, std::set<std::string>& others);
  static bool isEmpty(const std::string& path);
  // Every entry that is not itself a directory (links of any kind included).
  static std::set<std::string> getFiles(const std::string& path, const std::string& patternText);
  // Directories and links to them.
  static std::set<std::string> getSubDirs(const std::string& path, const std::string& patternText);

  // ------------------------------------------------------------------- changes
  // Empties the directory and keeps it; a link to a directory is left alone.
  static void clear(const std::string& path, int flags);
  static void remove(const std::string& path, int flags);
  // One level, mode 0755 before the creation mask. An existing entry is left alone unless a
  // flag says otherwise.
  static void createDir(const std::string& path, int flags);
  // Creates the missing parents of the path (of the path itself when it ends with '/'); true
  // when it created any.
  static bool ensureParentExists(const std::string& path);
  static void rename(std::string from, std::string to, int flags);
  static unsigned long long getSize(const std::string& path, int flags);

  // ----------------------------------------------------------- trees, copy, move
  // depth counts levels with the root: 1 the root alone, 0 no limit.
  static FileTreeNode::Pointer getFileTree(const std::string& path, unsigned int depth);
  static FileTreeNode::Pointer scanDir(const std::string& path, CopyParams& params);
  static void copy(const std::string& source, const std::string& target, CopyParams params);
  static void move(const std::string& source, const std::string& target, CopyParams params);
  static void copyTree(const std::string& source, FileTreeNode::Pointer tree,
                       const std::string& target, CopyParams& params);
  static void runCopyTree(const std::string& operation, const std::string& sourceParent,
                          FileTreeNode::Pointer node, const std::string& targetDir,
                          CopyParams& params, unsigned int& counter);

 private:
  static NoSuchDir noSuchDir(const std::string& path, const std::string& operation);
  // Where a directory lives on its device; trees and sizes use it to notice a link that leads
  // back to a directory they are already inside.
  struct DirIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator<(const DirIdentity& other) const {
      return device != other.device ? device < other.device : inode < other.inode;
    }
  };

  static FileTreeNode::Pointer buildTree(const std::string& path, unsigned int depth,
                                         std::set<DirIdentity>& ancestors);
  static unsigned long long addUpSize(const std::string& path, int flags,
                                      std::set<DirIdentity>& ancestors);
  // Whether target is source itself or lies inside it, both taken from the current directory.
  static bool isInside(const std::string& target, const std::string& source);

  // Platform primitives; the system calls answer 0 or the system's error number.
  // Calls visit for every name but "." and "..", in delivery order, until it returns false.
  // Throws ReadDir_Failed.
  static void readNames(const std::string& path,
                        const std::function<bool(const std::string&)>& visit);
  static bool getIdentity(const std::string& path, DirIdentity& identity);
  static int systemRemoveDir(const std::string& path);
  static int systemMakeDir(const std::string& path);
  static int systemRename(const std::string& from, const std::string& to);
  // Adds the bit for the owner and keeps every other bit.
  static void addOwnerWrite(const std::string& path);
  static void addOwnerRead(const std::string& path);
};

}  // namespace ZorvatFilelib
