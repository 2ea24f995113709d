#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corelib/base/Exception.h"
#include "filelib/CopyParams.h"
#include "filelib/Errors.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

// The file library's operations on single files, addressed by path: existence and kind, size,
// links, free enumerated names, times, permissions, status flags; removing, renaming, copying
// and moving; finding a file along search directories; whole files read into and written from
// strings, lists, sets and maps, plain or gzip by the ".gz" suffix; gzip and ungzip.
//
// The queries never throw; everything else reports failures by exception: the nested classes
// below, TargetExists and AccessDenied (two values: path or parameter name, operation word),
// and those of the file classes underneath. Existence is the entry's own: a dangling link
// exists. Times are core time values: milliseconds since 1899-12-31 00:00 GMT.
//
// Permissions are the bits 1 read, 2 write, 4 execute; `who` selects the classes: 1 or 4 the
// owner, 2 the group, exactly 7 owner, group and others (others never otherwise).
//
// Files are replaced safely: a writer writes a complete new file under a free enumerated name
// beside the target and renames it over the target; an overwriting copy writes to
// "<target>.cpytmp" first. No operation ever grants write permission to the group or others.
//
// No state: any thread may call, but checks and actions are separate system calls.
class FileTools {
 public:
  // Values: path, operation.
  class NoSuchFile : public ZorvatCorelib::Exception {
   public:
    NoSuchFile(const std::string& message, ZorvatCorelib::ParamStream values);
    ~NoSuchFile() override;
  };
  // Value: path.
  class TooManyEnumeratedFiles : public ZorvatCorelib::Exception {
   public:
    TooManyEnumeratedFiles(const std::string& message, const std::string& location,
                           ZorvatCorelib::ParamStream values);
    ~TooManyEnumeratedFiles() override;
  };
  // Value: path.
  class Remove_Failed : public ZorvatCorelib::Exception {
   public:
    Remove_Failed(const std::string& message, ZorvatCorelib::ParamStream values);
    ~Remove_Failed() override;
  };
  // Values: from, to, error number.
  class Rename_Failed : public ZorvatCorelib::Exception {
   public:
    Rename_Failed(const std::string& message, const std::string& location,
                  ZorvatCorelib::ParamStream values);
    ~Rename_Failed() override;
  };
  // Values: source, target, reason.
  class Copy_Failed : public ZorvatCorelib::Exception {
   public:
    Copy_Failed(const std::string& message, const std::string& location,
                ZorvatCorelib::ParamStream values);
    ~Copy_Failed() override;
  };
  // Value: the name searched.
  class FileNotFound : public ZorvatCorelib::Exception {
   public:
    FileNotFound(const std::string& message, ZorvatCorelib::ParamStream values);
    ~FileNotFound() override;
  };
  // Value: path.
  class Ungzip_NotGzipFile : public ZorvatCorelib::Exception {
   public:
    Ungzip_NotGzipFile(const std::string& message, const std::string& location,
                       ZorvatCorelib::ParamStream values);
    ~Ungzip_NotGzipFile() override;
  };

  // Flags of rename, the writers, gzip and ungzip.
  static constexpr int kReplace = 2;
  static constexpr int kRemoveInput = 32;  // gzip and ungzip
  // Options of the readers.
  static constexpr int kTrim = 1;
  static constexpr int kTrimKey = 2;
  static constexpr int kDropEmpty = 4;
  // Flags of the search.
  static constexpr int kSearchPath = 1;
  static constexpr int kWithParents = 2;
  static constexpr int kExecutable = 4;

  FileTools() = default;
  virtual ~FileTools();

  // ----------------------------------------------------------------------------- queries
  // The entry exists and is not a directory (any link counts).
  static bool isFile(const std::string& path);
  static bool exists(const std::string& path);
  // Bytes of what the path leads to, links followed; 0 for directories and on any failure.
  static unsigned long long getSize(const std::string& path);
  // Linux: a symbolic link. Windows: a shortcut, or an entry with the reparse-point attribute
  // (a symbolic link, a junction or any other).
  static bool isLink(const std::string& path);
  // Windows: a file whose suffix is "lnk" (any case) that the shell resolves to a target that is
  // not empty. Always false on Linux.
  static bool isShortcut(const std::string& path);

