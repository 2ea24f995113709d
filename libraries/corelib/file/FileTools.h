#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZorvatCorelib {

// The core file tools: static operations on path names, single entries, whole text and item
// files, directory listings, searches, file splitting, changes, copies and trees. Every
// operation has a narrow form on std::string paths and a wide twin on std::wstring paths; the
// wide twins turn their paths into narrow text (StringTools::convert) before they reach the
// system and pass on that conversion's std::exception for a byte of 0x80 or more.
//
// Paths use DirSep, '/' on Linux and '\\' on Windows (native paths); the other one is the
// foreign separator that the correcting operations turn into DirSep. The comments below show
// paths with '/'. Operations answer with false, 0, npos or an empty text when something fails;
// unless a comment says otherwise, nothing throws and errno is not reported. The class keeps no
// state: any thread may call it, but the operations that read or change the process-wide
// FileOps::IgnoreCR, the current directory or the environment see what other threads do to
// them at the same time.
class FileTools {
 public:
  FileTools() = delete;

  // Progress report of the operations that walk many entries: (entry, code, index, total). What
  // the four values mean is said at each operation. May be null everywhere.
  using ProgressFunction = void (*)(const std::string&, int, unsigned long long,
                                    unsigned long long);
  using ProgressFunctionW = void (*)(const std::wstring&, int, unsigned long long,
                                     unsigned long long);

  // Whose permission bits an operation means; the values combine as bits.
  enum FileAccessEntity : int {
    AccessOwner = 1,
    AccessGroup = 2,
    AccessAll = 4,  // owner, group and others
    AccessEffectiveUser = 8,
  };

  // One hit of find(): where the searched text starts (in characters of the text as read, carriage
  // returns already dropped) and its length. Ordered by position alone.
  struct SearchResult {
    unsigned long long position = 0;
    unsigned long long length = 0;
    bool operator<(const SearchResult& other) const { return position < other.position; }
  };

  // One directory of a tree read by getDirTree(): its path as reached, the bare names of its
  // files and one item per subdirectory. An item owns its subtree. Ordered by path.
  struct DirItem {
    std::string path;
    std::set<std::string> files;
    std::set<DirItem> dirs;
    bool operator<(const DirItem& other) const { return path < other.path; }
  };
  struct DirItemW {
    std::wstring path;
    std::set<std::wstring> files;
    std::set<DirItemW> dirs;
    bool operator<(const DirItemW& other) const { return path < other.path; }
  };

  // One mounted file system as getFileSystems() gives it. Ordered by label.
  struct FileSystem {
    std::string root;
    std::wstring label;
    std::int32_t type = 0;
    bool operator<(const FileSystem& other) const { return label < other.label; }
  };

  // One difference of compareDirs(): kind 1 only in the first tree, 2 only in the second, 3 in
  // both but different. See compareDirs() for what the two paths hold.
  struct DiffDef {
    std::string first;
    std::string second;
    int kind = 0;
  };
  struct DiffDefW {
    std::wstring first;
    std::wstring second;
    int kind = 0;
  };

  // ------------------------------------------------------------------------- path names
  // Pure text: nothing here touches the file system or throws. "path&" forms change the path in
  // place and return it.

#ifdef _WIN32
  static constexpr char DirSep = '\\';
  static constexpr wchar_t DirSepW = L'\\';
#else
  static constexpr char DirSep = '/';
  static constexpr wchar_t DirSepW = L'/';
#endif
  static const std::string DirSepStr;
  static const std::wstring DirSepWStr;

