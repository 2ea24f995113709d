/*
 * Tests SystemTools against FakeSystemHost objects that answer its system queries while they
 * exist, and against the real machine at the end. obtain gathers every detail at once into the
 * shared Details cache, and a later miss does not gather again. resetDetails clears the cache,
 * which is why each case that changes the fake or the environment calls it before obtain.
 * ScopedEnv pins one environment variable for its scope, and std::nullopt unsets it. The other
 * tests cover the report text, folders, groups, addresses, memory figures read from
 * /proc/self/statm, and detaching from the parent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>

#include "corelib/system/SystemTools.h"
#include "corelib/tests/FakeCoreClock.h"
#include "corelib/tests/FakeSystemHost.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::SystemHost;
using ZorvatCorelib::SystemTools;
using ZorvatCorelib::TimeSpan;
using ZorvatCorelibTest::FakeCoreClock;
using ZorvatCorelibTest::FakeSystemHost;
using ZorvatCorelibTest::gmtValue;
using ZorvatTest::ScopedEnv;
using ZorvatTest::TempDir;

// The environment the details read, pinned for each test, and a fake machine.
class SystemDetails : public testing::Test {
 protected:
  // setTypicalHost fills the fake with the machine that every expected value in these tests comes
  // from.
  SystemDetails() { host_.setTypicalHost(); }

  ScopedEnv lang_{"LANG", "de_DE.UTF-8"};
  ScopedEnv display_{"DISPLAY", ":1"};
  // Unsetting the override keeps HostName coming from the fake's resolver.
  ScopedEnv hostOverride_{"zorvat_hostname", std::nullopt};
  ScopedEnv instance_{"zorvat_application_instance", std::nullopt};
  FakeSystemHost host_;
};

struct DetailCase {
  SystemTools::DetailCode code;
  const char* text;
};

// All 19 details come from a single gathering. AppName, AppInstance and NetworkMasterUrl are empty
// because only the application sets them. KeyboardLanguage is built from LANG as country then
// language: "de_DE" gives "DE:de".
TEST_F(SystemDetails, EveryDetailCodeComesFromTheHost) {
  const DetailCase kCases[] = {
      {SystemTools::AppName, ""},
      {SystemTools::AppInstance, ""},
      {SystemTools::NetworkMasterUrl, ""},
      {SystemTools::HostName, "build01.lab.test"},
      {SystemTools::MachineName, "build01"},
      {SystemTools::Platform, "linux-64"},
      {SystemTools::Os, "linux"},
      {SystemTools::OsVersion, "041800"},
      {SystemTools::OsLanguage, "de_DE.UTF-8"},
      {SystemTools::KeyboardLanguage, "DE:de"},
      {SystemTools::KeyboardType, "[undef]"},
      {SystemTools::Architecture, "x86_64"},
      {SystemTools::Domain, "lab.test"},
      {SystemTools::UserDomain, ""},
      {SystemTools::User, "alice"},
      {SystemTools::Session, ""},
      {SystemTools::Display, ":1"},
      {SystemTools::OsBits, "64"},
      {SystemTools::Endian, "little"},
  };
  for (const DetailCase& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.text, SystemTools::obtain(c.code));
  }
  // Every obtain above shares the single identity call made on the first miss.
  EXPECT_EQ(1, host_.identifyCalls);
  EXPECT_EQ("alice", SystemTools::getCurrentUser(true));
  EXPECT_EQ("alice", SystemTools::getCurrentUser(false));
  EXPECT_EQ("build01.lab.test", SystemTools::getHostName(true));
  EXPECT_EQ("lab.test", SystemTools::getDomain(false));
}

// setAppName puts its value in the cache without gathering, and a later gathering keeps it.
// resetDetails drops it, so the next miss gathers again and identifyCalls reaches 2.
TEST_F(SystemDetails, SetValuesSurviveGatheringAndResetDropsThem) {
  SystemTools::setAppName("tasklint");
  EXPECT_EQ("tasklint", SystemTools::obtain(SystemTools::AppName));
  EXPECT_EQ(0, host_.identifyCalls);  // a cached value needs no gathering

  EXPECT_EQ("little", SystemTools::obtain(SystemTools::Endian));
  EXPECT_EQ("", SystemTools::obtain(SystemTools::UserDomain));
  EXPECT_EQ(1, host_.identifyCalls);  // a miss after gathering does not gather again
  EXPECT_EQ("tasklint", SystemTools::obtain(SystemTools::AppName));

  SystemTools::resetDetails();
  EXPECT_EQ("", SystemTools::obtain(SystemTools::AppName));
  EXPECT_EQ(2, host_.identifyCalls);
}

struct ReleaseCase {
  const char* release;
  const char* version;
};

// Each numeric part of the release becomes two digits, read up to the first '-'. "3.10.0-957.el7"
// gives 03, 10, 00. The empty part in "5..4" adds nothing, and a release that starts with '-'
// gives "".
TEST_F(SystemDetails, OsVersionHasTwoDigitsPerReleasePart) {
  const ReleaseCase kCases[] = {
      {"3.10.0-957.el7", "031000"},
      {"2.6.32", "020632"},
      {"6.1", "0601"},
      {"5..4-rc1", "0504"},
      {"", ""},
      {"-generic", ""},
  };
  for (const ReleaseCase& c : kCases) {
    SCOPED_TRACE(c.release);
    host_.identity.release = c.release;
    // The details are reset on each pass so that every release is gathered afresh.
    SystemTools::resetDetails();
    EXPECT_EQ(c.version, SystemTools::obtain(SystemTools::OsVersion));
  }
}

// Each case has LANG (or std::nullopt for unset) and the expected OsLanguage and KeyboardLanguage.
struct LanguageCase {
  std::optional<std::string> lang;
  const char* os;
  const char* keyboard;
};

// An unset LANG or "C" reads as "en_US.UTF-8". From 3 characters up, the keyboard text is
// characters 3-4, a ':', then characters 0-1: "POSIX" gives "IX:PO" and "en_" gives ":en".
// Anything shorter gives "".
TEST_F(SystemDetails, ShortLanguageGivesNoKeyboardLanguageInsteadOfCrashing) {
  const LanguageCase kCases[] = {
      {std::nullopt, "en_US.UTF-8", "US:en"},
      {"C", "en_US.UTF-8", "US:en"},
      {"POSIX", "POSIX", "IX:PO"},
      {"de_DE", "de_DE", "DE:de"},
      {"en_", "en_", ":en"},
      {"en", "en", ""},
      {"e", "e", ""},
      {"", "", ""},
  };
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.lang.value_or("(unset)"));
    // This pins LANG for one pass and restores the fixture's value when the pass ends.
    ScopedEnv lang("LANG", c.lang);
    SystemTools::resetDetails();
    EXPECT_EQ(c.os, SystemTools::obtain(SystemTools::OsLanguage));
    EXPECT_EQ(c.keyboard, SystemTools::obtain(SystemTools::KeyboardLanguage));
  }
}

struct NameCase {
  const char* nodeName;
  std::optional<std::string> canonical;  // resolver entry of the machine name, if any
  const char* machine;
  const char* domain;
  const char* host;
};

// The machine name is the node name up to its first '.'. The domain is the rest of the resolver's
// canonical name. A canonical name equal to the machine name gives "[nodomain]", while no entry or
// a name ending in '.' gives "[unknown]" and a host name that is the machine alone.
TEST_F(SystemDetails, DomainAndHostNameFollowTheResolver) {
  const NameCase kCases[] = {
      {"build01.lab.test", "build01.lab.test", "build01", "lab.test", "build01.lab.test"},
      {"build01", "build01.lab.test", "build01", "lab.test", "build01.lab.test"},
      {"build01", "build01", "build01", "[nodomain]", "build01.[nodomain]"},
      {"build01", std::nullopt, "build01", "[unknown]", "build01"},
      {"build01", "build01.", "build01", "[unknown]", "build01"},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.nodeName + std::string(" / ") + c.canonical.value_or("(none)"));
    host_.identity.nodeName = c.nodeName;
    host_.hosts.clear();
    host_.lookedUp.clear();
    // The resolver gets an entry only for cases that have a canonical name.
    if (c.canonical) host_.hosts["build01"] = SystemHost::HostEntry{*c.canonical, {}};
    SystemTools::resetDetails();
    EXPECT_EQ(c.machine, SystemTools::obtain(SystemTools::MachineName));
    EXPECT_EQ(c.domain, SystemTools::obtain(SystemTools::Domain));
    EXPECT_EQ(c.host, SystemTools::obtain(SystemTools::HostName));
    EXPECT_EQ(std::vector<std::string>{"build01"}, host_.lookedUp);  // once per pass
  }
}

// When identification fails, Os reads "[unknown]" and the other identity details read empty.
// Platform still reads "linux-64", so it does not depend on the identity. An empty machine name is
// never looked up.
TEST_F(SystemDetails, FailingSystemNameGivesEmptyOrUnknownDetails) {
  host_.identityWorks = false;
  host_.identity = SystemHost::Identity{"garbage", "garbage", "9.9", "garbage"};
  EXPECT_EQ("[unknown]", SystemTools::obtain(SystemTools::Os));
  EXPECT_EQ("", SystemTools::obtain(SystemTools::Architecture));
  EXPECT_EQ("", SystemTools::obtain(SystemTools::MachineName));
  EXPECT_EQ("", SystemTools::obtain(SystemTools::OsVersion));
  EXPECT_EQ("[unknown]", SystemTools::obtain(SystemTools::Domain));
  EXPECT_EQ("", SystemTools::obtain(SystemTools::HostName));
  EXPECT_EQ("linux-64", SystemTools::obtain(SystemTools::Platform));
  EXPECT_TRUE(host_.lookedUp.empty());  // an empty name is not asked for
  EXPECT_TRUE(SystemTools::obtainIP().empty());
}

// A user without a password entry gives an empty name, yet gathering still counts as done.
TEST_F(SystemDetails, UserWithoutPasswordEntryIsEmpty) {
  host_.users.clear();
  EXPECT_EQ("", SystemTools::obtain(SystemTools::User));
  EXPECT_EQ("", SystemTools::getCurrentUser(true));
  EXPECT_TRUE(SystemTools::DetailsObtained);
}

// The "0.0" default applies only when DISPLAY is unset. An empty DISPLAY is kept as it is.
TEST_F(SystemDetails, DisplayDefaultsOnlyWhenUnset) {
  {
    ScopedEnv display("DISPLAY", std::nullopt);
    SystemTools::resetDetails();
    EXPECT_EQ("0.0", SystemTools::obtain(SystemTools::Display));
  }
  ScopedEnv display("DISPLAY", "");
  SystemTools::resetDetails();
  EXPECT_EQ("", SystemTools::obtain(SystemTools::Display));
}

// Each case has the override value, the expected HostName, and the instance it should yield, if
// any.
struct OverrideCase {
  const char* value;
  const char* host;
  std::optional<std::string> instance;  // std::nullopt: left alone
};

// A non-empty zorvat_hostname replaces the host name. When it starts with the gathered host name,
// the text after it, minus one '-', '_' or '#', becomes the instance: "build01.lab.test-2" gives
// "2". For another name, the text after '#' is used. An empty override is ignored.
TEST_F(SystemDetails, HostNameOverrideSetsHostAndInstance) {
  const OverrideCase kCases[] = {
      {"build01.lab.test-2", "build01.lab.test-2", "2"},
      {"build01.lab.test_x", "build01.lab.test_x", "x"},
      {"build01.lab.test#9", "build01.lab.test#9", "9"},
      {"build01.lab.test7", "build01.lab.test7", "7"},
      {"build01.lab.test", "build01.lab.test", ""},
      {"other#7", "other#7", "7"},
      {"other", "other", std::nullopt},
      {"", "build01.lab.test", std::nullopt},
  };
  for (const OverrideCase& c : kCases) {
    SCOPED_TRACE(c.value);
    ScopedEnv override("zorvat_hostname", c.value);
    ScopedEnv instance("zorvat_application_instance", std::nullopt);
    SystemTools::resetDetails();
    EXPECT_EQ(c.host, SystemTools::obtain(SystemTools::HostName));
    // The instance is cached only when the override yielded one.
    const bool cached = SystemTools::Details.count(SystemTools::AppInstance) != 0;
    EXPECT_EQ(c.instance.has_value(), cached);
    if (!c.instance) continue;
    EXPECT_EQ(*c.instance, SystemTools::obtain(SystemTools::AppInstance));
    // A derived instance is also exported to the environment.
    const char* exported = std::getenv("zorvat_application_instance");
    ASSERT_NE(nullptr, exported);
    EXPECT_EQ(*c.instance, exported);
  }
}

// With nothing cached or set, "0" is returned and nothing is cached. An environment value is
// cached even when empty, but an empty cached value is passed over in favour of a new environment
// value. setAppInstance wins over the environment and exports itself.
TEST_F(SystemDetails, AppInstanceFallsBackToEnvironmentThenZero) {
  EXPECT_EQ("0", SystemTools::getAppInstance());
  EXPECT_EQ(0u, SystemTools::Details.count(SystemTools::AppInstance));

  {
    ScopedEnv instance("zorvat_application_instance", "");
    EXPECT_EQ("", SystemTools::getAppInstance());
    EXPECT_EQ(1u, SystemTools::Details.count(SystemTools::AppInstance));
  }
  {
    ScopedEnv instance("zorvat_application_instance", "5");
    EXPECT_EQ("5", SystemTools::getAppInstance());  // the empty cached one does not count
  }
  ScopedEnv instance("zorvat_application_instance", "6");
  SystemTools::setAppInstance("3");
  EXPECT_EQ("3", SystemTools::getAppInstance());
  EXPECT_STREQ("3", std::getenv("zorvat_application_instance"));
}

// Only groups whose member list names the user exactly count. A longer name that starts with the
// user's, or a group merely named like the user, does not.
TEST_F(SystemDetails, UserGroupsAreThoseListingTheUser) {
  host_.groups = {{"staff", {"alice", "bob"}},
                  {"wheel", {"bob"}},
                  {"alice", {}},  // her primary group does not list her
                  {"dev", {"alicex", "alice"}}};
  EXPECT_EQ((std::set<std::string>{"dev", "staff"}), SystemTools::obtainUserGroups("alice"));
  EXPECT_TRUE(SystemTools::obtainUserGroups("carol").empty());
}

// A machine with known memory and CPU figures, three seconds after the start.
class SystemReport : public SystemDetails {
 protected:
  // statm gives 25 resident and 5 shared pages. At the fake's 4096-byte pages, these make the 100
  // KiB current and (25 - 5) * 4 = 80 KiB private figures in the report.
  SystemReport() {
    host_.files["/proc/self/statm"] = "100 25 5 2 0 40 0\n";
    host_.peakKiB = 2048;
    host_.cpu[SystemHost::kProcessClock] = 1500.7;
    SystemTools::setAppName("tasklint");
  }

  // With the clock 3000 ms after AppStart, the uptime is PT3S.
  FakeCoreClock clock_{SystemTools::AppStart + 3000};
};

// 1500.7 ms of CPU shows as PT1.500S. Against 3000 ms of uptime, 1500 ms gives 50.00 %. The
// OsVersion "041800" shows as the number v41800.
TEST_F(SystemReport, ReportListsEveryLineInOrder) {
  EXPECT_EQ(
      "Version: 7.0.0.0 r25267\n"
      "App: tasklint #0\n"
      "Host: build01.lab.test\n"
      "Machine: build01\n"
      "Domain: lab.test\n"
      "Platform: linux-64\n"
      "OS: linux (64bits v41800 lang=de_DE.UTF-8)\n"
      "Architecture: x86_64\n"
      "\n"
      "Uptime: PT3S\n"
      "\n"
      "Memory usage (peak): 2048 KiB\n"
      "Memory usage (current): 100 KiB\n"
      "Memory usage (private): 80 KiB\n"
      "\n"
      "CPU usage (total): PT1.500S\n"
      "CPU utilization: 50.00 %\n",
      SystemTools::getReport());
}

// The Networkmaster line appears only for a non-empty URL, directly after the Architecture line.
TEST_F(SystemReport, NetworkMasterLineOnlyWhenSet) {
  SystemTools::setNetworkMasterUrl("");
  EXPECT_EQ(std::string::npos, SystemTools::getReport().find("Networkmaster"));
  SystemTools::setNetworkMasterUrl("http://master:8080");
  EXPECT_NE(std::string::npos, SystemTools::getReport().find("Architecture: x86_64\nNetworkmaster: "
                                                             "http://master:8080\n\n"));
}

// A size of 0, whether from a missing statm file or a zero peak, reads N/A.
TEST_F(SystemReport, UnknownMemoryReadsNotAvailable) {
  host_.files.clear();
  host_.peakKiB = 0;
  const std::string report = SystemTools::getReport();
  EXPECT_NE(std::string::npos, report.find("Memory usage (peak): N/A\n"));
  EXPECT_NE(std::string::npos, report.find("Memory usage (current): N/A\n"));
  EXPECT_NE(std::string::npos, report.find("Memory usage (private): N/A\n"));
}

// With zero uptime there is nothing to divide the CPU time by, so utilization reads N/A.
TEST_F(SystemReport, CpuUtilizationAtZeroUpTimeIsNotAvailable) {
  FakeCoreClock atStart(SystemTools::AppStart);
  EXPECT_EQ(0u, SystemTools::getUpTime());
  const std::string report = SystemTools::getReport();
  EXPECT_NE(std::string::npos,
            report.find("Uptime: " + static_cast<std::string>(ZorvatCorelib::TimeSpan(0)) + "\n"));
  EXPECT_NE(std::string::npos, report.find("\nCPU utilization: N/A\n")) << report;
}

// A clock earlier than AppStart gives an uptime of 0 rather than a negative span.
TEST_F(SystemReport, ClockBeforeStartCountsAsNoUpTime) {
  FakeCoreClock early(SystemTools::AppStart - 5000);
  EXPECT_EQ(0u, SystemTools::getUpTime());
  EXPECT_NE(std::string::npos, SystemTools::getReport().find("CPU utilization: N/A\n"));
}

struct DirCase {
  int code;
  const char* withTmp;     // HOME holds a tmp folder
  const char* withoutTmp;  // it does not; "~" stands for HOME
};

// The code numbers are cast to DirCode. Codes that depend on HOME/tmp switch from /tmp to it once
// it exists, and codes 0 and 25 give "".
TEST(SystemToolsFolders, FoldersOfEveryCode) {
  const DirCase kCases[] = {
      {0, "", ""},          {1, "~", "~"},          {2, "~/tmp", "/tmp"}, {3, "~/tmp", "/tmp"},
      {7, "~/tmp", "/tmp"}, {8, "~", "~"},          {13, "~", "~"},       {14, "/", "/"},
      {16, "/", "/"},       {17, "/sbin", "/sbin"}, {18, "/bin", "/bin"}, {19, "/tmp", "/tmp"},
      {25, "", ""},
  };
  TempDir home;
  ScopedEnv env("HOME", home.path());
  // A leading '~' in the expected text is replaced by the temporary HOME.
  const auto expand = [&](const std::string& text) {
    return !text.empty() && text[0] == '~' ? home.path() + text.substr(1) : text;
  };
  for (const DirCase& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(expand(c.withoutTmp),
              SystemTools::obtainDir(static_cast<SystemTools::DirCode>(c.code)));
  }
  // The second pass runs after HOME/tmp has been created.
  ASSERT_EQ(0, ::mkdir(home.file("tmp").c_str(), 0700));
  for (const DirCase& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(expand(c.withTmp), SystemTools::obtainDir(static_cast<SystemTools::DirCode>(c.code)));
  }
}

// Without HOME, the user temp folder falls back to /tmp and the personal folder is empty.
TEST(SystemToolsFolders, TempFolderWithoutHomeIsSystemTemp) {
  ScopedEnv env("HOME", std::nullopt);
  EXPECT_EQ("/tmp", SystemTools::obtainDir(SystemTools::CurTemp));
  EXPECT_EQ("", SystemTools::obtainDir(SystemTools::CurPersonal));
}

TEST(SystemToolsGroups, GroupQueriesReadTheGroupDatabase) {
  FakeSystemHost host;
  // "staff" is listed twice, so the name set holds it once and the member query uses the first
  // entry.
  host.groups = {{"staff", {"alice", "bob"}}, {"wheel", {}}, {"staff", {"mallory"}}};
  EXPECT_EQ((std::set<std::string>{"staff", "wheel"}), SystemTools::obtainGroups());
  // The first entry of a name counts.
  EXPECT_EQ((std::set<std::string>{"alice", "bob"}), SystemTools::obtainGroupUsers("staff"));
  EXPECT_TRUE(SystemTools::obtainGroupUsers("nobody-here").empty());
  EXPECT_EQ("[unknown]", SystemTools::obtainDiskSerial("/dev/sda"));
}

// Addresses keep the resolver's order and its repeats. With no resolver entries, the list is
// empty.
TEST(SystemToolsAddresses, AddressesInResolverOrderWithDuplicates) {
  FakeSystemHost host;
  host.setTypicalHost();
  EXPECT_EQ((std::vector<std::string>{"10.0.0.5", "192.168.1.7", "10.0.0.5"}),
            SystemTools::obtainIP());
  host.hosts.clear();
  EXPECT_TRUE(SystemTools::obtainIP().empty());
}

// The peak is given in KiB and multiplied by 1024. Current is the second statm field times the
// page size, and private is the second field minus the third: 300 - 100 = 200 pages. Unreadable or
// absent statm text gives 0.
TEST(SystemToolsUsage, MemoryFiguresFromPageCounts) {
  FakeSystemHost host;
  host.page = 4096;
  host.peakKiB = 3;
  host.files["/proc/self/statm"] = "900 300 100 1 0 2 0";
  EXPECT_EQ(3u * 1024, SystemTools::getPeakRSS());
  EXPECT_EQ(300u * 4096, SystemTools::getCurrentRSS());
  EXPECT_EQ(200u * 4096, SystemTools::getPrivateUsage());
  host.files["/proc/self/statm"] = "junk";
  EXPECT_EQ(0u, SystemTools::getCurrentRSS());
  EXPECT_EQ(0u, SystemTools::getPrivateUsage());
  host.files.clear();
  EXPECT_EQ(0u, SystemTools::getCurrentRSS());
}

// --nodetach returns true without forking, but still sets the umask.
TEST(SystemToolsDetach, NoDetachOptionKeepsTheProcess) {
  char program[] = "prog";
  char option[] = "--nodetach";
  char* argv[] = {program, option, nullptr};
  const mode_t old = ::umask(077);
  EXPECT_TRUE(SystemTools::detachFromParent(2, argv));
  // umask returns the previous mask, which is the 022 set by detachFromParent.
  EXPECT_EQ(022u, ::umask(old));
}

TEST(SystemToolsDetach, DetachingForksAChildThatGoesOn) {
  TempDir dir;
  const std::string marker = dir.file("child-ran");
  char program[] = "prog";
  char* argv[] = {program, nullptr};
  // True here means the forked child, which must lead a new session with a standard input that is
  // no terminal. It writes its mark and leaves with _exit, so the parent's test teardown does not
  // run a second time.
  if (SystemTools::detachFromParent(1, argv)) {
    // The child: a new session whose standard input is the null device.
    const bool alone = ::getsid(0) == ::getpid() && ::isatty(0) == 0;
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0 && ::write(fd, alone ? "y" : "n", 1) == 1) ::close(fd);
    ::_exit(0);
  }
  // The parent goes on at once; wait for the child's mark (for well under a second).
  std::string mark;
  // The loop polls for up to 200 * 5 ms = 1 s.
  for (int i = 0; i < 200 && mark.empty(); ++i) {
    mark = ZorvatTest::readFile(marker);
    if (mark.empty()) ::usleep(5000);
  }
  EXPECT_EQ("y", mark);
}

// The real machine: forms only, never its values.
TEST(SystemToolsThisMachine, EveryDetailHasASensibleForm) {
  // Unsetting the override makes HostName come from the real resolver.
  ScopedEnv hostOverride("zorvat_hostname", std::nullopt);
  SystemTools::resetDetails();
  const auto isDigits = [](const std::string& s) {
    for (const char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  EXPECT_EQ("little", SystemTools::obtain(SystemTools::Endian));
  EXPECT_EQ("linux", SystemTools::obtain(SystemTools::Os));
  EXPECT_EQ("64", SystemTools::obtain(SystemTools::OsBits));
  EXPECT_EQ("linux-64", SystemTools::obtain(SystemTools::Platform));
  EXPECT_EQ("[undef]", SystemTools::obtain(SystemTools::KeyboardType));
  EXPECT_EQ("", SystemTools::obtain(SystemTools::UserDomain));
  EXPECT_EQ("", SystemTools::obtain(SystemTools::Session));
  const std::string version = SystemTools::obtain(SystemTools::OsVersion);
  // Two digits for each release part make the version an even number of digits.
  EXPECT_TRUE(!version.empty() && version.size() % 2 == 0 && isDigits(version)) << version;
  EXPECT_FALSE(SystemTools::obtain(SystemTools::Architecture).empty());
  const std::string machine = SystemTools::obtain(SystemTools::MachineName);
  EXPECT_FALSE(machine.empty());
  EXPECT_EQ(std::string::npos, machine.find('.'));
  // find returning 0 means the host name begins with the machine name.
  EXPECT_EQ(0u, SystemTools::obtain(SystemTools::HostName).find(machine));
  EXPECT_FALSE(SystemTools::obtain(SystemTools::Domain).empty());
  EXPECT_EQ(SystemTools::lookupUserName(::getuid()), SystemTools::obtain(SystemTools::User));
  const std::string keyboard = SystemTools::obtain(SystemTools::KeyboardLanguage);
  EXPECT_TRUE(keyboard.empty() || keyboard.find(':') != std::string::npos) << keyboard;

  EXPECT_GT(SystemTools::getPeakRSS(), 0u);
  EXPECT_GT(SystemTools::getCurrentRSS(), 0u);
  // Private usage is resident memory minus shared, so it cannot exceed the current size.
  EXPECT_LE(SystemTools::getPrivateUsage(), SystemTools::getCurrentRSS());
  const std::string group = SystemTools::lookupGroupName(::getgid());
  // The real group may have no entry in the group database, and then it is not checked.
  if (!group.empty()) {
    EXPECT_EQ(1u, SystemTools::obtainGroups().count(group));
  }

  const std::string report = SystemTools::getReport();
  EXPECT_EQ(0u, report.find("Version: "));
  EXPECT_NE(std::string::npos, report.find("\nCPU utilization: "));
  EXPECT_EQ('\n', report.back());
}

}  // namespace
