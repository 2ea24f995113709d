// The system details as the Windows half gathers them: from Wine's own system, except for the
// facts behind WinHost, which a stand-in gives (tests/win32/FakeWinHost.h).

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "corelib/system/SystemHost.h"
#include "corelib/system/SystemTools.h"
#include "corelib/system/win32/WinRegistry.h"
#include "corelib/tests/win32/FakeWinHost.h"
#include "testsupport/TestSupport.h"
#include "testsupport/win32/TestRegistry.h"

namespace {

using ZorvatCorelib::SystemHost;
using ZorvatCorelib::SystemTools;
using ZorvatCorelibTest::FakeWinHost;
using ZorvatTest::ScopedEnv;

// The steps the tests call one by one.
class Steps : public SystemTools {
 public:
  using SystemTools::LayoutLookup;
  using SystemTools::obtainLayoutName;
  using SystemTools::obtainOsByVersionCheck;
};

// Shorthand for SystemTools::obtain.
std::string detail(SystemTools::DetailCode code) { return SystemTools::obtain(code); }

// A text value of the system's registry, read without the code under test; "" when missing.
std::string systemText(const char* key, const char* name) {
  // Zeroed so the buffer holds a terminated string; size is in bytes and counts the terminator, so
  // a value longer than the buffer fails and also gives "".
  char buffer[512] = {};
  DWORD size = sizeof buffer;
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return "";
  }
  return buffer;
}

class WindowsDetails : public testing::Test {
 protected:
  ScopedEnv display_{"DISPLAY", std::nullopt};
  ScopedEnv hostOverride_{"zorvat_hostname", std::nullopt};
  FakeWinHost host_;
};

struct DetailCase {
  SystemTools::DetailCode code;
  const char* text;
};

TEST_F(WindowsDetails, ComputerWithoutDnsDomainKeepsItsBareName) {
  const DetailCase kCases[] = {
      {SystemTools::HostName, "PC"},
      {SystemTools::MachineName, "PC"},
      {SystemTools::Domain, "[nodomain]"},
      {SystemTools::UserDomain, ""},
      {SystemTools::User, "alice"},
      {SystemTools::OsBits, "32"},
      {SystemTools::Platform, "windows-32"},
      {SystemTools::Session, "1"},
      {SystemTools::Display, "PC"},
      {SystemTools::Endian, "little"},
      // The x86-64 build of the tests on an x86-64 system.
      {SystemTools::Architecture, "amd64"},
  };
  for (const DetailCase& c : kCases) {
    // The code is traced by its enum number.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.text, detail(c.code));
  }
  EXPECT_EQ("alice", SystemTools::getCurrentUser(true)) << "no user domain to put in front";
  // Three signed integers in the form "a(b,c)".
  EXPECT_TRUE(
      std::regex_match(detail(SystemTools::KeyboardType), std::regex(R"(-?\d+\(-?\d+,-?\d+\))")))
      << detail(SystemTools::KeyboardType);
  EXPECT_FALSE(detail(SystemTools::OsLanguage).empty());
  EXPECT_FALSE(detail(SystemTools::KeyboardLanguage).empty());
}

TEST_F(WindowsDetails, ComputerInADnsDomainIsQualifiedByIt) {
  host_.dns = "lab.test";
  // The host name joins the computer name and DNS domain with a dot, while the machine name stays
  // bare.
  EXPECT_EQ("PC.lab.test", detail(SystemTools::HostName));
  EXPECT_EQ("PC", detail(SystemTools::MachineName));
  EXPECT_EQ("lab.test", detail(SystemTools::Domain));
  // Once a DNS domain exists, the workgroup becomes the user domain and is put in front of the
  // user name.
  EXPECT_EQ("WORKGROUP", detail(SystemTools::UserDomain));
  EXPECT_EQ("WORKGROUP\\alice", SystemTools::getCurrentUser(true));
}

TEST_F(WindowsDetails, UnreadableFactsLeaveMarkersOrNothing) {
  host_.dns.reset();
  host_.computer.reset();
  host_.user.reset();
  host_.session.reset();
  EXPECT_EQ("", detail(SystemTools::Domain));
  // A failing DNS call differs from an empty domain: the domain is "" instead of "[nodomain]", and
  // the workgroup still becomes the user domain.
  EXPECT_EQ("WORKGROUP", detail(SystemTools::UserDomain));
  EXPECT_EQ("", detail(SystemTools::HostName));
  // Only the user gets the "[unknown]" marker; the other unreadable facts give "".
  EXPECT_EQ("[unknown]", detail(SystemTools::User));
  EXPECT_EQ("", detail(SystemTools::Session));
}

