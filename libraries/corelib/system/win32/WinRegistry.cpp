/*
 * Implements the registry operations with one pass per call: a read or write resolves the key
 * path, opens or creates the key through a handle holder, reads or writes one value, and closes
 * the key before returning or throwing. Reads grow a buffer until the size the registry reports
 * fits, check the stored type against the expected one, and strip trailing NULs from texts. Writes
 * create any missing keys on the way. Each registry result code is turned into one of the nested
 * error classes, and list values pass through splitList and joinList. The only shared state is the
 * hive table, built on first use; resolveKeyPath and getProductKey read the environment variable
 * and test for its key on every call.
 */
#include "corelib/system/win32/WinRegistry.h"

#include <windows.h>

#include <map>
#include <new>
#include <utility>
#include <vector>

#include "corelib/base/EnvTools.h"
#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#include "corelib/system/SystemTools.h"

namespace ZorvatCorelib {

namespace {

// The source name the locations of the errors carry.
constexpr char kSource[] = "WinRegistry";
// Turns a line number into the location each thrown error carries, tagged with this unit's source
// name.
std::string here(unsigned int line) { return Logger::formatSource(kSource, line); }

// The first size a value is read with; a larger value is read again at the size the registry
// reports.
constexpr DWORD kFirstReadSize = 256;

// resolveKeyPath always tests the named product key in this hive, whichever hive the caller reads
// or writes.
constexpr char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
// Only a key path that starts with one of these two prefixes, written with backslashes, goes on
// into resolveKeyPath's rewriting; any other path is returned exactly as given.
constexpr char kProductPrefix[] = "SOFTWARE\\Zorvat";
constexpr char kProductPrefix64[] = "SOFTWARE\\Wow6432Node\\Zorvat";

// The hive names, exactly as they must be written. A function-local constant is made once,
// safely for threads, by the first call that needs it.
const std::map<std::string, HKEY>& hives() {
  // Lookups use std::string's case-sensitive order, so "hkey_local_machine" or a short form such
  // as "HKLM" is not found.
  static const std::map<std::string, HKEY> kHives = {
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {kLocalMachine, HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
  };
  return kHives;
}

// On a miss, key is left as it was and false is returned; each caller turns that into a
// BadArguments error.
bool findHive(const std::string& name, HKEY& key) {
  const auto found = hives().find(name);
  if (found == hives().end()) return false;
  key = found->second;
  return true;
}

// Adds the flag that selects the 64-bit registry view; with view64 false the access mask is passed
// on unchanged.
REGSAM withView(REGSAM access, bool view64) { return view64 ? access | KEY_WOW64_64KEY : access; }

// Whether the system is 64-bit, as the system details tell.
bool systemIs64Bit() {
  // The system details report the bit count as text; any value other than 64 counts as not 64-bit.
  return StringTools::toUInt32(SystemTools::obtain(SystemTools::OsBits)) == 64;
}

std::string defaultProductKey(bool system64) {
  // The Wow6432Node segment goes after "SOFTWARE\" only on a 64-bit system; resolveKeyPath and
  // getProductKey both fall back to this path.
  return std::string("SOFTWARE\\") + (system64 ? "Wow6432Node\\" : "") + "Zorvat\\Resources";
}

// Whether path is base itself or lies below it.
bool liesBelow(const std::string& path, const std::string& base) {
  // The second test keeps sibling keys out: with base "A\B", the path "A\BC" fails because the
  // character after the prefix is 'C', while "A\B" and "A\B\C" pass.
  return StringTools::subCompare(path, 0, base) == 0 &&
         (path.size() == base.size() || path[base.size()] == '\\');
}

// An open key, closed when the holder goes, on every path out of an operation.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() { close(); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // Moving takes the handle and leaves the source empty, so only one holder ever closes it; this
  // lets the open functions return the holder by value.
  OpenKey(OpenKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

  // Gives the registry API the slot to fill; call it only while the holder is empty, because a
  // handle already held would be overwritten without being closed.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }
  // The handle is reset after closing, so the explicit close in queryValue and writeValue followed
  // by the one in the destructor closes only once.
  void close() {
    if (key_ != nullptr) ::RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

std::string displayKey(const std::string& hive, const std::string& key) {
  return hive + "\\" + key;
}

// Opens an existing key for reading after resolving its path and never creates one. Each failure
// code maps to one Get_ error whose values carry the resolved path, not the given one. On success,
// the open holder moves out to the caller.
OpenKey openKeyForRead(const std::string& hive, const std::string& key, REGSAM access,
                       bool view64) {
  HKEY root = nullptr;
  if (!findHive(hive, root)) {
    throw WinRegistry::Get_BadArguments(here(__LINE__), ParamStream() << hive);
  }
  // Resolved here as in openKeyForWrite, so a read and a write given the same path reach the same
  // key.
  const std::string path = WinRegistry::resolveKeyPath(key);
  OpenKey opened;
  const LONG rc = ::RegOpenKeyExA(root, path.c_str(), 0, withView(access, view64), opened.out());
  switch (rc) {
    case ERROR_SUCCESS:
      return opened;
    case ERROR_ACCESS_DENIED:
      throw WinRegistry::Get_AccessDenied(here(__LINE__), ParamStream() << hive << path);
    case ERROR_FILE_NOT_FOUND:
    // Both codes count as a missing key.
    case ERROR_NOT_FOUND:
      throw WinRegistry::Get_NotFound(here(__LINE__), ParamStream() << hive << path);
    case ERROR_OUTOFMEMORY:
      throw WinRegistry::Get_OutOfMemory();
    default:
      throw WinRegistry::Get_UnknownError(here(__LINE__), ParamStream() << hive << path);
  }
}

// Opens the key for writing and creates it, along with any missing keys above it, as a
// non-volatile key that survives a restart. There is no not-found case here; every failure maps to
// a Set_ error.
OpenKey openKeyForWrite(const std::string& hive, const std::string& key, bool view64) {
  HKEY root = nullptr;
  if (!findHive(hive, root)) {
    throw WinRegistry::Set_BadArguments(here(__LINE__), ParamStream() << hive);
  }
  const std::string path = WinRegistry::resolveKeyPath(key);
  OpenKey opened;
  // An empty class string in writable storage, because the API takes a non-const pointer for it.
  char noClass[] = "";
  const LONG rc = ::RegCreateKeyExA(root, path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                                    withView(KEY_WRITE, view64), nullptr, opened.out(), nullptr);
  switch (rc) {
    case ERROR_SUCCESS:
      return opened;
    case ERROR_ACCESS_DENIED:
      throw WinRegistry::Set_AccessDenied(here(__LINE__), ParamStream() << hive << path);
    case ERROR_OUTOFMEMORY:
      throw WinRegistry::Set_OutOfMemory();
    default:
      throw WinRegistry::Set_UnknownError(here(__LINE__), ParamStream() << hive << path);
  }
}

// Reads the value into a buffer grown to the size the registry reports; closes the key.
// Once the key is open, every failure to read is reported as a missing value.
std::vector<BYTE> queryValue(OpenKey& key, const std::string& display, const std::string& valueName,
                             DWORD& type) {
  // Example: a 600-byte value fails with ERROR_MORE_DATA at 256 bytes and read comes back as 600.
  // The second pass, with a 600-byte buffer, succeeds, and the buffer is then cut to the bytes
  // actually written.
  DWORD size = kFirstReadSize;
  for (;;) {
    std::vector<BYTE> buffer;
    try {
      // The registry may report a large size, so an allocation failure becomes Get_OutOfMemory,
      // with the key closed before the throw.
      buffer.resize(size);
    } catch (const std::bad_alloc&) {
      key.close();
      throw WinRegistry::Get_OutOfMemory();
    }
    // read is in and out: the buffer size on the way in, and on the way out the bytes written or
    // the size needed.
    DWORD read = size;
    const LONG rc =
        ::RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, buffer.data(), &read);
    // The loop ends only on a result other than ERROR_MORE_DATA, so a value that grows between
    // calls is simply read again at the new size.
    if (rc == ERROR_MORE_DATA) {
      size = read;
      continue;
    }
    // Closed before any error is thrown, whatever the result.
    key.close();
    if (rc != ERROR_SUCCESS) {
      throw WinRegistry::Get_NotFound(here(__LINE__), ParamStream() << display << valueName);
    }
    buffer.resize(read);
    return buffer;
  }
}

// The stored type is checked before any conversion. For example, a REG_DWORD asked for as text
// throws Get_WrongType with both type numbers instead of returning its raw bytes.
std::string readValue(OpenKey& key, const std::string& display, const std::string& valueName,
                      std::uint32_t expectedType) {
  DWORD type = REG_NONE;
  const std::vector<BYTE> bytes = queryValue(key, display, valueName, type);
  if (type != expectedType) {
    throw WinRegistry::Get_WrongType(here(__LINE__), ParamStream() << display << valueName
                                                                   << static_cast<int>(expectedType)
                                                                   << static_cast<int>(type));
  }
  std::size_t length = bytes.size();
  // A text is stored with or without its terminating NUL; both read the same.
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    while (length > 0 && bytes[length - 1] == 0) --length;
  }
  // Bytes are copied as they are, NULs inside included; for REG_MULTI_SZ the trailing NULs stay,
  // so splitList can find the end of the list.
  return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

// Writes one value through a key that is already open and closes the key before mapping the result
// code to a Set_ error.
void writeValue(OpenKey& key, const std::string& display, const std::string& valueName,
                std::uint32_t type, const void* data, std::uint32_t size) {
  const LONG rc =
      ::RegSetValueExA(key.get(), valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  key.close();
  switch (rc) {
    case ERROR_SUCCESS:
      return;
    case ERROR_ACCESS_DENIED:
      throw WinRegistry::Set_AccessDenied(here(__LINE__), ParamStream() << display << valueName);
    case ERROR_OUTOFMEMORY:
      throw WinRegistry::Set_OutOfMemory();
    default:
      throw WinRegistry::Set_UnknownError(here(__LINE__), ParamStream() << display << valueName);
  }
}

}  // namespace

// ------------------------------------------------------------------------------ the errors

WinRegistry::Get_BadArguments::Get_BadArguments(const std::string& location, ParamStream values)
    : Exception("@winregistry.get.bad-arguments{Invalid argument \"%\"};", location,
                std::move(values)) {
  // Each error passes a message template whose '%' marks match, one for one, the values its
  // callers stream, and sets name_ to its class name.
  name_ = "Get_BadArguments";
}
WinRegistry::Get_BadArguments::~Get_BadArguments() = default;

WinRegistry::Get_AccessDenied::Get_AccessDenied(const std::string& location, ParamStream values)
    : Exception("@winregistry.get.access-denied{Access denied when trying to get \"%\"->\"%\"};",
                location, std::move(values)) {
  name_ = "Get_AccessDenied";
}
WinRegistry::Get_AccessDenied::~Get_AccessDenied() = default;

WinRegistry::Get_NotFound::Get_NotFound(const std::string& location, ParamStream values)
    : Exception("@winregistry.get.not-found{Could not find registry key \"%\"->\"%\"};", location,
                std::move(values)) {
  name_ = "Get_NotFound";
}
WinRegistry::Get_NotFound::~Get_NotFound() = default;

WinRegistry::Get_UnknownError::Get_UnknownError(const std::string& location, ParamStream values)
    : Exception("@winregistry.get.unknown-error{Unknown error when trying to get \"%\"->\"%\"};",
                location, std::move(values)) {
  name_ = "Get_UnknownError";
}
WinRegistry::Get_UnknownError::~Get_UnknownError() = default;

WinRegistry::Get_WrongType::Get_WrongType(const std::string& location, ParamStream values)
    : Exception(
          "@winregistry.get.wrong-type{Cannot get \"%\"->\"%\" of type % because the actual type "
          "is %};",
          location, std::move(values)) {
  name_ = "Get_WrongType";
}
WinRegistry::Get_WrongType::~Get_WrongType() = default;

// Takes no location or values; both out-of-memory errors share one message and differ only in
// name_.
WinRegistry::Get_OutOfMemory::Get_OutOfMemory() : Exception("@out-of-memory{Out of memory};") {
  name_ = "Get_OutOfMemory";
}
WinRegistry::Get_OutOfMemory::~Get_OutOfMemory() = default;

WinRegistry::Set_BadArguments::Set_BadArguments(const std::string& location, ParamStream values)
    : Exception("@winregistry.set.bad-arguments{Invalid argument \"%\"};", location,
                std::move(values)) {
  name_ = "Set_BadArguments";
}
WinRegistry::Set_BadArguments::~Set_BadArguments() = default;

WinRegistry::Set_AccessDenied::Set_AccessDenied(const std::string& location, ParamStream values)
    : Exception("@winregistry.set.access-denied{Access denied when trying to set \"%\"->\"%\"};",
                location, std::move(values)) {
  name_ = "Set_AccessDenied";
}
WinRegistry::Set_AccessDenied::~Set_AccessDenied() = default;

WinRegistry::Set_UnknownError::Set_UnknownError(const std::string& location, ParamStream values)
    : Exception("@winregistry.set.unknown-error{Unknown error when trying to set \"%\"->\"%\"};",
                location, std::move(values)) {
  name_ = "Set_UnknownError";
}
WinRegistry::Set_UnknownError::~Set_UnknownError() = default;

WinRegistry::Set_OutOfMemory::Set_OutOfMemory() : Exception("@out-of-memory{Out of memory};") {
  name_ = "Set_OutOfMemory";
}
WinRegistry::Set_OutOfMemory::~Set_OutOfMemory() = default;

// ---------------------------------------------------------------------------- the reads

std::string WinRegistry::getRaw(const std::string& hive, const std::string& key,
                                const std::string& valueName, std::uint32_t expectedType,
                                bool view64) {
  // readValue already closes the key, so the holder's destructor then has nothing left to close.
  OpenKey opened = openKeyForRead(hive, key, KEY_READ, view64);
  return readValue(opened, displayKey(hive, key), valueName, expectedType);
}

std::string WinRegistry::getString(const std::string& hive, const std::string& key,
                                   const std::string& valueName, bool view64) {
  // Only REG_SZ is accepted; a REG_EXPAND_SZ value throws Get_WrongType and has to be read with
  // getRaw and kExpandedText.
  return getRaw(hive, key, valueName, kText, view64);
}

std::uint64_t WinRegistry::getDWord(const std::string& hive, const std::string& key,
                                    const std::string& valueName, bool view64) {
  // Example: stored bytes 01 02 00 00 give 0x201, and any bytes after the fourth are ignored. The
  // result never exceeds 32 bits, even though the return type is 64-bit.
  const std::string bytes = getRaw(hive, key, valueName, kNumber, view64);
  std::uint32_t value = 0;
  // The first four bytes in the machine's order; a shorter value fills the low bytes.
  for (std::size_t i = 0; i < bytes.size() && i < sizeof value; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

std::list<std::string> WinRegistry::getList(const std::string& hive, const std::string& key,
                                            const std::string& valueName, bool view64) {
  // The raw bytes keep their trailing NULs here, so splitList sees the double NUL that ends the
  // list.
  return splitList(getRaw(hive, key, valueName, kTextList, view64));
}

// --------------------------------------------------------------------------- the writes

void WinRegistry::setRaw(const std::string& hive, const std::string& key,
                         const std::string& valueName, std::uint32_t type, const void* data,
                         std::uint32_t size, bool view64) {
  // Path resolution happens inside openKeyForWrite, just as it does for reads.
  OpenKey opened = openKeyForWrite(hive, key, view64);
  writeValue(opened, displayKey(hive, key), valueName, type, data, size);
}

void WinRegistry::setString(const std::string& hive, const std::string& key,
                            const std::string& valueName, const std::string& text, bool view64) {
  // Because readValue strips trailing NULs, getString after setString returns the same text unless
  // that text itself ended in NUL characters.
  setRaw(hive, key, valueName, kText, text.data(), static_cast<std::uint32_t>(text.size()), view64);
}

void WinRegistry::setList(const std::string& hive, const std::string& key,
                          const std::string& valueName, const std::list<std::string>& list,
                          bool view64) {
  // Example: (a, b) becomes "a\0b\0\0", five bytes.
  const std::string bytes = joinList(list);
  setRaw(hive, key, valueName, kTextList, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
         view64);
}

// ------------------------------------------------------------------ keys and their paths

bool WinRegistry::keyExists(const std::string& hive, const std::string& key, bool view64) {
  // The key is opened only to test it, and the holder closes it on return. Any failure to open,
  // not only a missing key, answers false. An unknown hive still throws Set_BadArguments.
  HKEY root = nullptr;
  if (!findHive(hive, root)) throw Set_BadArguments(here(__LINE__), ParamStream() << hive);
  OpenKey opened;
  // The path is used as given, without resolveKeyPath, so resolveKeyPath can call this test
  // without looping back into itself.
  return ::RegOpenKeyExA(root, key.c_str(), 0, withView(KEY_ENUMERATE_SUB_KEYS, view64),
                         opened.out()) == ERROR_SUCCESS;
}

std::string WinRegistry::getProductKey(const std::string& hive) {
  // The view follows the system's bit count here, not a caller's choice.
  const bool system64 = systemIs64Bit();
  std::string named;
  // The named key is tested in the hive passed in, while resolveKeyPath tests it in the local
  // machine hive.
  if (EnvTools::get("ZORVAT_ENV", named) && keyExists(hive, named, system64)) return named;
  return defaultProductKey(system64);
}

std::string WinRegistry::resolveKeyPath(const std::string& key) {
  if (StringTools::subCompare(key, 0, kProductPrefix) != 0 &&
      StringTools::subCompare(key, 0, kProductPrefix64) != 0) {
    return key;
  }
  std::string path = key;
  StringTools::substitute(path, '/', '\\');
  const bool system64 = systemIs64Bit();
  const std::string product = defaultProductKey(system64);
  // A path that starts with a prefix but does not lie below the current system's product key
  // leaves with only its slashes rewritten. On a 64-bit system this includes paths below the
  // non-Wow6432Node base.
  if (!liesBelow(path, product)) return path;
  // A ZORVAT_ENV that names no key is passed over, as the product key passes it over: reads
  // and writes must not go apart, nor writes make the key of a mistyped variable.
  std::string named;
  if (!EnvTools::get("ZORVAT_ENV", named) || !keyExists(kLocalMachine, named, system64)) {
    return path;
  }
  // Example: with the variable naming "SOFTWARE\Env" and product key B, "B\Sub\Key" becomes
  // "SOFTWARE\Env\Sub\Key", and B alone becomes "SOFTWARE\Env".
  return named + path.substr(product.size());
}

// ------------------------------------------------------------------------- list values

std::list<std::string> WinRegistry::splitList(const std::string& bytes) {
  // Walks the bytes once, gathering characters into piece until a NUL closes it.
  std::list<std::string> list;
  std::string piece;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') {
      piece += bytes[i];
      continue;
    }
    // A NUL right after a NUL ends the list, and everything after it is ignored: "a\0\0b" gives
    // (a). A NUL at index 0 has nothing before it, so it pushes one empty element.
    if (i > 0 && bytes[i - 1] == '\0') return list;
    list.push_back(std::move(piece));
    piece.clear();
  }
  // Bytes that end without a NUL still yield their last element, unless it is empty.
  if (!piece.empty()) list.push_back(std::move(piece));
  return list;
}

std::string WinRegistry::joinList(const std::list<std::string>& list) {
  std::string bytes;
  for (const std::string& element : list) {
    bytes += element;
    bytes += '\0';
  }
  // This NUL, following the last element's own NUL, makes the double NUL that splitList stops at.
  bytes += '\0';
  return bytes;
}

}  // namespace ZorvatCorelib