  // Every foreign separator becomes DirSep.
  static std::string& correctSeparation(std::string& path);
  static std::wstring& correctSeparation(std::wstring& path);
  // Separators corrected, then every trailing DirSep removed: "/a/b///" gives "/a/b", "/" gives "".
  static std::string& trimDir(std::string& path);
  static std::wstring& trimDir(std::wstring& path);
  // DirSep appended unless the path is empty or ends with '/' or '\\' (nothing corrected).
  static std::string& completeDir(std::string& path);
  static std::wstring& completeDir(std::wstring& path);
  // A corrected copy with completeDir() applied.
  static std::string prepDir(std::string path);
  static std::wstring prepDir(std::wstring path);
  // Linux: true for '/' followed by at least one more character. Windows: true for a path with
  // a colon after its first character (a drive: C:\x, C:/x, also C:x) and for a share whose
  // two leading separators are followed by a name and one more separator (\\host\share);
  // \x and \\host are not complete.
  static bool isComplete(const std::string& path);
  static bool isComplete(const std::wstring& path);

  // Positions; npos for none. No correction.
  static std::size_t findDirEnd(const std::string& path);
  static std::size_t findBaseStart(const std::string& path);
  static std::size_t findBaseEnd(const std::string& path);
  static std::size_t findSuffixStart(const std::string& path);
  static std::size_t findSuffixEnd(const std::string& path);
  static std::size_t findDirEnd(const std::wstring& path);
  static std::size_t findBaseStart(const std::wstring& path);
  static std::size_t findBaseEnd(const std::wstring& path);
  static std::size_t findSuffixStart(const std::wstring& path);
  static std::size_t findSuffixEnd(const std::wstring& path);

  // "c.tar.gz" has the suffix "gz"; "c." and "a.b/c" have none.
  static std::string getSuffix(const std::string& path);
  static std::wstring getSuffix(const std::wstring& path);
  // "a/b.txt" becomes "a/b".
  static std::string& removeSuffix(std::string& path);
  static std::wstring& removeSuffix(std::wstring& path);
  // "a/b.txt" becomes "a/b." and "txt" is returned.
  static std::string splitSuffix(std::string& path);
  static std::wstring splitSuffix(std::wstring& path);
  // The text after the last separator; with trim, trailing separators are dropped first.
  static std::string getBase(std::string path, bool trim);
  static std::wstring getBase(std::wstring path, bool trim);
  // "a/b/c" becomes "a/b", "c" becomes "", "a/" stays.
  static std::string& removeBase(std::string& path);
  static std::wstring& removeBase(std::wstring& path);
  // "a/b/c" becomes "a/b/" and "c" is returned.
  static std::string splitBase(std::string& path);
  static std::wstring splitBase(std::wstring& path);
  // "/a/b" and "/a/b/" give "/a"; "/a" and "/" give "".
  static std::string getParent(std::string path);
  static std::wstring getParent(std::wstring path);

  // Drives are "X:/" prefixes and "//server/" shares.
  static std::size_t findDriveStart(const std::string& path);
  static std::size_t findDriveEnd(const std::string& path);
  static std::size_t findDriveStart(const std::wstring& path);
  static std::size_t findDriveEnd(const std::wstring& path);
  // "C:/x" gives "C:", "//srv/share/f" gives "//srv".
  static std::string getDrive(const std::string& path);
  static std::wstring getDrive(const std::wstring& path);
  // "C:/x/y" becomes "x/y" and "C:" is returned.
  static std::string splitDrive(std::string& path);
  static std::wstring splitDrive(std::wstring& path);
  static std::size_t findDirStart(const std::string& path);
  static std::size_t findDirStart(const std::wstring& path);
  // The directory part without drive: "/a/b/c" gives "/a/b", "C:/x/y/f" gives "x/y".
  static std::string getDir(std::string path);
  static std::wstring getDir(std::wstring path);
  // "/a/b/c" becomes "c" and "/a/b" is returned.
  static std::string splitDir(std::string& path);
  static std::wstring splitDir(std::wstring& path);

  // Control characters and < > : " \ / | ? * (wide: also %) replaced by `replacement`, or by
  // "#<code>;" when `replacement` is 0.
  static std::string getValidName(const std::string& name, char replacement);
  static std::wstring getValidName(const std::wstring& name, wchar_t replacement);

  // ------------------------------------------------------------------ path normalisation