TEST_F(WindowsDetails, Wow64MakesTheSystemCount64Bit) {
  host_.wow64 = true;
  EXPECT_EQ("64", detail(SystemTools::OsBits));
  EXPECT_EQ("windows-64", detail(SystemTools::Platform));
}

struct WidthCase {
  const char* row;
  bool process64;
  bool wow64;
  const char* bits;
  const char* platform;
  const char* productKey;
};

// IsWow64Process answers no for a 64-bit process, which runs on a 64-bit system all the same:
// the platform, the product key and the name the version check gives follow the system.
TEST(WindowsWidth, SystemIs64BitForA64BitProcessAndUnderWow64) {
  // Either a 64-bit process or one under WOW64 makes the system count as 64-bit, and both then use
  // the Wow6432Node product key.
  const WidthCase kCases[] = {
      {"32-bit process on a 32-bit system", false, false, "32", "windows-32",
       "SOFTWARE\\Zorvat\\Resources"},
      {"32-bit process under WOW64", false, true, "64", "windows-64",
       "SOFTWARE\\Wow6432Node\\Zorvat\\Resources"},
      {"64-bit process", true, false, "64", "windows-64",
       "SOFTWARE\\Wow6432Node\\Zorvat\\Resources"},
  };
  // ZORVAT_ENV is unset for every row, the condition the expected keys are written for.
  ScopedEnv env("ZORVAT_ENV", std::nullopt);
  for (const WidthCase& c : kCases) {
    SCOPED_TRACE(c.row);
    FakeWinHost host;
    host.process64 = c.process64;
    host.wow64 = c.wow64;
    EXPECT_EQ(c.bits, detail(SystemTools::OsBits));
    EXPECT_EQ(c.platform, detail(SystemTools::Platform));
    EXPECT_EQ(c.productKey, ZorvatCorelib::WinRegistry::getProductKey("HKEY_LOCAL_MACHINE"));
    // The version check writes the shared Details table; it is read under the same lock and the
    // name copied out before unlocking.
    SystemTools::DetailsLock.lock(true);
    Steps::obtainOsByVersionCheck();
    const std::string name = SystemTools::Details[SystemTools::Os];
    SystemTools::DetailsLock.unlock();
    // The OS name ends in "_x64" exactly when the row counts the system as 64-bit.
    EXPECT_EQ(std::string(c.bits) == "64", std::regex_search(name, std::regex("_x64$"))) << name;
  }
}

// The tests are the x86-64 build: on the system's own answers, without a stand-in.
TEST(WindowsWidth, X8664BuildCountsTheSystemAs64Bit) {
  ASSERT_EQ(8u, sizeof(void*));
  ScopedEnv env("ZORVAT_ENV", std::nullopt);
  SystemTools::resetDetails();
  EXPECT_EQ("64", detail(SystemTools::OsBits));
  EXPECT_EQ("windows-64", detail(SystemTools::Platform));
  EXPECT_EQ("SOFTWARE\\Wow6432Node\\Zorvat\\Resources",
            ZorvatCorelib::WinRegistry::getProductKey("HKEY_LOCAL_MACHINE"));
  SystemTools::resetDetails();
}

struct DisplayCase {
  const char* row;
  std::optional<std::string> display;
  std::optional<std::uint32_t> session;
  std::optional<std::string> client;
  const char* expected;
};

TEST(WindowsDisplay, DisplayIsTheVariableElseTheSessionsClientElseTheHost) {
  // DISPLAY wins; otherwise the client name of the current session; an empty client name, no
  // client or no session all fall back to the computer name, even when a client exists for a
  // session that is not found.
  const DisplayCase kCases[] = {
      {"variable", ":5", 3, "thin01", ":5"},
      {"client of the session", std::nullopt, 3, "thin01", "thin01"},
      {"client without a name", std::nullopt, 3, "", "PC"},
      {"no client", std::nullopt, 3, std::nullopt, "PC"},
      {"no session", std::nullopt, std::nullopt, "thin01", "PC"},
  };
  for (const DisplayCase& c : kCases) {
    SCOPED_TRACE(c.row);
    ScopedEnv display("DISPLAY", c.display);
    FakeWinHost host;
    host.session = c.session;
    // Clients are keyed on session 3, the one every row but the last reports.
    if (c.client) host.clients[3] = *c.client;
    EXPECT_EQ(c.expected, detail(SystemTools::Display));
    ASSERT_FALSE(host.askedProcesses.empty());
    // The session asked for is the current process's own.
    EXPECT_EQ(::GetCurrentProcessId(), host.askedProcesses.back());
  }
}

