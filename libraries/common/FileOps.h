#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "common/DateTimeT.h"

namespace Zorvat {

// Error number of the last FileOps::readDir, FileOps::rename or FileOps::replace (Windows: also
// of fixPathComponent); 0 after their success. One value for the whole process: read it right
// after the call, in the same thread.
extern std::int64_t LastError;

// One directory entry.
struct DirEntryT {
  std::string name;     // without the directory
  std::int32_t isFile;  // 1 unless the entry is a directory (links followed)
  // Windows: the first character of the entry's real name that the ANSI code page cannot
  // hold, as a code point; name then has a '?' in its place and opens nothing. 0 when name is
  // the entry's own name (always on POSIX systems).
  std::uint32_t unheld = 0;
};

// Attribute bits of FileInfoT::attributes (the Windows file attributes of the same meaning).
inline constexpr std::uint16_t FA_ARCHIVE = 0x0001;
inline constexpr std::uint16_t FA_COMPRESSED = 0x0002;
inline constexpr std::uint16_t FA_DIRECTORY = 0x0004;
inline constexpr std::uint16_t FA_ENCRYPTED = 0x0008;
inline constexpr std::uint16_t FA_HIDDEN = 0x0010;
inline constexpr std::uint16_t FA_OFFLINE = 0x0020;
inline constexpr std::uint16_t FA_READONLY = 0x0040;
inline constexpr std::uint16_t FA_SYSTEM = 0x0080;
inline constexpr std::uint16_t FA_TEMPORARY = 0x0100;
inline constexpr std::uint16_t FA_NORMAL = 0x0200;
inline constexpr std::uint16_t FA_UNIX = 0x0400;  // regular files, devices, sockets
inline constexpr std::uint16_t FA_SPARSE = 0x1000;

// Facts of one path.
struct FileInfoT {
  bool exists = false;
  std::string fullPath;  // resolved absolute path, or the path as passed
  std::int64_t size = 0;
  std::uint16_t attributes = 0;
  DateTimeT created;   // status change, GMT fields
  DateTimeT accessed;  // GMT fields
  DateTimeT written;   // last modification, GMT fields
};

// Thin static layer over the operating system's file calls. Failures are reported by the
// result (false, empty string, empty list); nothing throws. Only readDir, rename and replace
// keep the error number in LastError.
class FileOps {
 public:
  FileOps() = delete;