  // Resolves "." and ".." and runs of separators: "/a/./b//c/" gives "/a/b/c/", "a/b/../.."
  // gives "", "/.." stays "/..", "/a/.." gives "/". "." (narrow also "./") becomes the current
  // directory.
  static std::string& contractPath(std::string& path);
  static std::wstring& contractPath(std::wstring& path);
  // A path that is not absolute is put behind base and contracted.
  static std::string& makeComplete(std::string& path, std::string base);
  static std::wstring& makeComplete(std::wstring& path, std::wstring base);
  // mapSymbolic() then contractPath() (Windows: then makeLongPath()): two spellings of one path
  // give the same text. The wide form only contracts.
  static std::string& processPath(std::string& path);
  static std::wstring& processPath(std::wstring& path);
  // %NAME% and $NAME/ references to set environment variables replaced by their values. Windows
  // also maps the symbolic roots: a whole path \c: (any case) becomes "C:", \systemroot the
  // Windows folder (unchanged when it cannot be read) and exactly \?? the empty text.
  static std::string& mapSymbolic(std::string& path);
#ifdef _WIN32
  // Every short (8.3) name replaced by its long form as the system reports it for an existing
  // path; network paths, missing paths and every failure leave the path as it was.
  static std::string& makeLongPath(std::string& path);
#endif
  // Byte-wise comparison of lower-cased copies (the C library's tolower): negative, 0 or
  // positive; of two texts of which one begins the other, the shorter is the smaller.
  static int compareNoCase(const std::string& a, const std::string& b);
  // The path relative to base: base "/a/b/c/" and "/a/x" give "../../x"; a base without a final
  // separator names a file, so base "/a/b/c" gives "../x".
  static std::string& makeRelative(std::string& path, std::string base);
  static std::wstring& makeRelative(std::wstring& path, std::wstring base);
  // One level of symbolic link resolved; a relative target is taken from the link's directory.
  // The narrow form empties a path that is not a readable link, the wide form keeps it.
  static std::string& expand(std::string& path);
  static std::wstring& expand(std::wstring& path);
  // False only for an empty path.
  static bool checkStatus(std::string path, int status);
  static bool checkStatus(std::wstring path, int status);
  // The current directory without a trailing separator; "" when it cannot be read.
  static std::string getCurrentDir();
  static std::wstring getCurrentDirW();
  static bool setCurrentDir(const std::string& path);
  static bool setCurrentDir(const std::wstring& path);

  // ---------------------------------------------------------------------- single entries

  // Whether lstat succeeds: a dangling link exists.
  static bool exists(const std::string& path);
  static bool exists(const std::wstring& path);
  // Exists and is not a directory (links of any kind, devices, pipes and sockets are files).
  static bool isFile(const std::string& path);
  static bool isFile(const std::wstring& path);
  static bool isLink(const std::string& path);
  static bool isLink(const std::wstring& path);
  // A real directory, never a link to one; "dir/" and "dir/./" count, "/" does.
  static bool isDir(std::string path);
  static bool isDir(std::wstring path);
  // Bytes of what the path names, links followed; 0 when it cannot be examined. The flag and
  // the progress function are not consulted.
  static unsigned long long size(const std::string& path, bool recursive = false,
                                 ProgressFunction progress = nullptr);
  static unsigned long long size(const std::wstring& path, bool recursive = false,
                                 ProgressFunctionW progress = nullptr);
  // Only `permission` 4 (execute) is tested, by the owner, group and others bits against the
  // effective ids; other codes answer true. Throws a std::string for any entity other than
  // AccessEffectiveUser.
  static bool isAllowed(const std::string& path, int permission, FileAccessEntity entity);
  static bool isAllowed(const std::wstring& path, int permission, FileAccessEntity entity);
  // Times are core time values (milliseconds since 1899-12-31 GMT, seconds are used); values
  // before 1970 are refused. The creation time cannot be set here: always false.
  static bool setFirstCreated(const std::string& path, unsigned long long time);
  static bool setFirstCreated(const std::wstring& path, unsigned long long time);
  static bool setLastAccessed(const std::string& path, unsigned long long time);
  static bool setLastAccessed(const std::wstring& path, unsigned long long time);
  static bool setLastModified(const std::string& path, unsigned long long time);
  static bool setLastModified(const std::wstring& path, unsigned long long time);
  // -1, 0 or 1 by content, bytes unsigned (wide: UTF-16LE units); carriage returns are skipped
  // while FileOps::IgnoreCR is set. Missing files sort first, two missing files are equal.
  static int compare(const std::string& a, const std::string& b);
  static int compare(const std::wstring& a, const std::wstring& b);
  static int iCompare(const std::string& a, const std::string& b);
  static int iCompare(const std::wstring& a, const std::wstring& b);
  // A file of `size` zero bytes, created or truncated.
  static bool createFile(const std::string& path, unsigned long long size);
  static bool createFile(const std::wstring& path, unsigned long long size);
  // Access and modification times set to now; a missing entry becomes an empty file (the wide
  // form gives false instead).
  static bool touch(const std::string& path);
  static bool touch(const std::wstring& path);
  static bool createLink(const std::string& link, const std::string& target);
  static bool createLink(const std::wstring& link, const std::wstring& target);
  // Free bytes of the file system holding the path, reserved blocks included.
  static unsigned long long freeSpace(const std::string& path);
  static unsigned long long freeSpace(const std::wstring& path);

