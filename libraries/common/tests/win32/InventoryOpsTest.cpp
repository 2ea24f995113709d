// The Windows inventory: the system's version and product name from registry values put in
// through the seam, and the facts the system itself gives.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/InventoryOps.h"
#include "common/win32/InventorySeam.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::InventoryOps;
using Zorvat::InventorySeam;

// The only key the fake readers answer for; a read under any other key fails as if the value were
// missing.
const char kKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Registry values of the test, by value name; a name not in the tables cannot be read.
class InventoryWindows : public ::testing::Test {
 protected:
  // The tables are static and outlive each test, so they are emptied here; the real readers are
  // saved so TearDown can put them back.
  void SetUp() override {
    strings_.clear();
    numbers_.clear();
    savedString_ = InventorySeam::readString;
    savedNumber_ = InventorySeam::readNumber;
    // A lambda without captures so that it converts to the seam's function pointer; it reaches the
    // tables through static members, and leaves value untouched when it fails.
    InventorySeam::readString = [](const std::string& key, const std::string& name,
                                   std::string& value) {
      const auto found = strings_.find(name);
      if (key != kKey || found == strings_.end()) return false;
      value = found->second;
      return true;
    };
    InventorySeam::readNumber = [](const std::string& key, const std::string& name, long& value) {
      const auto found = numbers_.find(name);
      if (key != kKey || found == numbers_.end()) return false;
      value = found->second;
      return true;
    };
  }
  void TearDown() override {
    InventorySeam::readString = savedString_;
    InventorySeam::readNumber = savedNumber_;
  }

  // Static because the captureless readers above cannot reach instance members.
  static inline std::map<std::string, std::string> strings_;
  static inline std::map<std::string, long> numbers_;
  bool (*savedString_)(const std::string&, const std::string&, std::string&) = nullptr;
  bool (*savedNumber_)(const std::string&, const std::string&, long&) = nullptr;
};

TEST_F(InventoryWindows, VersionFromNumbersElseFromTextElseFromTheSystem) {
  numbers_ = {{"CurrentMajorVersionNumber", 10}, {"CurrentMinorVersionNumber", 0}};
  strings_ = {{"CurrentVersion", "6.3"}};
  // Both numbers read: 10 and 0 give 10 * 10 + 0 = 100, and the text "6.3" is not used.
  EXPECT_EQ(100, InventoryOps::getOSVersion());

  numbers_.erase("CurrentMinorVersionNumber");
  // The major number alone is not enough, so the text decides: "6.3" gives 63.
  EXPECT_EQ(63, InventoryOps::getOSVersion());
  strings_ = {{"CurrentVersion", "5.1"}};
  EXPECT_EQ(51, InventoryOps::getOSVersion());

  // With no registry value readable, the version comes from the system in the same major * 10 +
  // minor form.
  strings_.clear();
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(::GetVersionExA(&info));
  EXPECT_EQ(static_cast<int>(info.dwMajorVersion * 10 + info.dwMinorVersion),
            InventoryOps::getOSVersion());
}

TEST_F(InventoryWindows, ProductNameLosesTheMakerAndBlanks) {
  // Every "Microsoft" is dropped, the rest is lowercased and blanks become underscores.
  strings_ = {{"ProductName", "Microsoft Windows Server 2008 R2 Microsoft Enterprise"}};
  EXPECT_EQ("windows_server_2008_r2_enterprise", InventoryOps::getOSProductName());
  strings_ = {{"ProductName", "Windows 10 Pro"}};
  EXPECT_EQ("windows_10_pro", InventoryOps::getOSProductName());
  strings_.clear();
  // An unreadable product name gives an empty string.
  EXPECT_EQ("", InventoryOps::getOSProductName());
}

TEST_F(InventoryWindows, StaticInfoNamesProcessorSystemAndHost) {
  strings_ = {{"ProductName", "Windows 10 Pro"}};
  // When this variable is set, its value is the host name.
  ZorvatTest::ScopedEnv named("zorvat_hostname", "alpha");
  std::string domain;
  std::string host;
  std::string arch;
  std::string os;
  InventoryOps::getStaticInfo(domain, host, arch, os);
  EXPECT_EQ("alpha", host);
  EXPECT_EQ("windows_10_pro", os);
  // This test program is built for x86-64 only.
  EXPECT_EQ("amd64", arch);
  EXPECT_FALSE(domain.empty());

  // Without the product name the system's version names it.
  strings_.clear();
  // With the variable unset, the host name comes from the computer name.
  ZorvatTest::ScopedEnv unnamed("zorvat_hostname", std::nullopt);
  InventoryOps::getStaticInfo(domain, host, arch, os);
  // rfind from position 0 tests only the prefix.
  EXPECT_EQ(0u, os.rfind("Windows ", 0)) << os;
  char computer[64];
  DWORD size = sizeof computer;
  ASSERT_TRUE(::GetComputerNameA(computer, &size));
  EXPECT_EQ(std::string(computer, size), host);
}

TEST(InventoryWindowsSystem, UserProcessAndAddresses) {
  char name[257];
  DWORD size = sizeof name;
  ASSERT_TRUE(::GetUserNameA(name, &size));
  EXPECT_EQ(std::string(name), InventoryOps::getUser());
  // A 64-bit program never runs under WOW64.
  EXPECT_FALSE(InventoryOps::is64Bits());

  // The "kept" entry checks that addresses are appended, not replacing what the vector held.
  std::vector<std::string> addresses = {"kept"};
  ASSERT_TRUE(InventoryOps::getIP(addresses));
  ASSERT_GE(addresses.size(), 2u);
  EXPECT_EQ("kept", addresses.front());
  for (std::size_t i = 1; i < addresses.size(); ++i) {
    unsigned a, b, c, d;
    char rest;
    // A count of exactly 4 means %c matched nothing, so no text follows the dotted quad.
    EXPECT_EQ(4, std::sscanf(addresses[i].c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest))
        << addresses[i];
  }
}

}  // namespace
