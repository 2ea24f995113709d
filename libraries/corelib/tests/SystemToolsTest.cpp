#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>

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
using ZorvatTest::TempDir;

TEST(SystemTools, ByteOrderIsGatheredOnceAndMissingDetailsAreEmpty) {
  const std::uint16_t probe = 0x0102;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  const std::string expected = first == 0x02 ? "little" : "big";

  EXPECT_EQ(expected, SystemTools::obtain(SystemTools::Endian));
  EXPECT_TRUE(SystemTools::DetailsObtained);
  EXPECT_EQ(expected == "little", SystemTools::isLittleEndian());
  // Set by applications only, never gathered: empty.
  EXPECT_EQ("", SystemTools::obtain(SystemTools::NetworkMasterUrl));

  // Once gathered, a miss does not gather again; a reset cache gathers on its next miss.
  SystemTools::DetailsLock.lock(true);
  SystemTools::Details.erase(SystemTools::Endian);
  SystemTools::DetailsLock.unlock();
  EXPECT_EQ("", SystemTools::obtain(SystemTools::Endian));
  SystemTools::DetailsLock.lock(true);
  SystemTools::DetailsObtained = false;
  SystemTools::DetailsLock.unlock();
  EXPECT_EQ(expected, SystemTools::obtain(SystemTools::Endian));
}

struct SafeNameCase {
  const char* name;
  const char* safe;
};

TEST(SystemToolsNames, UnsafeBytesOfTheAppNameAreEscaped) {
  const SafeNameCase kCases[] = {
      {"my app.cfg", "my#032app#046cfg"}, {"a/b", "a#047b"}, {"$%&'()+-_Az9", "$%&'()+-_Az9"},
      {"\xe9:#", "#233#058#035"},         {"", ""},
  };
  for (const SafeNameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SystemTools::setAppName(c.name);
    EXPECT_EQ(c.safe, SystemTools::getAppNameSafe());
  }
  SystemTools::setAppName("");
}

TEST(SystemToolsNames, FolderKeywordsMapInAnyCase) {
  EXPECT_EQ(SystemTools::CurTemp, SystemTools::mapDirCode("CUR_Temp"));
  EXPECT_EQ(SystemTools::CurPersonal, SystemTools::mapDirCode("cur_personal"));
  EXPECT_EQ(SystemTools::SysTemp, SystemTools::mapDirCode("SYS_TEMP"));
  EXPECT_EQ(SystemTools::DirNone, SystemTools::mapDirCode("temp"));
  EXPECT_EQ(SystemTools::DirNone, SystemTools::mapDirCode(""));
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

// The operating system's own host, asked about this very process: the figures the report shows
// must be real ones on every system, not the "unknown" of a missing source.
TEST(SystemToolsThisProcess, ProcessorTimeGrowsWithBusyWork) {
  const std::uint64_t before = SystemTools::getCpuTime();
  // Work until the processor time moves on; the wall-clock bound only ends a hung source.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  volatile std::uint64_t sum = 0;
  std::uint64_t after = before;
  while (after <= before && std::chrono::steady_clock::now() < giveUp) {
    for (int i = 0; i < 1000000; ++i) sum = sum + static_cast<std::uint64_t>(i);
    after = SystemTools::getCpuTime();
  }
  EXPECT_GT(after, before);
}

TEST(SystemToolsThisProcess, MemoryFiguresAreKnown) {
  const std::uint64_t peak = SystemTools::getPeakRSS();
  const std::uint64_t current = SystemTools::getCurrentRSS();
  EXPECT_GT(current, 0u);
  EXPECT_GT(SystemTools::getPrivateUsage(), 0u);
  // Both in bytes: a peak in KiB (or a current size in pages) would be a thousandth of the
  // other. Linux notes its peak lazily, so the two are held to the same size, not to an order.
  EXPECT_GT(peak, current / 2);
  EXPECT_GT(current, peak / 2);
  EXPECT_GT(SystemHost::current().pageSize(), 0u);
  // The memory lines read "N/A" only for a size of 0. Utilisation may read "N/A" as well, for a
  // process younger than the clock's step, so it is not looked at here.
  std::istringstream report(SystemTools::getReport());
  for (std::string line; std::getline(report, line);) {
    if (line.rfind("Memory usage", 0) == 0) {
      EXPECT_EQ(std::string::npos, line.find("N/A")) << line;
    }
  }
}

TEST(SystemToolsThisProcess, SmallFilesAreReadWholeAndAsStored) {
  TempDir dir;
  const std::string path = dir.file("figures");
  const char kBytes[] = "100 25 5\r\n\0tail";  // line end and NUL kept as they are
  const std::string content(kBytes, sizeof kBytes - 1);
  ASSERT_TRUE(ZorvatTest::writeFile(path, content));
  std::string text = "old";
  EXPECT_TRUE(SystemHost::current().readSmallFile(path, &text));
  EXPECT_EQ(content, text);
  text = "old";
  EXPECT_FALSE(SystemHost::current().readSmallFile(dir.file("missing"), &text));
  EXPECT_EQ("old", text);
}

}  // namespace