TEST_F(WindowsDetails, OperatingSystemComesFromTheRegistrysProductAndVersion) {
  const char* kKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  std::string product = systemText(kKey, "ProductName");
  const std::string version = systemText(kKey, "CurrentVersion");
  ASSERT_FALSE(product.empty()) << "Wine names its product";
  ASSERT_NE(std::string::npos, version.find('.')) << version;
  std::string name;
  // Builds the expected name: each "Microsoft " is dropped, spaces become underscores and letters
  // go to lower case, so "Microsoft Windows 7 Professional" gives "windows_7_professional".
  for (std::size_t at = 0; at < product.size();) {
    if (product.compare(at, 10, "Microsoft ") == 0) {
      at += 10;
      continue;
    }
    name += product[at] == ' ' ? '_' : static_cast<char>(std::tolower(product[at]));
    ++at;
  }
  EXPECT_EQ(name, detail(SystemTools::Os));
  const std::string major = detail(SystemTools::OsMajorVersion);
  const std::string minor = detail(SystemTools::OsMinorVersion);
  EXPECT_EQ(version.substr(0, version.find('.')), major);
  // OsVersion is major times 100 plus minor: version "6.1" gives "601".
  EXPECT_EQ(std::to_string(std::stoi(major) * 100 + std::stoi(minor)),
            detail(SystemTools::OsVersion));
}

TEST_F(WindowsDetails, VersionCheckCountsTheSystemAsWindows8) {
  host_.wow64 = true;
  SystemTools::DetailsLock.lock(true);
  Steps::obtainOsByVersionCheck();
  const std::string name = SystemTools::Details[SystemTools::Os];
  const std::string minor = SystemTools::Details[SystemTools::OsMinorVersion];
  EXPECT_EQ("8", SystemTools::Details[SystemTools::OsMajorVersion]);
  // Same rule as above: major 8 with minor 10 gives "810", otherwise minor 0 gives "800".
  EXPECT_EQ(minor == "10" ? "810" : "800", SystemTools::Details[SystemTools::OsVersion]);
  SystemTools::DetailsLock.unlock();
  EXPECT_TRUE(std::regex_match(name, std::regex("windows_(810|8|server2012R2|server2012)_x64")))
      << name;
}

TEST(WindowsLayoutName, CodeIsPaddedToEightDigitsBeforeTheNameLookups) {
  ZorvatTest::TestRegistryKey key;
  // The language value is the unpadded code "409".
  ASSERT_TRUE(key.setString("lang", "1", "409"));
  ASSERT_TRUE(key.setString("names\\00000409", "Layout Text", "US"));
  ASSERT_TRUE(key.setString("short", "00000409", "us"));
  // The fields, in order: the hive and key holding the code, the value name of the code, the hive
  // and key prefix for display names (with a trailing backslash so the padded code is appended),
  // the value name of the display name, and the key of short names.
  Steps::LayoutLookup lookup = {key.hive(),         key.pathOf("lang"),    "1",
                                key.hive(),         key.pathOf("names\\"), "Layout Text",
                                key.pathOf("short")};
  // "409" is padded to "00000409", which finds "US" under names and "us" under short, joined with
  // a colon.
  EXPECT_EQ("US:us", Steps::obtainLayoutName(lookup));

  Steps::LayoutLookup noShortName = lookup;
  noShortName.shortNameKey = key.pathOf("missing");
  // A missing short name only marks its own half.
  EXPECT_EQ("US:[unknown]", Steps::obtainLayoutName(noShortName));
  Steps::LayoutLookup noName = lookup;
  noName.nameValue = "Missing";
  EXPECT_EQ("[unknown]", Steps::obtainLayoutName(noName));
  Steps::LayoutLookup noCode = lookup;
  noCode.langName = "2";
  // Without the display name or the code itself, the whole result is the marker.
  EXPECT_EQ("[unknown]", Steps::obtainLayoutName(noCode));
}

