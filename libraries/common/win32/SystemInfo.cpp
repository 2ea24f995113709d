// Windows members of the settings store: the registry. Every setting is a value of the product
// key below the root hive, a text (REG_SZ) or a number (REG_DWORD). The product key is the one
// ZORVAT_ENV names when that key exists, else "SOFTWARE\Zorvat\Resources", in the 32-bit view
// below "SOFTWARE\Wow6432Node" for a 32-bit process on a 64-bit system. Every operation opens
// its key and closes it again before it returns; nothing throws.

#include "common/SystemInfo.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <set>
#include <utility>

#include "common/Exception.h"
#include "common/win32/Wow64Probe.h"

namespace Zorvat {

// What the store's messages name: the registry path of the product key last looked up.
std::string ConfigFile;
std::map<std::string, InfoValue> ValueMap;

namespace {

// The first size a text is read with; a longer one is read again at the reported size.
constexpr DWORD kFirstReadSize = 100;

// Bounds of the "${name}" filling, the same as those of the configuration reader: how deep
// references may nest, how many may be filled in one value, and how long the value may grow.
// A reference beyond them stays as written.
constexpr int kMaxReferenceDepth = 32;
constexpr int kMaxSubstitutions = 4096;
constexpr std::size_t kMaxFilledSize = 1 << 20;

const std::map<std::string, HKEY>& rootTable() {
  // Made once, safely for threads, by the first call.
  static const std::map<std::string, HKEY> kRoots = {
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS},
  };
  return kRoots;
}

HKEY rootKey() {
  const auto found = rootTable().find(SystemInfo::getRoot());
  return found == rootTable().end() ? HKEY_LOCAL_MACHINE : found->second;
}

REGSAM withView(REGSAM access, bool view32) { return view32 ? access | KEY_WOW64_32KEY : access; }

// An open key, closed on every way out.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  bool open(const std::string& path, REGSAM access, bool view32) {
    return ::RegOpenKeyExA(rootKey(), path.c_str(), 0, withView(access, view32), &key_) ==
           ERROR_SUCCESS;
  }
  bool create(const std::string& path, bool view32) {
    char noClass[] = "";
    return ::RegCreateKeyExA(rootKey(), path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                             withView(KEY_WRITE, view32), nullptr, &key_, nullptr) == ERROR_SUCCESS;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The text value as stored, without its trailing NULs; the result codes of getSystemInfo.
int32_t readText(const std::string& key, const std::string& name, std::string& text, bool view32) {
  OpenKey opened;
  if (!opened.open(key, KEY_READ, view32)) return SystemInfo::kNoKey;
  std::string buffer;
  DWORD size = kFirstReadSize;
  DWORD type = REG_NONE;
  for (;;) {
    try {
      buffer.assign(size, '\0');
    } catch (const std::bad_alloc&) {
      return SystemInfo::kUnreadable;
    }
    DWORD read = size;
    const LONG rc = ::RegQueryValueExA(opened.get(), name.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(buffer.data()), &read);
    if (rc == ERROR_MORE_DATA && read > size) {
      size = read;
      continue;
    }
    if (rc != ERROR_SUCCESS) return SystemInfo::kNoKey;
    buffer.resize(read);
    break;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) {
    return SystemInfo::kWrongType;
  }
  while (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
  text = std::move(buffer);
  return SystemInfo::kDone;
}

int32_t writeValue(const std::string& key, const std::string& name, DWORD type, const void* data,
                   DWORD size, bool view32) {
  OpenKey opened;
  if (!opened.create(key, view32)) return SystemInfo::kUnreadable;
  return ::RegSetValueExA(opened.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          size) == ERROR_SUCCESS
             ? SystemInfo::kDone
             : SystemInfo::kUnreadable;
}

// What the filling of one value may still spend, and the names whose values are being filled
// (a reference back to one of them is a cycle).
struct FillState {
  int substitutions = kMaxSubstitutions;
  std::set<std::string> open;
};

void fillReferences(std::string& text, int depth, FillState& state);

// The setting's text with its own references filled, or false when it cannot be had.
bool referencedText(const std::string& name, int depth, FillState& state, std::string& text) {
  if (depth >= kMaxReferenceDepth || state.substitutions <= 0 || state.open.count(name) != 0) {
    return false;
  }
  if (readText(SystemInfo::getZorvatLocation(""), name, text, SystemInfo::x64()) !=
      SystemInfo::kDone) {
    return false;
  }
  --state.substitutions;
  state.open.insert(name);
  fillReferences(text, depth + 1, state);
  state.open.erase(name);
  return true;
}

// Replaces each "${name}" by the text of the setting name; a reference that cannot be filled
// (no such setting, a cycle, or the bounds above) stays as written. The search goes on behind
// the inserted text, so an inserted text is never searched twice and no reference is passed
// over. A "${" without a "}" after it ends the filling.
void fillReferences(std::string& text, int depth, FillState& state) {
  std::size_t open = text.find("${");
  while (open != std::string::npos) {
    const std::size_t close = text.find('}', open + 2);
    if (close == std::string::npos) return;
    const std::string name = text.substr(open + 2, close - open - 2);
    std::string inserted;
    std::size_t next = close + 1;
    if (referencedText(name, depth, state, inserted) &&
        text.size() - (close + 1 - open) + inserted.size() <= kMaxFilledSize) {
      text.replace(open, close + 1 - open, inserted);
      next = open + inserted.size();
    }
    open = text.find("${", next);
  }
}

[[noreturn]] void noStoreFile(const char* operation) {
  throw ConfigException(CF_CONF, std::string(operation) + " is not available on Windows");
}

}  // namespace

// The file form of the store has no Windows counterpart: the registry is read per value.
int32_t readInfoData() { noStoreFile("SystemInfo: reading the store file"); }
bool saveInfoData() { noStoreFile("SystemInfo: writing the store file"); }

// ------------------------------------------------------------------ values of any key

int32_t SystemInfo::getSystemInfo(const std::string& key, const std::string& name,
                                  std::string& value, bool flag) {
  std::string text;
  const int32_t result = readText(key, name, text, flag);
  if (result != kDone) return result;
  FillState state;
  // A setting of the product key that refers back to itself is a cycle from the start.
  if (key == getZorvatLocation("")) state.open.insert(name);
  fillReferences(text, 0, state);
  value = std::move(text);
  return kDone;
}

int32_t SystemInfo::getSystemInfo(const std::string& key, const std::string& name, long& value,
                                  bool flag) {
  OpenKey opened;
  if (!opened.open(key, KEY_READ, flag)) return kNoKey;
  // A number is four bytes; anything that does not fit here is not one.
  BYTE buffer[kFirstReadSize] = {};
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  if (::RegQueryValueExA(opened.get(), name.c_str(), nullptr, &type, buffer, &size) !=
      ERROR_SUCCESS) {
    return kNoKey;
  }
  if (type != REG_DWORD || size < sizeof(DWORD)) return kWrongType;
  DWORD number = 0;
  std::memcpy(&number, buffer, sizeof number);
  value = static_cast<long>(number);
  return kDone;
}

int32_t SystemInfo::setSystemInfo(const std::string& key, const std::string& name,
                                  const std::string& value, bool flag) {
  return writeValue(key, name, REG_SZ, value.data(), static_cast<DWORD>(value.size()), flag);
}

int32_t SystemInfo::setSystemInfo(const std::string& key, const std::string& name, long value,
                                  bool flag) {
  const DWORD number = static_cast<DWORD>(value);
  return writeValue(key, name, REG_DWORD, &number, sizeof number, flag);
}

bool SystemInfo::setSystemInfo(const std::string& key, const std::string& name, long type,
                               const void* data, long size, bool flag) {
  if (size < 0 || (data == nullptr && size > 0)) return false;
  return writeValue(key, name, static_cast<DWORD>(type), data, static_cast<DWORD>(size), flag) ==
         kDone;
}

bool SystemInfo::getSubKeys(const std::string& key, std::vector<std::string>& subKeys, bool flag) {
  subKeys.clear();
  OpenKey opened;
  if (!opened.open(key, KEY_ENUMERATE_SUB_KEYS, flag)) return false;
  for (DWORD index = 0;; ++index) {
    // Key names are at most 255 characters.
    char name[512] = {};
    DWORD length = sizeof name;
    const LONG rc =
        ::RegEnumKeyExA(opened.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    if (rc != ERROR_SUCCESS) return false;
    subKeys.emplace_back(name, length);
  }
}

// ------------------------------------------------------------- settings of the product

int32_t SystemInfo::getSystemInfo(const std::string& key, std::string& value) {
  return getSystemInfo(getZorvatLocation(""), key, value, x64());
}

int32_t SystemInfo::getSystemInfo(const std::string& key, long& value) {
  return getSystemInfo(getZorvatLocation(""), key, value, x64());
}

int32_t SystemInfo::setSystemInfo(const std::string& key, const std::string& value) {
  return setSystemInfo(getZorvatLocation(""), key, value, x64());
}

int32_t SystemInfo::setSystemInfo(const std::string& key, long value) {
  return setSystemInfo(getZorvatLocation(""), key, value, x64());
}

// ----------------------------------------------------------------- root and product key

bool SystemInfo::setRoot(const std::string& root) {
  if (rootTable().count(root) == 0) return false;
  Root = root;
  return true;
}

bool SystemInfo::x64() { return Wow64Probe::underWow64(); }

void SystemInfo::createMap() { rootTable(); }

std::string SystemInfo::getZorvatLocation(const std::string& /*key*/) {
  const bool view32 = x64();
  std::string named;
  OpenKey probe;
  std::string location;
  if (getEnv("ZORVAT_ENV", named) && probe.open(named, KEY_ENUMERATE_SUB_KEYS, view32)) {
    location = named;
  } else {
    location = std::string("SOFTWARE\\") + (view32 ? "Wow6432Node\\" : "") + "Zorvat\\Resources";
  }
  ConfigFile = getRoot() + "\\" + location;
  return location;
}

SystemInfo::Location SystemInfo::locate() {
  Location location;
  const bool view32 = x64();
  if (getEnv("ZORVAT_ENV", location.named)) {
    OpenKey named;
    location.namedExists = named.open(location.named, KEY_ENUMERATE_SUB_KEYS, view32);
    location.named = getRoot() + "\\" + location.named;
  }
  OpenKey used;
  location.usedExists = used.open(getZorvatLocation(""), KEY_READ, view32);
  location.usedReadable = location.usedExists;
  location.used = ConfigFile;
  return location;
}

}  // namespace Zorvat
