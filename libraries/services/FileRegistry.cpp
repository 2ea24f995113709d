#include "services/FileRegistry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "corelib/base/EnvTools.h"
#include "corelib/base/Exception.h"
#include "corelib/base/StringSplitter.h"
#include "corelib/base/StringTools.h"
#include "corelib/system/ProcessLock.h"
#include "corelib/system/ThreadLockHolder.h"
#include "corelib/time/DateTime.h"
#include "filelib/DirTools.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatCorelib {

#ifdef _WIN32
std::string FileRegistry::RootDir = "C:/zorvat/freg";
#else
std::string FileRegistry::RootDir = "/var/opt/zorvat/etc/freg";
#endif
ThreadLock FileRegistry::LocalLock;

namespace {

constexpr unsigned long long kLockTimeoutMs = 10000;
constexpr int kTypeCount = 7;
const char* const kTypeNames[kTypeCount] = {"string", "int32",  "uint32", "int64",
                                            "uint64", "double", "list"};

// Whether a key component would name the value file of its parent key. Windows' file systems
// do not tell case apart, so there "INT32" names the file "int32" as well.
bool namesValueFile(const std::string& part) {
  for (const char* name : kTypeNames) {
#ifdef _WIN32
    const std::size_t length = std::char_traits<char>::length(name);
    if (part.size() == length && std::equal(part.begin(), part.end(), name, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
#else
    if (part == name) return true;
#endif
  }
  return false;
}

// The environment root, read at the first getRootDir. Guarded by LocalLock.
std::string EnvironmentRoot;
bool EnvironmentRead = false;

// Escape tables: the character and its code after the backslash. The list table adds ';'.
const std::string kStringChars("\n\t\v\b\r\f\a\"'\0", 10);
const std::string kStringCodes("ntvbrfa\"'0");
const std::string kListChars = ";" + kStringChars;
const std::string kListCodes = ":" + kStringCodes;

// Text and number conversions of each numeric variable type.
std::int32_t fromText(const std::string& text, int*) { return StringTools::toInt32(text); }
std::uint32_t fromText(const std::string& text, unsigned int*) {
  return StringTools::toUInt32(text);
}
std::int64_t fromText(const std::string& text, long long*) { return StringTools::toInt64(text); }
std::uint64_t fromText(const std::string& text, unsigned long long*) {
  return StringTools::toUInt64(text);
}
double fromText(const std::string& text, double*) { return StringTools::toDouble(text); }

// Integer sums wrap around like the stored unsigned forms; doubles add as doubles.
template <class T>
T addWrapping(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
}
double addWrapping(double a, double b) { return a + b; }

// Releases a held per-key lock when the operation ends, whatever way it ends.
class KeyLock {
 public:
  explicit KeyLock(const std::string& name) : lock_(name) {}
  // true when the lock was obtained (or not asked for).
  bool take(bool wanted) {
    if (!wanted) return true;
    held_ = lock_.lock(kLockTimeoutMs);
    return held_;
  }
  void release() {
    if (held_) lock_.unlock();
    held_ = false;
  }
  ~KeyLock() { release(); }
  KeyLock(const KeyLock&) = delete;
  KeyLock& operator=(const KeyLock&) = delete;

 private:
  ProcessLock lock_;
  bool held_ = false;
};

}  // namespace

std::string FileRegistry::mapType(int type) {
  if (type < 0 || type >= kTypeCount) return "[undef]";
  return kTypeNames[type];
}

int FileRegistry::mapType(std::string name) {
  static const std::map<std::string, int> kCodes = [] {
    std::map<std::string, int> codes;
    for (int type = 0; type < kTypeCount; ++type) codes[kTypeNames[type]] = type;
    return codes;
  }();
  StringTools::lower(name);
  const auto found = kCodes.find(name);
  return found == kCodes.end() ? kTypeCount : found->second;
}

void FileRegistry::setRootDir(const std::string& dir) {
  ThreadLockHolder hold(LocalLock);
  RootDir = dir;
}

std::string FileRegistry::getRootDir() {
  ThreadLockHolder hold(LocalLock);
  if (!EnvironmentRead) {
    EnvTools::get("ZORVAT_FREG_DIR", EnvironmentRoot);
    EnvironmentRead = true;
  }
  return EnvironmentRoot.empty() ? RootDir : EnvironmentRoot;
}

std::string FileRegistry::normalise(const std::string& key) {
  return ZorvatFilelib::PathTools::getValid(key, ZorvatFilelib::PathTools::kClean |
                                                     ZorvatFilelib::PathTools::kContract |
                                                     ZorvatFilelib::PathTools::kExpand);
}

bool FileRegistry::isUsableKey(const std::string& normalised) {
  if (normalised.empty()) return false;
  for (const std::string& part : StringSplitter::toList(normalised, '/', 0)) {
    // What normalisation leaves of "." and ".." would name the root or leave the tree.
    if (part == "." || part == "..") return false;
    // A key directory named like a type would be the value file of its parent key.
    if (namesValueFile(part)) return false;
  }
  return true;
}

int FileRegistry::setRaw(const std::string& key, int type, const std::string& text, bool lock) {
  return setRawNormalised(normalise(key), type, text, lock);
}

int FileRegistry::setRawNormalised(const std::string& normalised, int type, const std::string& text,
                                   bool lock) {
  if (static_cast<unsigned int>(type) >= kTypeCount) return 1;
  if (!isUsableKey(normalised)) return 2;
  const std::string dir = getRootDir() + "/" + normalised;

  // Another process may be making the same directories: a failed creation is tried again
  // twice, and after the third the write itself tells whether the directory is there.
  const unsigned long long pauses[] = {5, 10, 15};
  for (const unsigned long long pause : pauses) {
    try {
      ZorvatFilelib::DirTools::ensureParentExists(dir + "/");
      break;
    } catch (const ZorvatFilelib::DirTools::CreateDir_Failed&) {
      core_sleep(pause);
    } catch (const Exception&) {
      return 2;
    }
  }

  KeyLock keyLock(dir);
  if (!keyLock.take(lock)) return 3;
  try {
    ZorvatFilelib::FileTools::stringToFile(text + "\n", dir + "/" + kTypeNames[type], 2);
  } catch (const Exception&) {
    return 4;
  }
  return 0;
}

int FileRegistry::getRaw(const std::string& key, int type, std::string& text, bool lock) {
  return getRawNormalised(normalise(key), type, text, lock);
}

int FileRegistry::getRawNormalised(const std::string& normalised, int type, std::string& text,
                                   bool lock) {
  if (static_cast<unsigned int>(type) >= kTypeCount) return 1;
  if (!isUsableKey(normalised)) return 2;
  const std::string dir = getRootDir() + "/" + normalised;
  const std::string file = dir + "/" + kTypeNames[type];
  // Nothing is locked or created before these tests, so asking for a missing key leaves no
  // lock file behind.
  if (!ZorvatFilelib::DirTools::isDir(dir)) return 5;
  if (!ZorvatFilelib::FileTools::isFile(file)) return 6;

  KeyLock keyLock(dir);
  if (!keyLock.take(lock)) return 3;
  std::string content;
  try {
    content = ZorvatFilelib::FileTools::fileToString(file);
  } catch (const Exception&) {
    return 4;
  }
  keyLock.release();
  if (!content.empty() && content.back() == '\n') content.pop_back();
  text = std::move(content);
  return 0;
}

int FileRegistry::set(const std::string& key, const std::string& value) {
  return setRaw(key, TypeString, StringTools::escape(value, kStringChars, kStringCodes, '\\'),
                true);
}

int FileRegistry::set(const std::string& key, const std::list<std::string>& values) {
  std::string text;
  for (const std::string& value : values) {
    text += StringTools::escape(value, kListChars, kListCodes, '\\');
    text += ';';
  }
  return setRaw(key, TypeList, text, true);
}

int FileRegistry::get(const std::string& key, std::string& value) {
  std::string text;
  const int code = getRaw(key, TypeString, text, true);
  if (code != 0) return code;
  value = StringTools::unescape(text, kStringCodes, kStringChars, '\\');
  return 0;
}

int FileRegistry::get(const std::string& key, std::list<std::string>& values) {
  std::string text;
  const int code = getRaw(key, TypeList, text, true);
  if (code != 0) return code;
  values = StringSplitter::toList(text, ';', 0);
  for (std::string& value : values) {
    value = StringTools::unescape(value, kListCodes, kListChars, '\\');
  }
  return 0;
}

template <class T>
int FileRegistry::getNumber(const std::string& key, int type, T& value, bool lock) {
  std::string text;
  const int code = getRaw(key, type, text, lock);
  if (code == 0) value = static_cast<T>(fromText(text, static_cast<T*>(nullptr)));
  return code;
}

int FileRegistry::get(const std::string& key, int& value, bool lock) {
  return getNumber(key, TypeInt32, value, lock);
}
int FileRegistry::get(const std::string& key, unsigned int& value, bool lock) {
  return getNumber(key, TypeUInt32, value, lock);
}
int FileRegistry::get(const std::string& key, long long& value, bool lock) {
  return getNumber(key, TypeInt64, value, lock);
}
int FileRegistry::get(const std::string& key, unsigned long long& value, bool lock) {
  return getNumber(key, TypeUInt64, value, lock);
}
int FileRegistry::get(const std::string& key, double& value, bool lock) {
  return getNumber(key, TypeDouble, value, lock);
}

template <class T>
int FileRegistry::modifyNumber(const std::string& key, int type, T delta) {
  const std::string normalised = normalise(key);
  if (!isUsableKey(normalised)) return 2;
  // One hold of the lock around the read and the write, so that no concurrent change is lost.
  KeyLock keyLock(getRootDir() + "/" + normalised);
  if (!keyLock.take(true)) return 3;
  std::string text;
  int code = getRawNormalised(normalised, type, text, false);
  if (code != 0 && code != 5) return code;
  const T current = code == 0 ? static_cast<T>(fromText(text, static_cast<T*>(nullptr))) : T();
  return setRawNormalised(normalised, type, StringTools::toString(addWrapping(current, delta)),
                          false);
}

int FileRegistry::modify(const std::string& key, int delta) {
  return modifyNumber(key, TypeInt32, delta);
}
int FileRegistry::modify(const std::string& key, unsigned int delta) {
  return modifyNumber(key, TypeUInt32, delta);
}
int FileRegistry::modify(const std::string& key, long long delta) {
  return modifyNumber(key, TypeInt64, delta);
}
int FileRegistry::modify(const std::string& key, unsigned long long delta) {
  return modifyNumber(key, TypeUInt64, delta);
}
int FileRegistry::modify(const std::string& key, double delta) {
  return modifyNumber(key, TypeDouble, delta);
}

int FileRegistry::getSubKeys(const std::string& key, std::set<std::string>& names) {
  const std::string normalised = normalise(key);
  if (!isUsableKey(normalised)) return 2;
  try {
    names = ZorvatFilelib::DirTools::getSubDirs(getRootDir() + "/" + normalised, "*");
  } catch (const Exception&) {
    return 4;
  }
  return 0;
}

int FileRegistry::removeKey(const std::string& key) {
  const std::string normalised = normalise(key);
  if (!isUsableKey(normalised)) return 2;
  const std::string dir = getRootDir() + "/" + normalised;
  int code = removeDirContents(dir);
  if (code != 0) return code;
  code = removeDir(dir);
  if (code != 0) return code;
  if (ZorvatFilelib::DirTools::isDir(dir)) core_sleep(10);
  return 0;
}

int FileRegistry::removeDirContents(const std::string& path) {
  if (!ZorvatFilelib::DirTools::isDir(path)) return 0;
  std::set<std::string> subs;
  try {
    subs = ZorvatFilelib::DirTools::getSubDirs(path, "*");
  } catch (const Exception&) {
    return 4;
  }
  for (const std::string& name : subs) {
    const std::string sub = path + "/" + name;
    // A link to a folder elsewhere is no key of this tree: what it leads to is left alone,
    // and the link itself goes with the files of its parent.
    if (ZorvatFilelib::FileTools::isLink(sub)) continue;
    int code = removeDirContents(sub);
    if (code == 0) code = removeDir(sub);
    if (code != 0) return code;
  }
  return 0;
}

int FileRegistry::removeDir(const std::string& path) {
  KeyLock keyLock(path + "/");
  if (!keyLock.take(true)) return 3;
  try {
    ZorvatFilelib::DirTools::remove(
        path, ZorvatFilelib::DirTools::kForce | ZorvatFilelib::DirTools::kClearContents);
  } catch (const Exception&) {
    return 4;
  }
  return 0;
}

}  // namespace ZorvatCorelib
