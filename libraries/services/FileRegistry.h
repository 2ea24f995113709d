#pragma once

#include <list>
#include <set>
#include <string>

#include "corelib/base/ThreadLock.h"

namespace ZorvatCorelib {

// A small persistent key/value store kept as a directory tree that other programs and
// administrators read and write too, so its layout is binding:
//
//   <root>/<key>/<type>     e.g. /var/opt/zorvat/etc/freg/a/b/int64 holding "-12\n"
//
// A key is a relative path ("a/b", '\' works too), normalised (separators cleaned, "." and
// ".." resolved, $NAME and %NAME% expanded) before use; each of its components is a key
// directory, and a key may hold one value file of each type beside its sub-keys. A value file
// holds the value's text and one line feed. Texts are escaped so that a value file holds no
// raw line feed before its last byte, and a list file no raw ';' but its separators:
//
//   string   backslash escapes for \n \t \v \b \r \f \a " ' NUL, "\\" for a backslash
//   list     every element escaped the same way and also ';' as "\:", each followed by ';'
//            ("a;b;" for a and b; ";" for one empty element; "" for the empty list)
//   numbers  decimal text; double as StringTools::toString(double) gives it
//
// Every value access of a key is serialised between processes by the ProcessLock named by the
// key directory, held for at most 10000 ms; removal uses that name with a trailing '/'. The
// lock belongs to the process, so threads of one process writing one key must serialise
// themselves. Failures are return codes:
//
//   0 success
//   1 type code outside 0..6
//   2 empty key, a key that normalises to "." or keeps a ".." (it would name the root or a
//     place outside the tree), or a key with a component named like a type (it would collide
//     with the value file of its parent); for a write also a key path blocked by a file
//   3 the per-key lock was not obtained within 10000 ms
//   4 a file-library error while reading, writing, listing or removing
//   5 the key directory does not exist (reads)
//   6 the key directory holds no value file of the requested type (reads)
//
// A key that cannot be normalised throws the path tools' exception before anything is
// touched. Static members only.
class FileRegistry {
 public:
  enum Type : int {
    TypeString = 0,
    TypeInt32 = 1,
    TypeUInt32 = 2,
    TypeInt64 = 3,
    TypeUInt64 = 4,
    TypeDouble = 5,
    TypeList = 6,
  };

  FileRegistry() = delete;

  // "string" ... "list"; "[undef]" for any other code.
  static std::string mapType(int type);
  // The code of a name in any case; 7 for any other name.
  static int mapType(std::string name);

  // The root used unless ZORVAT_FREG_DIR is set (read once, at the first getRootDir).
  static void setRootDir(const std::string& dir);
  static std::string getRootDir();

  // text is in file form already, without the final line feed.
  static int setRaw(const std::string& key, int type, const std::string& text, bool lock);
  static int getRaw(const std::string& key, int type, std::string& text, bool lock);

  static int set(const std::string& key, const std::string& value);
  static int set(const std::string& key, const std::list<std::string>& values);
  static int get(const std::string& key, std::string& value);
  // The list is replaced on success.
  static int get(const std::string& key, std::list<std::string>& values);
  // Text without a leading number reads as 0. The variable changes only on success.
  static int get(const std::string& key, int& value, bool lock);
  static int get(const std::string& key, unsigned int& value, bool lock);
  static int get(const std::string& key, long long& value, bool lock);
  static int get(const std::string& key, unsigned long long& value, bool lock);
  static int get(const std::string& key, double& value, bool lock);

  // Adds delta to the stored number under one hold of the lock, starting from 0 for a missing
  // key or unreadable text; integers wrap around. 6 when the key exists without that type.
  static int modify(const std::string& key, int delta);
  static int modify(const std::string& key, unsigned int delta);
  static int modify(const std::string& key, long long delta);
  static int modify(const std::string& key, unsigned long long delta);
  static int modify(const std::string& key, double delta);

  // The names of the sub-keys; the set is replaced on success.
  static int getSubKeys(const std::string& key, std::set<std::string>& names);
  static int removeKey(const std::string& key);
  // Full file-system paths, not keys.
  static int removeDir(const std::string& path);
  static int removeDirContents(const std::string& path);

  static std::string RootDir;
  static ThreadLock LocalLock;

 private:
  // The key normalised; throws what the normalisation throws.
  static std::string normalise(const std::string& key);
  // Whether a normalised key may name a key directory.
  static bool isUsableKey(const std::string& normalised);
  static int setRawNormalised(const std::string& normalised, int type, const std::string& text,
                              bool lock);
  static int getRawNormalised(const std::string& normalised, int type, std::string& text,
                              bool lock);
  template <class T>
  static int getNumber(const std::string& key, int type, T& value, bool lock);
  template <class T>
  static int modifyNumber(const std::string& key, int type, T delta);
};

}  // namespace ZorvatCorelib
