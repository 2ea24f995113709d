#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZorvatTest {

// A registry key of one test's own, for tests of the Windows registry code: a fresh key below
// the hive's "Software\ZorvatTest" (named after the process and a counter, so that test
// processes running side by side never share one), removed with everything below it when the
// object goes, and its parent with it when nothing else is left there. The fixture steps write
// and read the registry directly, never through the code under test.
//
// hive is "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE". Paths of sub-keys are relative to the
// test key ("" is the key itself), components separated by '\'.
class TestRegistryKey {
 public:
  explicit TestRegistryKey(const std::string& hive = "HKEY_CURRENT_USER");
  // A key at a path of the caller's choice below the hive, made when missing and removed with
  // its tree afterwards; for keys whose place is fixed, such as those of the product.
  TestRegistryKey(const std::string& hive, const std::string& path);
  ~TestRegistryKey();
  TestRegistryKey(const TestRegistryKey&) = delete;
  TestRegistryKey& operator=(const TestRegistryKey&) = delete;

  const std::string& hive() const { return hive_; }
  // The key's path below the hive, e.g. "Software\ZorvatTest\4711-3".
  const std::string& path() const { return path_; }
  // path() + "\" + subKey, or path() for an empty subKey.
  std::string pathOf(const std::string& subKey) const;

  // Writes a value of any type (REG_SZ 1, REG_EXPAND_SZ 2, REG_DWORD 4, REG_MULTI_SZ 7 ...)
  // with exactly these bytes, making the sub-key when missing. False when it cannot.
  bool setRaw(const std::string& subKey, const std::string& name, std::uint32_t type,
              const std::string& bytes) const;
  bool setString(const std::string& subKey, const std::string& name, const std::string& text) const;
  bool setDWord(const std::string& subKey, const std::string& name, std::uint32_t value) const;
  // Makes the key hold exactly the entries of settings-store lines "name:type=value" (empty
  // lines passed over): a number for the type "long", else a text. False when a line has no
  // such form or a value cannot be written.
  bool setEntries(const std::string& lines) const;
  // The value's bytes, and its type when type is given; nothing when it cannot be read.
  std::optional<std::string> read(const std::string& subKey, const std::string& name,
                                  std::uint32_t* type = nullptr) const;
  bool exists(const std::string& subKey) const;
  // Removes everything below the key and every value of it; the key itself stays.
  void clear() const;

 private:
  std::string hive_;
  std::string path_;
  // The parent to remove when the key goes and the parent is then empty.
  std::string parent_;
};

}  // namespace ZorvatTest