TEST(WindowsFolders, FoldersComeWithoutTrailingBackslashAndTempsBelowTheirAppData) {
  // Every code from CurPersonal to SysTemp must give a folder without a trailing backslash.
  for (int code = SystemTools::CurPersonal; code <= SystemTools::SysTemp; ++code) {
    SCOPED_TRACE(code);
    const std::string dir = SystemTools::obtainDir(static_cast<SystemTools::DirCode>(code));
    ASSERT_FALSE(dir.empty());
    EXPECT_NE('\\', dir.back());
  }
  EXPECT_EQ(SystemTools::obtainDir(SystemTools::CurAppData) + "\\Zorvat\\temp",
            SystemTools::obtainDir(SystemTools::CurTemp));
  EXPECT_EQ(SystemTools::obtainDir(SystemTools::AllAppData) + "\\Zorvat\\temp",
            SystemTools::obtainDir(SystemTools::SysTemp));
  EXPECT_EQ("", SystemTools::obtainDir(SystemTools::DirNone));
  // DirNone and a code beyond the known ones give "".
  EXPECT_EQ("", SystemTools::obtainDir(static_cast<SystemTools::DirCode>(20)));
}

TEST(WindowsVolumes, SerialOfAVolumeRootInDecimalElseUnknown) {
  EXPECT_TRUE(std::regex_match(SystemTools::obtainDiskSerial("C:\\"), std::regex(R"(\d+)")));
  // A path that is not a volume root gives the marker instead of a number.
  EXPECT_EQ("[unknown]", SystemTools::obtainDiskSerial("C:\\no such folder\\"));
}

TEST(WindowsGroups, GroupsOnlyFromACompleteAnswer) {
  FakeWinHost host;
  host.groups = {"Users", "Administrators"};
  EXPECT_EQ((std::set<std::string>{"Administrators", "Users"}), SystemTools::obtainGroups());
  host.groupsStatus = 234;  // more than one answer holds
  EXPECT_TRUE(SystemTools::obtainGroups().empty());
  host.groupsStatus = 5;
  EXPECT_TRUE(SystemTools::obtainGroups().empty());
}

TEST(WindowsGroups, MembersLoseTheirDomain) {
  FakeWinHost host;
  host.groups = {"Administrators", "Users"};
  host.members["Administrators"] = {"DOMAIN\\user", "PC\\alice", "bob"};
  host.members["Users"] = {"PC\\carol"};
  // The part up to the backslash is dropped; a name without a domain is kept as it is.
  EXPECT_EQ((std::set<std::string>{"alice", "bob", "user"}),
            SystemTools::obtainGroupUsers("Administrators"));
  EXPECT_TRUE(SystemTools::obtainGroupUsers("Nobody").empty());
  // Found through the bare member name, so "PC\alice" counts; "Users" holds only carol.
  EXPECT_EQ(std::set<std::string>{"Administrators"}, SystemTools::obtainUserGroups("alice"));
}

