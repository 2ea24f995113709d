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

struct DirCase {
  int code;
  const char* withTmp;     // HOME holds a tmp folder
  const char* withoutTmp;  // it does not; "~" stands for HOME
};

TEST(SystemToolsFolders, FoldersOfEveryCode) {
  const DirCase kCases[] = {
      {0, "", ""},          {1, "~", "~"},          {2, "~/tmp", "/tmp"}, {3, "~/tmp", "/tmp"},
      {7, "~/tmp", "/tmp"}, {8, "~", "~"},          {13, "~", "~"},       {14, "/", "/"},
      {16, "/", "/"},       {17, "/sbin", "/sbin"}, {18, "/bin", "/bin"}, {19, "/tmp", "/tmp"},
      {25, "", ""},
  };
  TempDir home;
  ScopedEnv env("HOME", home.path());
  const auto expand = [&](const std::string& text) {
    return !text.empty() && text[0] == '~' ? home.path() + text.substr(1) : text;
  };
  for (const DirCase& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(expand(c.withoutTmp),
              SystemTools::obtainDir(static_cast<SystemTools::DirCode>(c.code)));
  }
  ASSERT_EQ(0, ::mkdir(home.file("tmp").c_str(), 0700));
  for (const DirCase& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(expand(c.withTmp), SystemTools::obtainDir(static_cast<SystemTools::DirCode>(c.code)));
  }
}

TEST(SystemToolsFolders, TempFolderWithoutHomeIsSystemTemp) {
  ScopedEnv env("HOME", std::nullopt);
  EXPECT_EQ("/tmp", SystemTools::obtainDir(SystemTools::CurTemp));
  EXPECT_EQ("", SystemTools::obtainDir(SystemTools::CurPersonal));
}

TEST(SystemToolsGroups, GroupQueriesReadTheGroupDatabase) {
  FakeSystemHost host;
  host.groups = {{"staff", {"alice", "bob"}}, {"wheel", {}}, {"staff", {"mallory"}}};
  EXPECT_EQ((std::set<std::string>{"staff", "wheel"}), SystemTools::obtainGroups());
  // The first entry of a name counts.
  EXPECT_EQ((std::set<std::string>{"alice", "bob"}), SystemTools::obtainGroupUsers("staff"));
  EXPECT_TRUE(SystemTools::obtainGroupUsers("nobody-here").empty());
  EXPECT_EQ("[unknown]", SystemTools::obtainDiskSerial("/dev/sda"));
}

TEST(SystemToolsAddresses, AddressesInResolverOrderWithDuplicates) {
  FakeSystemHost host;
  host.setTypicalHost();
  EXPECT_EQ((std::vector<std::string>{"10.0.0.5", "192.168.1.7", "10.0.0.5"}),
            SystemTools::obtainIP());
  host.hosts.clear();
  EXPECT_TRUE(SystemTools::obtainIP().empty());
}

TEST(SystemToolsNameCache, NamesAreCachedForThirtySecondsAndMissesNever) {
  FakeSystemHost host;
  FakeCoreClock clock(gmtValue(2024, 3, 1, 12));
  host.groupNames[4242] = "staff";
  SystemTools::GroupIDMap.clear();

  EXPECT_EQ("", SystemTools::getGroupFromID(4343));
  EXPECT_EQ(0u, SystemTools::GroupIDMap.count(4343));

  EXPECT_EQ("staff", SystemTools::getGroupFromID(4242));
  const int afterFirst = host.groupNameCalls;
  clock.advance(29000);
  host.groupNames[4242] = "renamed";
  EXPECT_EQ("staff", SystemTools::getGroupFromID(4242));
  EXPECT_EQ(afterFirst, host.groupNameCalls);
  clock.advance(2000);
  EXPECT_EQ("renamed", SystemTools::getGroupFromID(4242));
  EXPECT_EQ(afterFirst + 1, host.groupNameCalls);
  SystemTools::GroupIDMap.clear();
}

TEST(SystemToolsNameCache, UserNamesComeFromThePasswordDatabase) {
  FakeSystemHost host;
  host.users[1000] = "alice";
  SystemTools::UserIDMap.clear();
  EXPECT_EQ("alice", SystemTools::lookupUserName(1000));
  EXPECT_EQ("alice", SystemTools::getUserFromID(1000));
  EXPECT_EQ("", SystemTools::getUserFromID(1001));
  // Ids are handed over as 32-bit numbers; the cache keeps the full one.
  EXPECT_EQ("alice", SystemTools::lookupUserName(1000 + (1LL << 32)));
  EXPECT_EQ(1u, SystemTools::UserIDMap.size());
  SystemTools::UserIDMap.clear();
}

