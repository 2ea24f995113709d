/*
 * Implements TestRegistryKey on the Win32 registry calls. Each method opens or creates its key by
 * path below the hive named as text, works on it and closes the handle again, so no handle is held
 * between calls. The constructors make the key, and the generated one is first cleared of any
 * leftover tree. The destructor deletes the key's tree and then removes the parent when it is left
 * empty. A key that cannot be made is a gtest failure; the other methods report failure as false
 * or as nothing.
 */
#include "testsupport/win32/TestRegistry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace ZorvatTest {

namespace {

constexpr char kTestParent[] = "Software\\ZorvatTest";

// Maps the hive's text to its predefined handle; any other text is a test failure, and the call
// then goes on against HKEY_CURRENT_USER.
HKEY hiveKey(const std::string& hive) {
  if (hive == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (hive != "HKEY_CURRENT_USER") ADD_FAILURE() << "no test keys below " << hive;
  return HKEY_CURRENT_USER;
}

// Removes the key when it has neither sub-keys nor values left.
void removeIfEmpty(HKEY hive, const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD subKeys = 0;
  DWORD values = 0;
  const LONG rc = ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                     &values, nullptr, nullptr, nullptr, nullptr);
  ::RegCloseKey(key);
  // The key stays when the query fails or anything is left in it, such as the key of another test
  // object still alive under the same parent.
  if (rc == ERROR_SUCCESS && subKeys == 0 && values == 0) ::RegDeleteKeyA(hive, path.c_str());
}

}  // namespace

TestRegistryKey::TestRegistryKey(const std::string& hive) : hive_(hive), parent_(kTestParent) {
  // Shared by every object of the process, so the n-th generated key gets the suffix n: in process
  // 812 the third one is "Software\ZorvatTest\812-3".
  static std::atomic<int> counter{0};
  path_ =
      parent_ + "\\" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter);
  // Left over by a killed run of a process with the same id: start empty.
  ::RegDeleteTreeA(hiveKey(hive_), path_.c_str());
  HKEY key = nullptr;
  if (::RegCreateKeyExA(hiveKey(hive_), path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    // The object is still built with path_ set, so its destructor still runs the clean-up.
    ADD_FAILURE() << "cannot make the test key " << hive_ << "\\" << path_;
    return;
  }
  ::RegCloseKey(key);
}

TestRegistryKey::TestRegistryKey(const std::string& hive, const std::string& path)
    : hive_(hive), path_(path) {
  // A path without '\' leaves parent_ empty, so the destructor removes no parent;
  // "Software\Vendor\Tool" gives the parent "Software\Vendor".
  const std::size_t cut = path_.rfind('\\');
  if (cut != std::string::npos) parent_ = path_.substr(0, cut);
  HKEY key = nullptr;
  if (::RegCreateKeyExA(hiveKey(hive_), path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot make the test key " << hive_ << "\\" << path_;
    return;
  }
  ::RegCloseKey(key);
}

TestRegistryKey::~TestRegistryKey() {
  const HKEY hive = hiveKey(hive_);
  ::RegDeleteTreeA(hive, path_.c_str());
  ::RegDeleteKeyA(hive, path_.c_str());
  if (!parent_.empty()) removeIfEmpty(hive, parent_);
}

std::string TestRegistryKey::pathOf(const std::string& subKey) const {
  return subKey.empty() ? path_ : path_ + "\\" + subKey;
}

bool TestRegistryKey::setRaw(const std::string& subKey, const std::string& name, std::uint32_t type,
                             const std::string& bytes) const {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(hiveKey(hive_), pathOf(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The byte count is the string's size, so a trailing or embedded NUL is stored only when bytes
  // holds it.
  const LONG rc =
      ::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
  ::RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool TestRegistryKey::setString(const std::string& subKey, const std::string& name,
                                const std::string& text) const {
  // REG_SZ data is stored with its terminating NUL: "abc" is written as 4 bytes.
  return setRaw(subKey, name, REG_SZ, text + std::string(1, '\0'));
}

bool TestRegistryKey::setDWord(const std::string& subKey, const std::string& name,
                               std::uint32_t value) const {
  // The four bytes of value as they lie in memory, which is how REG_DWORD data is read back.
  return setRaw(subKey, name, REG_DWORD,
                std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

bool TestRegistryKey::setEntries(const std::string& lines) const {
  // Cleared first, so entries of an earlier call do not survive; a line that fails returns false
  // with the lines before it already written.
  clear();
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    // The '=' is looked for only after the colon, so "Host:string=a=b" gives the name "Host", the
    // type "string" and the value "a=b". A line without a colon, or without '=' after it, is
    // refused.
    const std::size_t equals = colon == std::string::npos ? colon : line.find('=', colon);
    if (equals == std::string::npos) return false;
    const std::string name = line.substr(0, colon);
    const std::string value = line.substr(equals + 1);
    // Only the type text "long" makes a DWORD, parsed as decimal by strtol: "Retries:long=12"
    // stores 12, and a value with no leading digits stores 0. Any other type text stores the value
    // as REG_SZ.
    const bool written =
        line.compare(colon + 1, equals - colon - 1, "long") == 0
            ? setDWord("", name,
                       static_cast<std::uint32_t>(std::strtol(value.c_str(), nullptr, 10)))
            : setString("", name, value);
    if (!written) return false;
  }
  return true;
}

std::optional<std::string> TestRegistryKey::read(const std::string& subKey, const std::string& name,
                                                 std::uint32_t* type) const {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(hiveKey(hive_), pathOf(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD size = 0;
  DWORD kind = 0;
  LONG rc = ::RegQueryValueExA(key, name.c_str(), nullptr, &kind, nullptr, &size);
  // One byte more than announced, so data() is valid even for a value of zero bytes; when the
  // first query fails, for example for a missing value, the second is skipped.
  std::vector<char> bytes(size + 1);
  if (rc == ERROR_SUCCESS) {
    // size becomes the number of bytes actually written, and only those are returned. A value that
    // grew between the two queries makes this call fail, which returns nothing.
    rc = ::RegQueryValueExA(key, name.c_str(), nullptr, &kind,
                            reinterpret_cast<BYTE*>(bytes.data()), &size);
  }
  ::RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  if (type != nullptr) *type = kind;
  return std::string(bytes.data(), size);
}

bool TestRegistryKey::exists(const std::string& subKey) const {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(hiveKey(hive_), pathOf(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

void TestRegistryKey::clear() const {
  HKEY key = nullptr;
  // The handle needs KEY_ALL_ACCESS because the tree is deleted through it; a missing key leaves
  // nothing to clear.
  if (::RegOpenKeyExA(hiveKey(hive_), path_.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  // With no sub-key named, the tree below the key and every value of the key go.
  ::RegDeleteTreeA(key, nullptr);
  ::RegCloseKey(key);
}

}  // namespace ZorvatTest