  static std::int64_t getLastError();
  // A file or an empty directory.
  static bool remove(const std::string& path);
  // One directory, permissions 0755.
  static bool makeDir(const std::string& path);
  // An empty directory.
  static bool removeDir(const std::string& path);
  // Links are followed; one trailing '/' is ignored.
  static bool isDir(std::string path);
  // Entries whose names match the fnmatch pattern ('*' matches leading dots too; "." and ".."
  // are listed when they match), in the order the system gives them. Windows: each name in the
  // ANSI code page, never a look-alike of it (see DirEntryT::unheld).
  static std::list<DirEntryT> readDir(const std::string& dir, const std::string& pattern);
  static bool isExecutable(const std::string& path);
  static std::string getCWD();
  static bool setCWD(const std::string& path);
  static bool getFreeSpace(const std::string& path, std::uint64_t& freeBytes);
  // FA_NORMAL gives 0644, FA_READONLY 0444; archive, hidden, offline, system and temporary
  // are accepted without change; anything else is false.
  static bool setFileAttributes(const std::string& path, std::uint16_t attributes);
  // Linux: always false, it has no shortcut files. Windows: the path a shell shortcut (a name
  // longer than three characters ending in ".lnk", any case) names, with a backslash appended when
  // it is a folder; false when the file is missing, is no shortcut or names nothing.
  static bool getShortcutTarget(const std::string& shortcut, std::string& target);
  // First executable of that name along PATH, else "". Only pieces that name a folder from
  // the root are searched: an empty piece, "." or "bin" would stand for the working folder or
  // one below it, which the caller of a program does not choose.
  static std::string whichPath(const std::string& program);
  // Whether a program's name holds its folder ("/opt/lm/lmutil", "bin/tool"; on Windows also
  // "C:\lm\lmutil.exe", "C:lmutil"), so that it names one file, as opposed to a bare name
  // ("lmutil"), which stands for the program of that name along PATH (whichPath) and never
  // for one in the working folder.
  static bool namesFolder(const std::string& program);
  static bool isAbsolutePath(const std::string& path);
  // The most characters a path may have for the file calls used here: Windows 259 (the ANSI
  // calls take no longer one, whatever the volume), POSIX systems PATH_MAX - 1 bytes.
  static std::size_t maxPathLength();
  // The characters of path as the system counts them against maxPathLength: in its absolute
  // form (a relative path with the current folder in front), Windows in UTF-16 characters of
  // the ANSI text, POSIX systems in bytes.
  static std::size_t pathLength(const std::string& path);
  // The path in the system's own characters, for the standard library's file calls
  // (std::filesystem::path takes it as it is). POSIX systems: the bytes as they are. Windows:
  // the ANSI text read in the code page, as the ANSI calls read it; std::filesystem reads narrow
  // text one byte to a character there, which holds only for the letters that the code page
  // shares with Latin-1, so that a name with "€" or "–" (code page 1252), "ą" (1250) or any letter
  // of a double-byte code page named no file.
#ifdef _WIN32
  static std::wstring systemPath(const std::string& path);
#else
  static std::string systemPath(const std::string& path);
#endif
  // False for a missing path and for a path holding '?' or '*'.
  static bool getFileInfo(const std::string& path, FileInfoT& info);
  // Linux: as getFileInfo; one trailing '/' is ignored, so "/" itself counts as missing.
  // Windows: one trailing backslash is ignored; a drive ("C:") exists when the system knows its
  // type; anything else when its attributes can be read, so a file locked by another process
  // exists too.
  static bool exists(std::string path);
  // On failure no partial target is left behind. Windows: the copy is made beside the target
  // and renamed over it.
  static bool copy(const std::string& source, const std::string& target, bool overwrite);
  // Linux: the system rename, else copy and remove (across file systems). Windows: with
  // overwrite an existing target is replaced in one step (across volumes by a copy); six
  // tries 2 s apart, since another process may hold either file for a moment.
  static bool rename(const std::string& source, const std::string& target, bool overwrite);
  // One move of renameEach.
  struct Move {
    std::string source;
    std::string target;
    bool done = false;
    // The error number of its last try; 0 once it took place.
    std::int64_t error = 0;
  };
  // Each move as rename without overwrite makes it, but with the tries spent on all of them
  // together: every move is tried once before any refused one is tried again, so that a file
  // that another process holds open holds up its own move only. Windows: six tries in all, a
  // pause of 2 s before each round of the moves still refused; POSIX: one try each (an open
  // file does not stop a rename there). LastError is left as it was.
  static void renameEach(std::vector<Move>& moves);
  // target replaced by source in one step, tried once and never waited for: for a file that is
  // replaced again at every turn, so that another program holding it open holds nobody up.
  // Linux: the system rename. Windows: fails while anyone has target open, whatever they share.
  // LastError as for rename.
  static bool replace(const std::string& source, const std::string& target);
#ifdef _WIN32
  // The path with every component that exists spelt as the file system stores it (case and
  // long form); from the first missing component on the rest is kept as it was. Enclosing
  // double quotes are removed; a network path (two leading backslashes) is returned unchanged.
  static std::string getLongPath(const std::string& path);
  // One component of a system-style path, with '/' or a backslash in front: "/c:" gives "c:",
  // "/systemroot" the Windows folder, "/??" the empty text; "%NAME%" gives the value of that
  // environment variable. False for anything else and for a variable that is not set.
  static bool fixPathComponent(const std::string& component, std::string& result);
#endif
  // A new file opened for writing ("wb"), created only when nothing at all is under that
  // name (a link, even a dangling one, counts) and with exactly the permission bits given,
  // whatever the umask. Null when it cannot be made; taken tells whether the name was in
  // use.
  static std::FILE* createNew(const std::string& path, std::uint32_t permissions, bool& taken);
  // The permission bits (07777) of a regular file; false for anything else, a link included.
  static bool getPermissions(const std::string& path, std::uint32_t& permissions);
  // Waits until the folder that holds path has its entries (a rename into it, say) on the
  // disk, as far as the system allows; false when it cannot promise that.
  static bool syncFolderOf(const std::string& path);
};

}  // namespace Zorvat