  // ------------------------------------------------------------ text, list and map files
  // Narrow files are bytes; wide files are UTF-16LE units, low byte first, without byte-order
  // mark (BOM() is dropped on reading). Carriage returns are dropped on reading while
  // FileOps::IgnoreCR is set and never added on writing. Readers leave the caller's text or
  // container unchanged when the file cannot be opened; writers leave a partial file when a
  // write fails.

  static bool fileToText(const std::string& path, std::string& text, bool clear);
  static bool fileToText(const std::string& path, std::wstring& text, bool clear);
  static bool fileToText(const std::wstring& path, std::wstring& text, bool clear);
  static bool textToFile(const std::string& text, const std::string& path);
  static bool textToFile(const std::wstring& text, const std::string& path);
  static bool textToFile(const std::wstring& text, const std::wstring& path);

  // Items end at `delimiter`; a final delimiter makes no empty item. With trim, whitespace is
  // stripped around each item (map: around the key only); with skipEmpty, empty items (map:
  // empty keys) are dropped. Map items are split at the first `separator`; items without one
  // are dropped.
  static bool fileToList(const std::string& path, std::list<std::string>& items, char delimiter,
                         bool trim, bool skipEmpty);
  static bool fileToList(const std::wstring& path, std::list<std::wstring>& items,
                         wchar_t delimiter, bool trim, bool skipEmpty);
  static bool fileToVector(const std::string& path, std::vector<std::string>& items, char delimiter,
                           bool trim, bool skipEmpty);
  static bool fileToVector(const std::wstring& path, std::vector<std::wstring>& items,
                           wchar_t delimiter, bool trim, bool skipEmpty);
  static bool fileToSet(const std::string& path, std::multiset<std::string>& items, char delimiter,
                        bool trim, bool skipEmpty);
  static bool fileToSet(const std::wstring& path, std::multiset<std::wstring>& items,
                        wchar_t delimiter, bool trim, bool skipEmpty);
  static bool fileToMap(const std::string& path, std::multimap<std::string, std::string>& items,
                        char delimiter, char separator, bool trim, bool skipEmpty);
  static bool fileToMap(const std::wstring& path, std::multimap<std::wstring, std::wstring>& items,
                        wchar_t delimiter, wchar_t separator, bool trim, bool skipEmpty);