  // The path itself when free, else the first free "<dir>/<base>-<n>.<suffix>", n padded with
  // '0' to width digits. TooManyEnumeratedFiles when 1 to 99999 are all taken.
  static std::string getNextEnumeration(const std::string& path, unsigned char width);

  // ------------------------------------------------------------------------------- links
  // Makes a symbolic link named link holding target; returns link. The flag has no effect here.
  static std::string createLink(std::string link, const std::string& target, bool flag);
  // The link's content as stored, however long. AccessDenied for anything but a readable link.
  // Windows: a shortcut's target, else getSymlinkTarget(), backslashes turned into '/'.
  static std::string getRawLinkTarget(const std::string& path);
  // The content taken from the link's directory when relative, cleaned, contracted and
  // expanded. A link whose content is empty or cannot be read gives the link itself.
  static std::string getLinkTarget(const std::string& path);
#ifdef _WIN32
  // The target a shell shortcut names, with '/' separators; "" when the file is no shortcut or
  // names nothing. AccessDenied when the shell's link object cannot be made.
  static std::string getShellLinkTarget(const std::string& path);
  // The place a symbolic link or junction names, with '/' separators; "" for any other entry.
  // AccessDenied when the entry cannot be opened.
  static std::string getSymlinkTarget(const std::string& path);
#endif

  // ------------------------------------------------------------------------------- times
  // Of the entry itself. Linux records no creation time, so it is the status change there.
  static unsigned long long getCreationTime(const std::string& path);
  static unsigned long long getLastAccessTime(const std::string& path);
  static unsigned long long getLastModifiedTime(const std::string& path);
  // Linux: always AccessDenied for an existing entry, which it cannot set.
  static void setCreationTime(const std::string& path, unsigned long long time);
  static void setLastAccessTime(const std::string& path, unsigned long long time);
  static void setLastModifiedTime(const std::string& path, unsigned long long time);

  // ------------------------------------------------------------------------- permissions
  // The union of the bits that the selected classes have.
  static int getPermissions(const std::string& path, int who);
  // Replaces the whole mode: the selected classes get the asked bits (a directory also
  // execute), the others nothing. Windows has one read-only attribute for everybody (who is
  // ignored): without the write bit the entry becomes read-only, with it writable; every
  // entry may be read and executed.
  static void setPermission(const std::string& path, int permission, int who);
  // Clears the bits in each selected class on its own; other classes keep theirs.
  static void removePermission(const std::string& path, int permission, int who);
  // Every bit of permission is among getPermissions(path, who). Windows: read is what the C
  // library's access test says, write needs the read-only attribute clear as well (AccessDenied
  // when the attributes cannot be read); execute is not tested.
  static bool havePermission(const std::string& path, int permission, int who);

  // Status flags: none on Linux; on Windows the file attributes (FILE_ATTRIBUTE_* bits). The
  // entry must exist.
  static int getStatus(const std::string& path);
  static void setStatus(const std::string& path, int status);
  static void unsetStatus(const std::string& path, int status);
  static bool haveStatus(const std::string& path, int status);