TEST(WindowsAddresses, EveryAddressButTheLoopback) {
  // An empty list passes too; every address given must be dotted IPv4 and not the loopback.
  const std::vector<std::string> addresses = SystemTools::obtainIP();
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_NE("127.0.0.1", address);
    EXPECT_TRUE(std::regex_match(address, std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
  }
}

// The operating system's host: Windows names users and groups by security identifiers, so no
// number names anyone, and nothing is cached for one.
TEST(WindowsNumbers, NoNumberNamesAUserOrAGroup) {
  SystemHost& host = SystemHost::current();
  // Includes zero, a negative id and values at and beyond 32 bits.
  const long long kIds[] = {0, 1, 500, 1000, 0xFFFFFFFFLL, -1, 1LL << 32};
  // Cleared first, so their emptiness at the end shows that no lookup cached anything.
  SystemTools::UserIDMap.clear();
  SystemTools::GroupIDMap.clear();
  for (const long long id : kIds) {
    SCOPED_TRACE(id);
    EXPECT_EQ("", SystemTools::lookupUserName(id));
    EXPECT_EQ("", SystemTools::lookupGroupName(id));
    EXPECT_EQ("", SystemTools::getUserFromID(id));
    EXPECT_EQ("", SystemTools::getGroupFromID(id));
  }
  EXPECT_TRUE(SystemTools::UserIDMap.empty());
  EXPECT_TRUE(SystemTools::GroupIDMap.empty());
  EXPECT_EQ(0xFFFFFFFFu, host.realUserId());
  std::string name = "untouched";
  // A failed lookup leaves the output string unchanged.
  EXPECT_FALSE(host.userName(host.realUserId(), &name));
  EXPECT_EQ("untouched", name);
}

struct DetachCase {
  const char* name;
  std::vector<std::string> arguments;
};

TEST(WindowsDetach, TheProcessAlwaysGoesOnItself) {
  const DetachCase kCases[] = {
      {"no arguments", {"prog"}},
      {"no detaching", {"prog", "--nodetach"}},
      {"no detaching, more arguments", {"prog", "--nodetach", "-x"}},
      {"another option", {"prog", "--other"}},
  };
  for (const DetachCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    std::vector<char*> argv;
    // argv points into the copies, which must outlive the call; the final nullptr is not counted
    // in argc.
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // Returns true for every row, "--nodetach" included.
    EXPECT_TRUE(SystemTools::detachFromParent(static_cast<int>(arguments.size()), argv.data()));
  }
}

TEST(WindowsHostFacts, IdentityNamesTheComputerAsTheDetailsDo) {
  FakeWinHost names;
  SystemHost::Identity id;
  ASSERT_TRUE(SystemHost::current().identify(&id));
  EXPECT_EQ("Windows", id.systemName);
  EXPECT_EQ("PC", id.nodeName);
  // The release is three dot-separated numbers.
  EXPECT_TRUE(std::regex_match(id.release, std::regex(R"(\d+\.\d+\.\d+)"))) << id.release;
  EXPECT_EQ(detail(SystemTools::Architecture), id.machine);

  names.computer.reset();
  // With the computer name unreadable, identify fails and clears every field, even those the
  // earlier call filled into the same Identity.
  EXPECT_FALSE(SystemHost::current().identify(&id));
  EXPECT_EQ("", id.systemName + id.nodeName + id.release + id.machine);
}

TEST(WindowsHostFacts, GroupListHoldsTheLocalGroupsWithBareMembers) {
  FakeWinHost host;
  host.groups = {"Users", "Administrators"};
  host.members["Administrators"] = {"PC\\alice", "bob"};  // "Users" cannot be read
  const std::vector<SystemHost::GroupEntry> groups = SystemHost::current().listGroups();
  ASSERT_EQ(2u, groups.size());
  EXPECT_EQ("Administrators", groups[0].name);
  EXPECT_EQ((std::vector<std::string>{"alice", "bob"}), groups[0].members);
  EXPECT_EQ("Users", groups[1].name);
  // A group whose members cannot be read is still listed, with no members.
  EXPECT_TRUE(groups[1].members.empty());
  host.groupsStatus = 234;
  // A partial answer for the groups gives an empty list.
  EXPECT_TRUE(SystemHost::current().listGroups().empty());
}

TEST(WindowsHostFacts, ProcessTimeIsUserAndKernelUsageUserAlone) {
  SystemHost& host = SystemHost::current();
  double usage = -1;
  double total = -1;
  ASSERT_TRUE(host.cpuMilliseconds(SystemHost::kUsage, &usage));
  ASSERT_TRUE(host.cpuMilliseconds(SystemHost::kProcessClock, &total));
  EXPECT_GE(usage, 0);
  // The process clock adds kernel time to user time, so it is at least the usage.
  EXPECT_GE(total, usage);
  // The C library's clock() counts time since the start here, not processor time.
  double other = -1;
  EXPECT_FALSE(host.cpuMilliseconds(SystemHost::kTimes, &other));
  EXPECT_FALSE(host.cpuMilliseconds(SystemHost::kProcessorClock, &other));
  // Both failing calls leave the output at -1.
  EXPECT_EQ(-1, other);
}

TEST(WindowsHostFacts, ResolverAnswersForKnownNamesOnly) {
  SystemHost& host = SystemHost::current();
  SystemHost::HostEntry entry;
  ASSERT_TRUE(host.lookupHost("localhost", &entry));
  EXPECT_NE(entry.addresses.end(),
            std::find(entry.addresses.begin(), entry.addresses.end(), "127.0.0.1"));
  SystemHost::HostEntry untouched{"kept", {"1.2.3.4"}};
  EXPECT_FALSE(host.lookupHost("no-such-host.invalid", &untouched));
  // A failed lookup leaves the entry as it was.
  EXPECT_EQ("kept", untouched.canonicalName);
}

}  // namespace