  // One delimiter between two items, none after the last; maps write key, separator, value.
  // Items holding the delimiter are written unchanged.
  static bool listToFile(const std::list<std::string>& items, const std::string& path,
                         char delimiter);
  static bool listToFile(const std::list<std::wstring>& items, const std::wstring& path,
                         wchar_t delimiter);
  static bool vectorToFile(const std::vector<std::string>& items, const std::string& path,
                           char delimiter);
  static bool vectorToFile(const std::vector<std::wstring>& items, const std::wstring& path,
                           wchar_t delimiter);
  static bool setToFile(const std::set<std::string>& items, const std::string& path,
                        char delimiter);
  static bool setToFile(const std::multiset<std::string>& items, const std::string& path,
                        char delimiter);
  static bool setToFile(const std::set<std::wstring>& items, const std::wstring& path,
                        wchar_t delimiter);
  static bool setToFile(const std::multiset<std::wstring>& items, const std::wstring& path,
                        wchar_t delimiter);
  static bool mapToFile(const std::map<std::string, std::string>& items, const std::string& path,
                        char delimiter, char separator);
  static bool mapToFile(const std::multimap<std::string, std::string>& items,
                        const std::string& path, char delimiter, char separator);
  static bool mapToFile(const std::map<std::wstring, std::wstring>& items, const std::wstring& path,
                        wchar_t delimiter, wchar_t separator);
  static bool mapToFile(const std::multimap<std::wstring, std::wstring>& items,
                        const std::wstring& path, wchar_t delimiter, wchar_t separator);

  // Adds every non-overlapping occurrence of text in the file to results (which is not emptied
  // first); true when results is not empty afterwards. An empty text finds nothing.
  static bool find(const std::string& path, const std::string& text,
                   std::set<SearchResult>& results);
  static bool find(const std::wstring& path, const std::wstring& text,
                   std::set<SearchResult>& results);
  // U+FEFF.
  static wchar_t BOM();

  // ------------------------------------------------------------------- directory listing

  // Inserts the bare names of the entries of dir whose whole name matches the glob pattern
  // (GlobMatcher): real directories into *dirs, everything else (links to directories included)
  // into *files; either pointer may be null. "." and ".." are never listed. False when dir is
  // empty, not a directory or cannot be opened.
  static bool readDir(std::string dir, const std::string& pattern, std::set<std::string>* files,
                      std::set<std::string>* dirs);
  static bool readDir(std::wstring dir, const std::wstring& pattern, std::set<std::wstring>* files,
                      std::set<std::wstring>* dirs);
  static std::set<std::string> getFiles(const std::string& dir, const std::string& pattern);
  static std::set<std::wstring> getFiles(const std::wstring& dir, const std::wstring& pattern);
  static std::set<std::string> getSubDirs(const std::string& dir, const std::string& pattern);
  static std::set<std::wstring> getSubDirs(const std::wstring& dir, const std::wstring& pattern);
  // Counts, breadth first over the tree below dir (dir itself not counted), the files matching
  // filePattern and the subdirectories matching dirPattern; only those subdirectories are
  // entered. False, counters untouched, when dir is not a directory. The flag is not consulted.
  static bool count(const std::string& dir, const std::string& dirPattern,
                    const std::string& filePattern, unsigned long long& dirCount,
                    unsigned long long& fileCount, bool recursive);
  static bool count(const std::wstring& dir, const std::wstring& dirPattern,
                    const std::wstring& filePattern, unsigned long long& dirCount,
                    unsigned long long& fileCount, bool recursive);
  // One file system here: root "/", empty label, type 8.
  static std::set<FileSystem> getFileSystems(int selector);

  // ------------------------------------------------------------------------ file search