  // ---------------------------------------------------- remove, rename, copy and move
  // Two tries 25 ms apart. Linux: whether an entry may go is the parent directory's business:
  // when the parent refuses, force (any non-zero value) lends its owner write and search rights
  // for the second try and puts its mode back; without force the refusal throws AccessDenied.
  // The entry's own mode is never touched. Windows: the read-only attribute refuses, and force
  // (bit 1 alone: DirTools passes its whole flag word, in which 16 means "clear") clears it; a
  // link to a directory goes itself, never what it leads to.
  static void remove(const std::string& path, int force);
  // Renames a file (not a directory) straight over an existing target, which flag 2 allows;
  // paths are completed against the current directory. Only when the system refuses to rename
  // across devices does the data first go to "<to>._tmpmove_" beside the target.
  static void rename(std::string from, std::string to, int flags);
  // The data-copy step of copy: false with error set when a read delivers nothing too early.
  static bool runCopy(const std::string& operation, const std::string& source,
                      const std::string& target, unsigned long long size, CopyParams& params,
                      std::string& error);
  // Copies one file, resolving an existing target by the parameters' flags.
  static void copy(const std::string& source, const std::string& target, CopyParams params);
  // A rename, or a copy that removes the source when the rename fails.
  static void move(const std::string& source, const std::string& target, CopyParams params);
  // The end of a move of a file or a directory (Tools is FileTools or DirTools) once its
  // target is resolved: an empty resolved target was refused (error set: TargetExists) or
  // skipped (the source stays). Otherwise source is renamed where the file system allows it
  // ("<x>.cpytmp" straight over "<x>") and else copied with kRemoveSource; a failed copy ends
  // the operation with copyFailedNote and throws makeFailure() holding the cause.
  template <class Tools, class MakeFailure>
  static void finishMove(const std::string& operation, const std::string& source,
                         const std::string& target, const std::string& resolved,
                         const std::string& error, CopyParams& params, const char* copyFailedNote,
                         MakeFailure makeFailure);

  // ---------------------------------------------------------------------------- search
  static void addSearchDir(std::list<std::string>& dirs, std::set<std::string>& seen,
                           const std::string& dir, bool withParents);
  static void addSearchDirs(std::list<std::string>& dirs, std::set<std::string>& seen,
                            const std::list<std::string>& candidates, bool withParents);
  // The variables named in envNames (comma separated), the current directory, the lines of
  // extraDirs and with flag 1 PATH, without duplicates and without the lines of excludeDirs.
  // Flag 2 adds every directory's parents.
  static std::list<std::string> getSearchDirs(int flags, std::string envNames,
                                              const std::string& extraDirs,
                                              const std::string& excludeDirs);
  // The first directory holding a file of that name; with flag 4 one whose owner may execute
  // it, also for a name given with ".exe", searched for only in the directories of envNames,
  // extraDirs and (flag 1) PATH as they are listed: never in the current directory, nor in
  // parents (flag 2). FileNotFound when none holds it.
  static std::string findFile(const std::string& name, int flags, std::string envNames,
                              const std::string& extraDirs, const std::string& excludeDirs);
  static std::string findPath(const std::string& name, int flags, std::string envNames,
                              const std::string& extraDirs, const std::string& excludeDirs);
  static std::string findExePath(const std::string& name, int flags, std::string envNames,
                                 const std::string& extraDirs, const std::string& excludeDirs);

  // ------------------------------------------------------------------- whole files
  // The whole content after any byte-order mark, decompressed for a ".gz" name.
  static std::string fileToString(const std::string& path);
  // Items cut at the separator, carriage returns removed; options 1 trim, 4 drop empty items.
  static std::list<std::string> fileToList(const std::string& path, char separator, int options);
  static std::vector<std::string> fileToVector(const std::string& path, char separator,
                                               int options);
  static std::set<std::string> fileToSet(const std::string& path, char separator, int options);
  static std::multiset<std::string> fileToMultiSet(const std::string& path, char separator,
                                                   int options);
  // Lines split at the first key separator. Options: 2 trim the key, 1|2 also the value, 1|4
  // drop empty keys, 2|4 drop empty values.
  static std::map<std::string, std::string> fileToMap(const std::string& path, char lineSeparator,
                                                      char keySeparator, int options);
  static std::multimap<std::string, std::string> fileToMultiMap(const std::string& path,
                                                                char lineSeparator,
                                                                char keySeparator, int options);