TEST(SystemToolsNameCache, TimeOutIsStrictlyAfterTheSpan) {
  const std::uint64_t now = gmtValue(2024, 3, 1, 12);
  FakeCoreClock clock(now);
  const TimeSpan span(30000);
  EXPECT_TRUE(SystemTools::hasTimedOut(span, now - 31000));
  EXPECT_FALSE(SystemTools::hasTimedOut(span, now - 29000));
  EXPECT_FALSE(SystemTools::hasTimedOut(span, now - 30000));
}

struct CpuCase {
  const char* name;
  std::map<SystemHost::CpuSource, double> sources;
  std::uint64_t milliseconds;
};

TEST(SystemToolsUsage, CpuTimeTakesTheFirstWorkingSource) {
  const CpuCase kCases[] = {
      {"process clock", {{SystemHost::kProcessClock, 12.9}, {SystemHost::kUsage, 99}}, 12},
      {"usage", {{SystemHost::kUsage, 7.9}, {SystemHost::kTimes, 99}}, 7},
      {"times", {{SystemHost::kTimes, 30}, {SystemHost::kProcessorClock, 99}}, 30},
      {"processor clock", {{SystemHost::kProcessorClock, 4}}, 4},
      {"none", {}, 0},
  };
  FakeSystemHost host;
  for (const CpuCase& c : kCases) {
    SCOPED_TRACE(c.name);
    host.cpu = c.sources;
    EXPECT_EQ(c.milliseconds, SystemTools::getCpuTime());
  }
}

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

TEST(SystemToolsDetach, NoDetachOptionKeepsTheProcess) {
  char program[] = "prog";
  char option[] = "--nodetach";
  char* argv[] = {program, option, nullptr};
  const mode_t old = ::umask(077);
  EXPECT_TRUE(SystemTools::detachFromParent(2, argv));
  EXPECT_EQ(022u, ::umask(old));
}

TEST(SystemToolsDetach, DetachingForksAChildThatGoesOn) {
  TempDir dir;
  const std::string marker = dir.file("child-ran");
  char program[] = "prog";
  char* argv[] = {program, nullptr};
  if (SystemTools::detachFromParent(1, argv)) {
    // The child: a new session whose standard input is the null device.
    const bool alone = ::getsid(0) == ::getpid() && ::isatty(0) == 0;
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0 && ::write(fd, alone ? "y" : "n", 1) == 1) ::close(fd);
    ::_exit(0);
  }
  // The parent goes on at once; wait for the child's mark (for well under a second).
  std::string mark;
  for (int i = 0; i < 200 && mark.empty(); ++i) {
    mark = ZorvatTest::readFile(marker);
    if (mark.empty()) ::usleep(5000);
  }
  EXPECT_EQ("y", mark);
}

// The real machine: forms only, never its values.
TEST(SystemToolsThisMachine, EveryDetailHasASensibleForm) {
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
  EXPECT_TRUE(!version.empty() && version.size() % 2 == 0 && isDigits(version)) << version;
  EXPECT_FALSE(SystemTools::obtain(SystemTools::Architecture).empty());
  const std::string machine = SystemTools::obtain(SystemTools::MachineName);
  EXPECT_FALSE(machine.empty());
  EXPECT_EQ(std::string::npos, machine.find('.'));
  EXPECT_EQ(0u, SystemTools::obtain(SystemTools::HostName).find(machine));
  EXPECT_FALSE(SystemTools::obtain(SystemTools::Domain).empty());
  EXPECT_EQ(SystemTools::lookupUserName(::getuid()), SystemTools::obtain(SystemTools::User));
  const std::string keyboard = SystemTools::obtain(SystemTools::KeyboardLanguage);
  EXPECT_TRUE(keyboard.empty() || keyboard.find(':') != std::string::npos) << keyboard;

  EXPECT_GT(SystemTools::getPeakRSS(), 0u);
  EXPECT_GT(SystemTools::getCurrentRSS(), 0u);
  EXPECT_LE(SystemTools::getPrivateUsage(), SystemTools::getCurrentRSS());
  const std::string group = SystemTools::lookupGroupName(::getgid());
  if (!group.empty()) {
    EXPECT_EQ(1u, SystemTools::obtainGroups().count(group));
  }

  const std::string report = SystemTools::getReport();
  EXPECT_EQ(0u, report.find("Version: "));
  EXPECT_NE(std::string::npos, report.find("\nCPU utilization: "));
  EXPECT_EQ('\n', report.back());
}

}  // namespace