  // The first directory (dir itself, then with recursive its subdirectories in name order)
  // holding a file whose name matches `name` as a glob; result becomes that directory, DirSep
  // and `name` as passed, contracted. The progress function gets (directory, 0, 0, 0).
  static bool findName(const std::string& dir, const std::string& name, std::string& result,
                       bool recursive, ProgressFunction progress);
  static bool findName(const std::wstring& dir, const std::wstring& name, std::wstring& result,
                       bool recursive, ProgressFunctionW progress);
  // As findName(), with the first matching name in byte order in the result.
  static bool findNameGlob(const std::string& dir, const std::string& pattern, std::string& result,
                           bool recursive, ProgressFunction progress);
  static bool findNameGlob(const std::wstring& dir, const std::wstring& pattern,
                           std::wstring& result, bool recursive, ProgressFunctionW progress);
  // The first file, files before subdirectories at every level, whose text holds `text`. The
  // progress function gets (file, 0, 0, 0).
  static bool findContents(const std::string& dir, const std::string& text, std::string& result,
                           bool recursive, ProgressFunction progress);
  static bool findContents(const std::wstring& dir, const std::wstring& text, std::wstring& result,
                           bool recursive, ProgressFunctionW progress);
  // As findContents(), a file matching when some tail of its text matches the glob as a whole.
  static bool findContentsGlob(const std::string& dir, const std::string& pattern,
                               std::string& result, bool recursive, ProgressFunction progress);
  static bool findContentsGlob(const std::wstring& dir, const std::wstring& pattern,
                               std::wstring& result, bool recursive, ProgressFunctionW progress);
  // Looks for `name` in the lines of `extra`, the current directory, the entries of the
  // environment variable `variable` and of PATH, each directory and then its parents (never
  // the root), no directory twice. fileOnly refuses directories; executable also asks for the
  // effective user's execute right. The wide form always searches with fileOnly alone.
  static bool findPath(const std::string& name, std::string& result, const std::string& variable,
                       const std::string& extra, bool fileOnly, bool executable);
  static bool findPath(const std::wstring& name, std::wstring& result, const std::wstring& variable,
                       const std::wstring& extra, bool fileOnly, bool executable);
  // An executable "zorvat_" + name (or name itself when it has the prefix), then the name
  // without the prefix, searched only in the lines of `extra` and the entries of `variable` and
  // PATH, exactly as listed: a program in the working directory or a parent of a listed
  // directory is never taken.
  static bool findExe(const std::string& name, std::string& result, const std::string& variable,
                      const std::string& extra);
  static bool findExe(const std::wstring& name, std::wstring& result, const std::wstring& variable,
                      const std::wstring& extra);

  // ---------------------------------------------------------------- splitting and joining
  // Narrow forms copy bytes, wide forms UTF-16LE units (a source of odd length loses its last
  // byte). Data is copied unchanged, carriage returns included. Every path must be non-empty.
  // A failure leaves the files made so far as they are.

  // The first `count` units of source to first, the rest to second: second is not made when
  // source holds fewer units, and made empty when it holds exactly `count`.
  static bool split(const std::string& source, const std::string& first, const std::string& second,
                    unsigned long long count);
  static bool split(const std::wstring& source, const std::wstring& first,
                    const std::wstring& second, unsigned long long count);
  // The part before the first delimiter to first, the part after it to second (not made when
  // there is no delimiter). Units that start to match the delimiter and then stop matching are
  // written to first together, so a delimiter that begins inside such a run is not found.
  static bool splitDelim(const std::string& source, const std::string& first,
                         const std::string& second, const std::string& delimiter);
  static bool splitDelim(const std::wstring& source, const std::wstring& first,
                         const std::wstring& second, const std::wstring& delimiter);
  static bool join(const std::string& first, const std::string& second, const std::string& target);
  static bool join(const std::wstring& first, const std::wstring& second,
                   const std::wstring& target);
  static bool joinDelim(const std::string& first, const std::string& second,
                        const std::string& target, const std::string& delimiter);
  static bool joinDelim(const std::wstring& first, const std::wstring& second,
                        const std::wstring& target, const std::wstring& delimiter);
  static bool append(const std::string& source, const std::string& target);
  static bool append(const std::wstring& source, const std::wstring& target);
  // True when the delimiter could be written.
  static bool appendDelim(const std::string& source, const std::string& target,
                          const std::string& delimiter);
  static bool appendDelim(const std::wstring& source, const std::wstring& target,
                          const std::wstring& delimiter);
  // The last `count` bytes of source (all of it when shorter) to target.
  static bool detach(const std::string& source, const std::string& target, unsigned int count);
  // What follows the first delimiter of source to target; false when there is none.
  static bool detachDelim(const std::string& source, const std::string& target,
                          const std::string& delimiter);
  static bool detachDelim(const std::wstring& source, const std::wstring& target,
                          const std::wstring& delimiter);
  // 00 00 00 00 01 01 01 02 FF 02 01 01 01 00 00 00 00.
  static const std::string& fileDelimiter();
  static const std::wstring& fileDelimiterW();