  // Writers refuse empty data and, without flag 2, an existing target; an existing target is
  // replaced through a free enumerated name and a rename. Every item is followed by its
  // separator. The last argument of the collection writers has no effect.
  static void stringToFile(const std::string& data, const std::string& path, int flags);
  static void listToFile(const std::list<std::string>& items, const std::string& path,
                         char separator, int flags, int extra);
  static void vectorToFile(const std::vector<std::string>& items, const std::string& path,
                           char separator, int flags, int extra);
  static void setToFile(const std::set<std::string>& items, const std::string& path, char separator,
                        int flags, int extra);
  static void multisetToFile(const std::multiset<std::string>& items, const std::string& path,
                             char separator, int flags, int extra);
  static void mapToFile(const std::map<std::string, std::string>& pairs, const std::string& path,
                        char lineSeparator, char keySeparator, int flags, int extra);
  static void multimapToFile(const std::multimap<std::string, std::string>& pairs,
                             const std::string& path, char lineSeparator, char keySeparator,
                             int flags, int extra);

  // A new file of size zero bytes (gzip for a ".gz" name); TargetExists when the path exists.
  static void createFile(const std::string& path, unsigned long long size);
  // Times set to now, or a new empty file.
  static void touch(const std::string& path);
  // Plain files only: a gzip file cannot be appended to.
  static void appendToFile(const std::string& path, const std::string& data);
  // "<path>.gz" from path, and back. Flags: 2 replace an existing output, 32 remove the input.
  static void gzip(const std::string& path, int flags);
  static void ungzip(const std::string& path, int flags);

 private:
  static NoSuchFile noSuchFile(const std::string& path, const std::string& operation);
  // getSearchDirs; without anyDir only the listed directories, without the current directory
  // and without parents.
  static std::list<std::string> searchDirs(int flags, std::string envNames,
                                           const std::string& extraDirs,
                                           const std::string& excludeDirs, bool anyDir);
  // The owner, group and others bits of the classes that `who` selects.
  static unsigned int selectedBits(int who);

  // Platform primitives. Each returns 0 on success, else the system's error number.
  static int systemRemove(const std::string& path);
  static int systemRename(const std::string& from, const std::string& to);
  // Removes the entry while its parent directory lends its owner write and search rights.
  static int removeWithParentGrant(const std::string& path);
  static bool isCrossDevice(int error);
  static bool isRefusal(int error);
  // Whether the force argument of remove() forces.
  static bool forces(int force);

  // Checks the writers' arguments, lets write fill a free name beside path and renames that
  // over path.
  template <class Writer>
  static void safeWrite(bool nothingToWrite, const std::string& path, int flags, Writer write);
  // Copies input to output block by block, bytes unchanged (a byte-order mark included).
  static void copyContent(const std::string& input, const std::string& output);
};

template <class Tools, class MakeFailure>
void FileTools::finishMove(const std::string& operation, const std::string& source,
                           const std::string& target, const std::string& resolved,
                           const std::string& error, CopyParams& params, const char* copyFailedNote,
                           MakeFailure makeFailure) {
  if (resolved.empty()) {
    if (!error.empty()) {
      params.reportOperationEnd(operation, OperationFailed, error);
      throw targetExists(target, "copy");
    }
    // Skipped: nothing was written for the source, so it stays where it is.
    params.reportOperationEnd(operation, OperationCompleted, std::string());
    return;
  }
  bool renamed = false;
  try {
    if (PathTools::getSuffix(resolved) == "cpytmp") {
      Tools::rename(source, PathTools::getSuffixRemoved(resolved), Tools::kReplace);
    } else {
      Tools::rename(source, resolved, 0);
    }
    renamed = true;
  } catch (const ZorvatCorelib::Exception&) {
    // A rename across file systems, for one: the data is copied instead.
  }
  if (!renamed) {
    CopyParams fallback = params;
    fallback.targetResolved = true;
    fallback.flags |= CopyParams::kRemoveSource;
    try {
      Tools::copy(source, resolved, fallback);
    } catch (const ZorvatCorelib::Exception& cause) {
      params.reportOperationEnd(operation, OperationFailed, copyFailedNote);
      auto failure = makeFailure();
      failure.addContained(cause);
      throw failure;
    }
  }
  params.reportOperationEnd(operation, OperationCompleted, std::string());
}

}  // namespace ZorvatFilelib