  // --------------------------------------------------------- file and directory changes
  // Entries are removed, made and given permission bits. Walks go on after a failed entry and
  // report each entry through the progress function as the comment of each operation says.

  // Removes a file or an empty directory. On this system removal is decided by the parent
  // directory: with force, a refusal is answered by giving the owner write and search rights
  // on the parent for a second try, and the parent's mode is put back afterwards. The entry's
  // own rights are never touched.
  static bool remove(const std::string& path, bool force);
  static bool remove(const std::wstring& path, bool force);
  // Removes the non-directory entries of dir matching the glob, in name order, reporting
  // (name, 1 removed or 0 not, index, number of matches). True when all went.
  static bool remove(const std::string& dir, const std::string& pattern, bool force,
                     ProgressFunction progress);
  static bool remove(const std::wstring& dir, const std::wstring& pattern, bool force,
                     ProgressFunctionW progress);
  // Removes the directory, with recursive its whole contents first (clearDir()).
  static bool removeDir(const std::string& path, bool recursive, bool force,
                        ProgressFunction progress);
  static bool removeDir(const std::wstring& path, bool recursive, bool force,
                        ProgressFunctionW progress);
  // Removes the files and then the subdirectories of the directory (without recursive only
  // empty ones), reporting (name, code, index, entries): 3 file removed, 1 file not removed,
  // 2 subdirectory removed, 0 subdirectory not removed. True once the directory was listed.
  static bool clearDir(const std::string& path, bool recursive, bool force,
                       ProgressFunction progress);
  static bool clearDir(const std::wstring& path, bool recursive, bool force,
                       ProgressFunctionW progress);
  // Makes the last level of the path (mode 0755); with replace, an entry in the way is removed
  // first. True when the path is now a directory.
  static bool makeDir(const std::string& path, bool replace);
  static bool makeDir(const std::wstring& path, bool replace);
  // Makes every missing directory of the path: all of a path ending in a separator, else the
  // parent of the named file. A link in the way is accepted as it is.
  static bool ensurePath(std::string path);
  static bool ensurePath(std::wstring path);
  // Sets the mode to exactly the rights (1 read, 2 write, 4 execute) for the classes the
  // entity selects; directories get the execute bit of those classes. With recursive the tree
  // is walked breadth first, reporting each file as (path, 1 or 0, index, files); symbolic
  // links met in the walk are left alone, and so are their targets.
  static bool setPermissions(const std::string& path, int rights, FileAccessEntity entity,
                             bool recursive, ProgressFunction progress);
  static bool setPermissions(const std::wstring& path, int rights, FileAccessEntity entity,
                             bool recursive, ProgressFunctionW progress);
  // This system has no status flags: always false (a walk with a progress function reports
  // the top directory's files as failed).
  static bool setStatus(std::string path, int status, bool flag, bool recursive,
                        ProgressFunction progress);
  static bool setStatus(std::wstring path, int status, bool flag, bool recursive,
                        ProgressFunctionW progress);

  // --------------------------------------------------------------------- copy and move

  // Copies the content of a file (or of a link's target) in chunks of bufferSize bytes (at
  // least 1024), reporting (target, 0, bytes so far, size). The copy is written under a
  // temporary name beside the target and renamed over it only when complete, so a failed copy
  // leaves an existing target whole; the narrow form then gives the target the source's
  // modification time. With verify the result is whether the two files compare equal.
  static bool copy(const std::string& source, const std::string& target, bool overwrite,
                   unsigned int bufferSize, bool verify, ProgressFunction progress);
  static bool copy(const std::wstring& source, const std::wstring& target, bool overwrite,
                   unsigned int bufferSize, bool verify, ProgressFunctionW progress);
  // A rename, or across file systems a copy and the forced removal of the source.
  static bool move(const std::string& source, const std::string& target, bool overwrite,
                   unsigned int bufferSize, bool verify, ProgressFunction progress);
  static bool move(const std::wstring& source, const std::wstring& target, bool overwrite,
                   unsigned int bufferSize, bool verify, ProgressFunctionW progress);
  // Copies (moves) the non-directory entries of sourceDir matching the glob into targetDir,
  // reporting (name, code, index, matches): 1 done, 0 failed, 3 done but found different.
  static bool copy(const std::string& sourceDir, const std::string& pattern,
                   const std::string& targetDir, bool overwrite, unsigned int bufferSize,
                   bool verify, ProgressFunction progress);
  static bool copy(const std::wstring& sourceDir, const std::wstring& pattern,
                   const std::wstring& targetDir, bool overwrite, unsigned int bufferSize,
                   bool verify, ProgressFunctionW progress);
  static bool move(const std::string& sourceDir, const std::string& pattern,
                   const std::string& targetDir, bool overwrite, unsigned int bufferSize,
                   bool verify, ProgressFunction progress);
  static bool move(const std::wstring& sourceDir, const std::wstring& pattern,
                   const std::wstring& targetDir, bool overwrite, unsigned int bufferSize,
                   bool verify, ProgressFunctionW progress);
  // Copies a tree listed before anything is made; with overwrite an existing target is
  // replaced. A target that is the source or lies inside it is refused. Reports each entry
  // by its path below the root ("/docs", "/docs/a.txt"): 2 directory made, 0 not made,
  // 3 file copied, 1 not copied.
  static bool copyDir(std::string source, std::string target, bool overwrite, bool verify,
                      ProgressFunction progress);
  static bool copyDir(std::wstring source, std::wstring target, bool overwrite, bool verify,
                      ProgressFunctionW progress);
  // A rename, or across file systems a copy of the tree that removes each copied file and at
  // last the source tree; codes combine 1 file, 2 done, 4 verified, 8 source removed.
  static bool moveDir(std::string source, std::string target, bool overwrite, bool verify,
                      ProgressFunction progress);
  static bool moveDir(std::wstring source, std::wstring target, bool overwrite, bool verify,
                      ProgressFunctionW progress);

  // ---------------------------------------------------- tree comparison, trees and times

  // Compares two trees entry by entry and appends each difference to *diffs (may be null):
  // kind 1 (entry, other directory), 2 (this directory, entry), 3 (entry, entry). True when
  // nothing differs; two missing paths are equal.
  static bool compareDirs(const std::string& first, const std::string& second,
                          std::list<DiffDef>* diffs);
  static bool compareDirs(const std::wstring& first, const std::wstring& second,
                          std::list<DiffDefW>* diffs);
  // Fills the item with the directory's matching files and one child per matching
  // subdirectory, recursively, reporting each child as (path, 1 or 0, index, 0).
  static bool getDirTree(std::string dir, const std::string& dirPattern,
                         const std::string& filePattern, DirItem& item, ProgressFunction progress);
  static bool getDirTree(std::wstring dir, const std::wstring& dirPattern,
                         const std::wstring& filePattern, DirItemW& item,
                         ProgressFunctionW progress);
  // Times of the entry itself (a link's own), as core time values; 0 when they cannot be
  // read. This system records no creation time: firstCreated() gives the status change time.
  static unsigned long long firstCreated(std::string path);
  static unsigned long long firstCreated(std::wstring path);
  static unsigned long long lastAccessed(std::string path);
  static unsigned long long lastAccessed(std::wstring path);
  static unsigned long long lastModified(std::string path);
  static unsigned long long lastModified(std::wstring path);
};

}  // namespace ZorvatCorelib
