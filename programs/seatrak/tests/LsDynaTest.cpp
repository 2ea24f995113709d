#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/SeatrakSearcher.h"
#include "common/StringTools.h"
#include "common/TimeSpan.h"
#include "common/Tokenizer.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/licensetypes/LsDyna.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using SeatrakTest::toolArguments;
using Zorvat::DateTime;
using Zorvat::LsDyna;

// An LS-DYNA type whose build readers the tests call with texts.
class OpenLsDyna : public Fed<LsDyna> {
 public:
  void readServer(const std::string& text) {
    Zorvat::SeatrakSearcher searcher(std::string("\n"));
    Zorvat::Tokenizer tokens(text, &searcher);
    parseServerInformation(tokens);
  }
  void readLicenses(const std::string& text) {
    Zorvat::SeatrakSearcher searcher(std::string("\n"));
    Zorvat::Tokenizer tokens(text, &searcher);
    parseLicenseInformation(tokens);
  }
  // The server and groups of the fixtures, as a build would read them.
  void learnFixtures() {
    readServer(report("lsdyna", "server.txt"));
    readLicenses(report("lsdyna", "licenses.txt"));
  }
  using LsDyna::serverInfo_;
};

// A type that runs the fake tool for its two build reports; its polls read the texts fed.
void useTool(LsDyna& type, const std::string& server = "server.txt",
             const std::string& licenses = "licenses.txt") {
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{20}));
  type.setServerArguments(toolArguments("lsdyna_status.sh", server));
  type.setProductArguments(toolArguments("lsdyna_status.sh", licenses));
}

std::string local(int year, int month, int day, int hour, int minute, int second = 0) {
  return DateTime(std::int64_t{0})
      .set(year, month, day, hour, minute, second, false)
      .toStringLocal();
}

// 2026-03-01 12:00:00 GMT: the usage lines' dates read during 2026.
constexpr std::int64_t kMarch2026 = 1772366400;

const std::string kHeader = "PROGRAM          EXPIRATION CPUS  USED   FREE    MAX | QUEUE\n";
const std::string kRule = "---------------- ----------      ----- ------ ------ | -----\n";
const std::string kJobHeader =
    "PROGRAM          EXPIRATION CPUS  USED   FREE    MAX | QUEUE JOBS  USED   FREE    MAX | "
    "QUEUE\n";

std::string groupNames(const LsDyna::ServerInfo& info) {
  std::string names;
  for (const auto& group : info.licenseGroups) {
    names += group.name + "(";
    for (const auto& program : group.programs) names += " " + program.name;
    names += " ) ";
  }
  return names;
}

class LsDynaReport : public SeatrakTest::ParserFixture {};

TEST_F(LsDynaReport, ServerInformationGivesHostAndPortOfEveryLine) {
  struct ServerCase {
    const char* text;
    const char* host;
    const char* port;
  };
  const ServerCase kCases[] = {
      {"LSTC SERVER INFORMATION\nHOSTNAME:   host1  \n  PORT: 1234\n", "host1", "1234"},
      {"Hostname: host1\nport: 1\n", "", ""},
      {"HOSTNAME: a\nHOSTNAME: b\n", "b", ""},
      // What a status run hands over: its trimmed output ends without a line feed.
      {"HOSTNAME: a\nPORT: 1234", "a", "1234"},
      {"PORT: 1234\nHOSTNAME: a", "a", "1234"},
      {"no such lines\n", "", ""},
  };
  for (const ServerCase& c : kCases) {
    SCOPED_TRACE(c.text);
    OpenLsDyna type;
    type.readServer(c.text);
    EXPECT_EQ(c.host, type.serverInfo_.serverHost);
    EXPECT_EQ(c.port, type.serverInfo_.serverPort);
  }
}

TEST_F(LsDynaReport, LicenceInformationGivesNamedGroupsOfPrograms) {
  OpenLsDyna type;
  type.readLicenses(report("lsdyna", "licenses.txt"));
  const auto& groups = type.serverInfo_.licenseGroups;
  ASSERT_EQ(
      "CDEF_GROUP_1( AB-CDEF_20 ABCCDEF_20 ) ABCD_EFGH_GROUP_2( XY-ABCD_1 XY-EFGH_1 XY-ABCD_2 ) ",
      groupNames(type.serverInfo_));
  EXPECT_EQ("28", groups[0].free);
  EXPECT_EQ("32", groups[0].max);
  EXPECT_EQ(local(2030, 6, 30, 0, 0), DateTime(groups[0].expiry).toStringLocal());
  const LsDyna::Program& first = groups[0].programs[0];
  EXPECT_EQ("20", first.version);
  EXPECT_EQ("4", first.used);
  EXPECT_EQ("16", first.max);
  EXPECT_EQ("0", first.queue);
  EXPECT_FALSE(first.jobColumns);
  EXPECT_EQ(local(2030, 12, 31, 0, 0), DateTime(first.expiry).toStringLocal());
}

TEST_F(LsDynaReport, LicenceInformationEdgeCases) {
  struct LicenceCase {
    const char* name;
    std::string text;
    const char* groups;
    const char* debugText;  // "" when nothing is logged
  };
  const std::string row = "AB-CDEF_20       12/31/2030          4     12     16 |     0\n";
  const std::string group = " LICENSE GROUP                       4     28     32 |     0\n";
  const LicenceCase kCases[] = {
      {"second table numbered 2",
       kHeader + kRule + row + group + "\n" + kHeader + kRule + "XY-ABCD_1 1/1/2031 0 1 1 | 0\n" +
           group,
       "CDEF_GROUP_1( AB-CDEF_20 ) ABCD_GROUP_2( XY-ABCD_1 ) ", ""},
      {"rows without group row are dropped", kHeader + kRule + row, "", ""},
      {"group right after the rule", kHeader + kRule + group, "GROUP_1( ) ", ""},
      // Rows that are no program rows are passed over; the rows after them still count.
      {"users listed under their programs",
       kHeader + kRule + row + " dvds3g 59005@n-c13.com 80\n ann 4101@node-a07 4\n" +
           "ABCCDEF_20 06/30/2030 0 16 16 | 0\n bob 17@b 1\n" + group,
       "CDEF_GROUP_1( AB-CDEF_20 ABCCDEF_20 ) ", ""},
      {"eight fields",
       kHeader + kRule + row + group + kHeader + kRule + "X_1 1/1/2031 0 1 1 | 0 9\n" + group,
       "CDEF_GROUP_1( AB-CDEF_20 ) GROUP_2( ) ", ""},
      {"empty line inside a table", kHeader + kRule + row + "\n" + group,
       "CDEF_GROUP_1( AB-CDEF_20 ) ", ""},
      {"dashed date", kHeader + kRule + "X_1 2030-12-31 0 1 1 | 0\n" + group, "",
       "This is new Date Format."},
      {"dashed date after a user row",
       kHeader + kRule + row + group + kHeader + kRule + row + " ann 4101@a 4\n" +
           "X_1 2030-12-31 0 1 1 | 0\n" + group,
       "CDEF_GROUP_1( AB-CDEF_20 ) ", "This is new Date Format."},
      {"only no programs running", "No programs running\n", "", "No data header found."},
      {"last group row without line end", kHeader + kRule + row + " LICENSE GROUP 4 28 32 | 0",
       "CDEF_GROUP_1( AB-CDEF_20 ) ", ""},
      {"server named above the table",
       "\nUsing user specified server 31010@lic12\n\nLICENSE INFORMATION\n\n" + kHeader + kRule +
           row + group,
       "CDEF_GROUP_1( AB-CDEF_20 ) ", ""},
  };
  for (const LicenceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::size_t warnings = messages(46).size();
    OpenLsDyna type;
    type.readLicenses(c.text);
    EXPECT_EQ(c.groups, groupNames(type.serverInfo_));
    if (*c.debugText != '\0') {
      EXPECT_TRUE(debugged(c.debugText));
      EXPECT_EQ(warnings + 1, messages(46).size());
    } else {
      EXPECT_EQ(warnings, messages(46).size());
    }
  }
}

TEST_F(LsDynaReport, RowsAreReadByTheirOwnFieldCount) {
  OpenLsDyna type;
  type.readLicenses(kJobHeader + "AB-C_D_E 12/31/2030 2 6 8 | 1 3 1 4 | 7\n" +
                    "PLAIN 12/31/2030 0 8 8 | 5\n" + " LICENSE GROUP 2 14 16 | 1 3 1 4 | 7\n");
  ASSERT_EQ(1u, type.serverInfo_.licenseGroups.size());
  const auto& programs = type.serverInfo_.licenseGroups[0].programs;
  ASSERT_EQ(2u, programs.size());
  EXPECT_TRUE(programs[0].jobColumns);
  EXPECT_EQ("7", programs[0].queue);
  EXPECT_EQ("D_E", programs[0].version);
  EXPECT_FALSE(programs[1].jobColumns);
  EXPECT_EQ("5", programs[1].queue);
  EXPECT_EQ("-1", programs[1].version);
}

TEST_F(LsDynaReport, GroupPrefixTakesEachProgramCodeOnce) {
  struct PrefixCase {
    std::vector<const char*> programs;
    const char* prefix;
  };
  const PrefixCase kCases[] = {
      {{"XY-ABCD_1", "XY-EFGH_1", "XY-ABCD_2"}, "ABCD_EFGH_"},
      {{"AB-CDEF_20", "ABCCDEF_20"}, "CDEF_"},
      {{"PLAIN", "AB"}, ""},
      {{"-x", "A_B"}, ""},
      {{"LS-DYNA", "MPPDYNA"}, "DYNA_"},
  };
  for (const PrefixCase& c : kCases) {
    LsDyna::LicenseGroup group;
    for (const char* name : c.programs) {
      LsDyna::Program program;
      program.name = name;
      group.programs.push_back(program);
    }
    EXPECT_EQ(c.prefix, LsDyna::makeGroupPrefix(group)) << c.programs.front();
  }
}

TEST_F(LsDynaReport, YearIsTheLatestInWhichTheDateHasItsWeekday) {
  struct YearCase {
    const char* day;
    const char* month;
    const char* weekday;
    int year;
  };
  const YearCase kCases[] = {
      {"5", "Jan", "Mon", 2026},  {"31", "Dec", "Wed", 2025}, {"15", "Jun", "SAT", 2024},
      {"5", "Jan", "Monday", -1}, {"5", "Foo", "Mon", -1},    {"1", "Mar", "sun", 2026},
  };
  for (const YearCase& c : kCases) {
    EXPECT_EQ(c.year, LsDyna::guessYear(c.day, c.month, c.weekday, 2026))
        << c.weekday << " " << c.month << " " << c.day;
  }
}

class LsDynaUsage : public SeatrakTest::ParserFixture {
 protected:
  LsDynaUsage() { type_.learnFixtures(); }

  ZorvatTest::FakeClock clock_{kMarch2026};
  OpenLsDyna type_;

  // The entries' handles with their licences and queued counts, per feature.
  std::vector<std::string> handles() {
    std::vector<std::string> lines;
    for (auto& feature : type_.features()) {
      std::string line = feature->getName() + "/" + feature->getTokenPool() + ":";
      for (const auto& entry : feature->getEntries()) {
        const Zorvat::Entry& e = *entry.get();
        line += " " + e.getHandle() + "=" + std::to_string(e.getLicenses()) + "," +
                std::to_string(e.getQueued());
      }
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(LsDynaUsage, RunningAndQueuedLinesGiveEntriesOnTheirProgramAndGroup) {
  ASSERT_EQ(0, type_.pollCode(report("lsdyna", "usage.txt")));
  EXPECT_EQ(
      (std::vector<std::string>{
          "AB-CDEF_20/CDEF_GROUP_1: 1234-AB-CDEF_20=4,0 88-AB-CDEF_20=-1,8",
          "ABCCDEF_20/CDEF_GROUP_1:", "ABCD_EFGH_GROUP_2/: 77-XY-ABCD_1-ABCD_EFGH_GROUP_2=2,0",
          "CDEF_GROUP_1/: 1234-AB-CDEF_20-CDEF_GROUP_1=4,0 88-AB-CDEF_20-CDEF_GROUP_1=-1,8",
          "XY-ABCD_1/ABCD_EFGH_GROUP_2: 77-XY-ABCD_1=2,0",
          "XY-ABCD_2/ABCD_EFGH_GROUP_2:", "XY-EFGH_1/ABCD_EFGH_GROUP_2:"}),
      handles());

  auto program = type_.features()[0];
  EXPECT_EQ(16, program->getLicenses());
  EXPECT_EQ("20", program->getVersion());
  EXPECT_TRUE(program->isTokenBased());
  EXPECT_EQ("31010@lic1.example.org", program->getNameGenerator().getAttribute("server"));
  const Zorvat::Entry& user1 = *entryOf(*program, "user1").get();
  EXPECT_EQ("hostA", user1.getHost());
  EXPECT_EQ("AB-CDEF_20", user1.getFeatureName());
  EXPECT_EQ("lic1.example.org", user1.getServerHost());
  EXPECT_EQ(31010, user1.getServerPort());
  EXPECT_EQ(local(2025, 12, 31, 23, 59), user1.getStartTime().toStringLocal());
  EXPECT_EQ(local(2026, 1, 5, 9, 30),
            entryOf(*type_.features()[4], "user2").get()->getStartTime().toStringLocal());
  EXPECT_EQ(local(2026, 3, 17, 16, 18),
            entryOf(*program, "user3").get()->getStartTime().toStringLocal());
  auto group = type_.features()[3];
  EXPECT_EQ(32, group->getLicenses());
  EXPECT_EQ("-1", group->getVersion());
  EXPECT_EQ("31010@lic1.example.org", type_.serverListText_);
}

TEST_F(LsDynaUsage, ProgramIdleAtTheBuildStillGetsItsUsers) {
  // XY-ABCD_1 had "0" in use and queued when the licence information was read.
  ASSERT_EQ("0", type_.serverInfo_.licenseGroups[1].programs[0].used);
  ASSERT_EQ("0", type_.serverInfo_.licenseGroups[1].programs[0].queue);
  for (int poll = 0; poll < 2; ++poll) {
    ASSERT_EQ(0, type_.pollCode("Running Programs\n u 5@h XY-ABCD_1 Mon Jan 5 09:30 3\n"));
    EXPECT_EQ(1u, type_.feature("XY-ABCD_1")->getEntries().size()) << "poll " << poll;
  }
}

TEST_F(LsDynaUsage, LinesWithoutAYearOrWithOddFieldsStillCount) {
  const Zorvat::DateTimeT now = DateTime().getDateTimeLocal();
  ASSERT_EQ(0, type_.pollCode(" a 1@h AB-CDEF_20 Mon Jan 5 09:30 2\n"
                              "Running Programs\n"
                              " b 2@h AB-CDEF_20 Monday Dec 31 23:59 1\n"
                              " c 3@h AB-CDEF_20 Wed Dec 31 9:05 1\n"
                              " d 4 AB-CDEF_20 Wed Dec 31 23:59 1\n"
                              " e 5@h AB-CDEF_20 Wed Dec 31 23:59\n"
                              "User Host Program Started # procs\n"
                              "RUNNING PROGRAMS\n"
                              " f 6@h NOT-LISTED_1 Wed Dec 31 23:59 1\n"));
  auto program = type_.features()[0];
  ASSERT_EQ("AB-CDEF_20", program->getName());
  // Before any title: neither held nor queued.
  EXPECT_EQ(0, entryOf(*program, "a").get()->getLicenses());
  EXPECT_EQ(0, entryOf(*program, "a").get()->getQueued());
  // A weekday no calendar knows: the latest such date not after today.
  EXPECT_EQ(local(2025, 12, 31, 23, 59),
            entryOf(*program, "b").get()->getStartTime().toStringLocal());
  // A time of another form: the hour and minute of now.
  EXPECT_EQ(local(2025, 12, 31, now.time.hour, now.time.minute),
            entryOf(*program, "c").get()->getStartTime().toStringLocal());
  // No '@': the whole field is the handle, the host is empty.
  EXPECT_EQ("4-AB-CDEF_20", entryOf(*program, "d").get()->getHandle());
  EXPECT_EQ("", entryOf(*program, "d").get()->getHost());
  // Seven fields, and the column titles with single blanks: passed over with a warning each.
  EXPECT_EQ(2u, messages(46).size());
  EXPECT_TRUE(debugged("This is new Usage Format."));
  EXPECT_EQ(4u, program->getEntries().size());
  // A program of no group: features for every program, no entry.
  EXPECT_EQ(7u, type_.features().size());
}

TEST_F(LsDynaUsage, JobColumnProgramsCostTheLinesCount) {
  OpenLsDyna jobs;
  jobs.readLicenses(kJobHeader + "AB-C_D 12/31/2030 2 6 8 | 1 3 1 4 | 7\n" +
                    "PLAIN 12/31/2030 0 8 8 | 0\n" + " LICENSE GROUP 2 14 16 | 1 3 1 4 | 7\n");
  ASSERT_EQ(0, jobs.pollCode("Running Programs\n u 1@h PLAIN Mon Jan 5 09:30 6\n"));
  EXPECT_EQ(6, jobs.feature("AB-C_D")->getTokenCost());
  EXPECT_EQ(1, jobs.feature("PLAIN")->getTokenCost());
  EXPECT_EQ(1u, jobs.feature("PLAIN")->getEntries().size());
}

// A tool whose command line names the server prints "Using user specified server
// <port>@<host>" above its usage report. The line was read as a program line of the wrong
// form: warning 46 at every poll, though the poll was read.
TEST_F(LsDynaUsage, ServerLineAboveTheReportIsNoUnexpectedForm) {
  for (int poll = 0; poll < 2; ++poll) {
    ASSERT_EQ(0, type_.pollCode(report("lsdyna", "usage-named-server.txt")));
    EXPECT_EQ(1u, type_.feature("AB-CDEF_20")->getEntries().size()) << "poll " << poll;
  }
  EXPECT_TRUE(messages(46).empty());
}

TEST_F(LsDynaUsage, OnlyTheServerLineItselfIsPassedOver) {
  struct ServerLineCase {
    const char* line;
    bool passedOver;
  };
  const ServerLineCase kCases[] = {
      {"Using user specified server 31010@lic12", true},
      {"  using USER specified server\t31010@lic12  ", true},
      {"Using user specified server lic12", true},
      {"Using user specified server", false},
      {"Using user specified server 31010@lic12 now", false},
      {"Using user specified servers 31010@lic12", false},
  };
  for (const ServerLineCase& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::size_t warnings = messages(46).size();
    ASSERT_EQ(0, type_.pollCode(std::string(c.line) +
                                "\nRunning Programs\n u 5@h XY-ABCD_1 Mon Jan 5 09:30 3\n"));
    EXPECT_EQ(1u, type_.feature("XY-ABCD_1")->getEntries().size());
    EXPECT_EQ(warnings + (c.passedOver ? 0 : 1), messages(46).size());
  }
}

TEST_F(LsDynaUsage, ReportWithoutUsageGivesTheIdleFeaturesOnly) {
  ASSERT_EQ(0, type_.pollCode(report("lsdyna", "idle.txt")));
  EXPECT_EQ((std::vector<std::string>{
                "ABCCDEF_20/CDEF_GROUP_1:", "ABCD_EFGH_GROUP_2/:", "XY-ABCD_1/ABCD_EFGH_GROUP_2:",
                "XY-ABCD_2/ABCD_EFGH_GROUP_2:", "XY-EFGH_1/ABCD_EFGH_GROUP_2:"}),
            handles());
  EXPECT_TRUE(messages(46).empty());
}

// ---- Builds, with the fake tool for the build reports.

TEST_F(LsDynaReport, BuildRunsTheToolThreeTimesWithTheLicenceServerInPlace) {
  const std::string arguments = dir_.file("arguments");
  ZorvatTest::ScopedEnv record("ZORVAT_FAKE_ARGS", arguments);
  LsDyna type;
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{20}));
  type.setLicenseServer("  31010@lic1 ");
  type.setServerArguments(toolArguments("lsdyna_status.sh", "server.txt -s $license-server -R"));
  type.setProductArguments(toolArguments("lsdyna_status.sh", "licenses.txt -s $license-server -r"));
  type.setStatusArguments(toolArguments("lsdyna_status.sh", "usage.txt -s $license-server"));
  ASSERT_TRUE(type.buildDataStructure());
  EXPECT_EQ("-s 31010@lic1 -R\n-s 31010@lic1 -r\n-s 31010@lic1\n", ZorvatTest::readFile(arguments));
  EXPECT_EQ("lic1.example.org", type.getServerInfo().serverHost);
  EXPECT_EQ(2u, type.getServerInfo().licenseGroups.size());
}

TEST_F(LsDynaReport, BuildReadsReportsThatNameTheServer) {
  Fed<LsDyna> type;
  useTool(type, "server.txt", "licenses-named-server.txt");
  ASSERT_TRUE(type.build(report("lsdyna", "usage-named-server.txt")));
  ASSERT_EQ(1u, type.getServerInfo().licenseGroups.size());
  EXPECT_EQ(2u, type.getServerInfo().licenseGroups[0].programs.size());
  EXPECT_TRUE(messages(46).empty());
}

TEST_F(LsDynaReport, BuildRejectsReportsOfTheWrongKind) {
  struct BuildCase {
    const char* server;
    const char* licenses;
  };
  const BuildCase kCases[] = {{"licenses.txt", "licenses.txt"}, {"server.txt", "server.txt"}};
  for (const BuildCase& c : kCases) {
    SCOPED_TRACE(c.server + std::string(" ") + c.licenses);
    Fed<LsDyna> type;
    useTool(type, c.server, c.licenses);
    EXPECT_FALSE(type.build(report("lsdyna", "usage.txt")));
  }
  EXPECT_EQ(2u, messages(46).size());
}

// A build whose usage report could not be read is tried again at the next poll time; the
// second try added the groups of its licence report to those of the first, so every program
// stood twice in the structure.
TEST_F(LsDynaReport, BuildTriedAgainReadsTheLicenceGroupsAfresh) {
  Fed<LsDyna> type;
  useTool(type);
  EXPECT_FALSE(type.build("Cannot connect to license server\n"));
  ASSERT_TRUE(type.isStatusUnreadable());
  type.clearStatusUnreadable();
  ASSERT_TRUE(type.build(report("lsdyna", "usage.txt")));
  EXPECT_EQ(2u, type.getServerInfo().licenseGroups.size());
}

TEST_F(LsDynaReport, OutputOfAnotherKindFailsThePollAndKeepsThePreviousState) {
  const std::string kOthers[] = {
      "", "Cannot connect to license server\n", "\nUsing user specified server 31010@lic12\n\n",
      report("clearcase", "two-sections.txt"), report("lsdyna", "licenses.txt")};
  Fed<LsDyna> type;
  useTool(type);
  ASSERT_TRUE(type.build(report("lsdyna", "usage.txt")));
  for (const std::string& text : kOthers) {
    SCOPED_TRACE(text.substr(0, 40));
    ASSERT_EQ(0, type.pollCode(report("lsdyna", "usage.txt")));
    type.update();
    ASSERT_EQ(2u, type.feature("AB-CDEF_20")->getEntries().size());
    const auto held = type.features(true)[0];
    const std::size_t before = held->getEntries().size();
    ASSERT_GT(before, 0u);

    EXPECT_EQ(2, type.pollCode(text));
    EXPECT_TRUE(type.statusFailed_);
    EXPECT_TRUE(loggedAnywhere("LS-DYNA: Got output \""));
    type.update();
    EXPECT_EQ(before, held->getEntries().size());
    EXPECT_EQ("31010@lic1.example.org", type.serverListText_);
  }
}

TEST_F(LsDynaReport, FailedPollIsWrittenAsNineInTheDataLog) {
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  {
    Fed<LsDyna> type;
    useTool(type);
    const std::string busy = report("lsdyna", "usage.txt");
    ASSERT_NO_FATAL_FAILURE(SeatrakTest::writeGoodThenFailedPoll(
        type, "lsdyna", busy, busy, "Cannot connect to license server\n", 2));
  }
  // The fake tool notes its arguments in the same folder.
  EXPECT_TRUE(SeatrakTest::holdsOneFailedPoll(SeatrakTest::filesText(dir_.path(), "arguments")));
}

// ---- Programs first listed after the build.

// A type built from the fixtures whose later runs of the licence information print the texts
// given, one a run (the last one again once they are used up).
class LsDynaLateProgram : public SeatrakTest::ParserFixture {
 protected:
  void build(const std::vector<std::string>& later) {
    std::vector<std::string> texts{report("lsdyna", "licenses.txt")};
    texts.insert(texts.end(), later.begin(), later.end());
    std::string arguments = "\"" + counter_ + "\"";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string path = dir_.file("licenses-" + std::to_string(i) + ".txt");
      ASSERT_TRUE(ZorvatTest::writeFile(path, texts[i]));
      arguments += " \"" + path + "\"";
    }
    useTool(type_);
    type_.setProductArguments(toolArguments("report_sequence.sh", arguments));
    ASSERT_TRUE(type_.build(report("lsdyna", "usage.txt")));
  }
  // How often the licence information was read, the build's run included.
  int licenceRuns() const { return std::stoi("0" + ZorvatTest::readFile(counter_)); }
  // The licences of the feature of the data structure with that name.
  int structureLicences(const std::string& name) {
    for (auto& feature : type_.features(true)) {
      if (feature->getName() == name) return feature->getLicenses();
    }
    ADD_FAILURE() << "no feature " << name;
    return -2;
  }
  // The users of the program's feature in the data structure.
  std::vector<std::string> users(const std::string& program) {
    std::vector<std::string> names;
    for (auto& feature : type_.features(true)) {
      if (feature->getName() != program) continue;
      for (const auto& entry : feature->getEntries()) names.push_back(entry.get()->getUser());
    }
    return names;
  }

  const std::string counter_ = dir_.file("runs");
  OpenLsDyna type_;
};

// A program of a licence file the server took in after the build is in no group: its users
// were dropped for the run. The licence information is read again; the new program of a table
// that shares a program with a group joins that group, which keeps its name (every feature of
// the group is known by it), and a new table becomes a group numbered after the others. A
// program the information does not list costs no further run.
TEST_F(LsDynaLateProgram, NewProgramJoinsTheGroupOfItsTableOrANewOneAndIsLogged) {
  const std::string licenses = report("lsdyna", "licenses.txt");
  const std::string newTable = kHeader + kRule +
                               "ZZ-NEWP_3        01/31/2031          0      5      5 |     0\n" +
                               " LICENSE GROUP                       0      5      5 |     0\n\n";
  std::string grown = licenses;
  const std::string beside = "XY-ABCD_2        03/31/2031";
  grown.insert(grown.find(beside),
               "XY-WXYZ_1        01/31/2031          0     10     10 |     0\n");
  // First in the report: a new build would number every group otherwise.
  ASSERT_NO_FATAL_FAILURE(build({newTable + grown}));
  const std::string usage =
      "Running Programs\n"
      " anna 7@h1 XY-WXYZ_1 Mon Jan 5 09:30 2\n"
      " carl 8@h2 ZZ-NEWP_3 Mon Jan 5 09:30 1\n"
      " dora 9@h3 GHOST_1 Mon Jan 5 09:30 1\n"
      " bert 6@h4 AB-CDEF_20 Mon Jan 5 09:30 4\n";
  ASSERT_EQ(0, type_.pollCode(usage));
  type_.update();
  EXPECT_EQ(2, licenceRuns());
  EXPECT_EQ(
      "CDEF_GROUP_1( AB-CDEF_20 ABCCDEF_20 ) "
      "ABCD_EFGH_GROUP_2( XY-ABCD_1 XY-EFGH_1 XY-ABCD_2 XY-WXYZ_1 ) NEWP_GROUP_3( ZZ-NEWP_3 ) ",
      groupNames(type_.serverInfo_));
  EXPECT_EQ(std::vector<std::string>{"anna"}, users("XY-WXYZ_1"));
  EXPECT_EQ(std::vector<std::string>{"carl"}, users("ZZ-NEWP_3"));
  EXPECT_EQ(std::vector<std::string>{"bert"}, users("AB-CDEF_20"));
  const auto wxyz = type_.feature("XY-WXYZ_1");
  EXPECT_EQ("ABCD_EFGH_GROUP_2", wxyz->getTokenPool());
  EXPECT_EQ(10, wxyz->getLicenses());
  EXPECT_EQ((std::vector<std::string>{"bert", "anna"}), [&] {
    std::vector<std::string> both = users("CDEF_GROUP_1");
    for (const std::string& user : users("ABCD_EFGH_GROUP_2")) both.push_back(user);
    return both;
  }());

  ASSERT_EQ(0, type_.pollCode(usage));
  type_.update();
  EXPECT_EQ(2, licenceRuns());
}

// The licence information read again names the server above its table, as at the build.
TEST_F(LsDynaLateProgram, InformationReadAgainThatNamesTheServerGivesTheNewProgram) {
  std::string grown = report("lsdyna", "licenses-named-server.txt");
  grown.insert(grown.find("ABCCDEF_20"),
               "AB-WXYZ_20       12/31/2030          0      8      8 |     0\n");
  ASSERT_NO_FATAL_FAILURE(build({grown}));
  ASSERT_EQ(0, type_.pollCode("Running Programs\n anna 7@h1 AB-WXYZ_20 Mon Jan 5 09:30 2\n"));
  type_.update();
  EXPECT_EQ(2, licenceRuns());
  EXPECT_EQ(std::vector<std::string>{"anna"}, users("AB-WXYZ_20"));
  EXPECT_TRUE(messages(46).empty());
  EXPECT_TRUE(messages(58).empty());
}

// text with from replaced by to.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The licence information read again for a new program gave programs and groups the type knew
// other totals (MAX), and the type kept those of the build for the run. It takes them over,
// also from information that lists no new program, and the features of that poll's parse, of
// every later one and of the data structure carry them. A group with nothing in use at the
// build keeps its feature in every poll, though the information read again gives it FREE
// below MAX.
TEST_F(LsDynaLateProgram, TotalsOfTheInformationReadAgainAreTakenOver) {
  std::string grown = edited(report("lsdyna", "licenses.txt"),
                             "XY-ABCD_1        01/31/2031          0     10     10 |",
                             "XY-ABCD_1        01/31/2031          0     20     20 |");
  grown = edited(grown, "XY-ABCD_2        03/31/2031",
                 "XY-WXYZ_1        01/31/2031          2      8     10 |     0\n"
                 "XY-ABCD_2        03/31/2031");
  grown = edited(grown, " LICENSE GROUP                       0     30     30 |",
                 " LICENSE GROUP                       2     38     40 |");
  const std::string regrouped =
      edited(grown, " LICENSE GROUP                       4     28     32 |",
             " LICENSE GROUP                       4     36     40 |");
  ASSERT_NO_FATAL_FAILURE(build({grown, regrouped}));
  ASSERT_EQ(0, type_.pollCode("Running Programs\n"
                              " anna 7@h1 XY-WXYZ_1 Mon Jan 5 09:30 2\n"
                              " bert 6@h4 AB-CDEF_20 Mon Jan 5 09:30 4\n"));
  EXPECT_EQ(20, type_.feature("XY-ABCD_1")->getLicenses());
  EXPECT_EQ(40, type_.feature("ABCD_EFGH_GROUP_2")->getLicenses());
  type_.update();
  EXPECT_EQ(2, licenceRuns());
  EXPECT_EQ(20, structureLicences("XY-ABCD_1"));
  EXPECT_EQ(10, structureLicences("XY-EFGH_1"));
  EXPECT_EQ(40, structureLicences("ABCD_EFGH_GROUP_2"));
  EXPECT_EQ(32, structureLicences("CDEF_GROUP_1"));

  // A program the information does not list: only a total changed.
  const std::string ghost =
      "Running Programs\n"
      " bert 6@h4 AB-CDEF_20 Mon Jan 5 09:30 4\n"
      " dora 9@h3 GHOST_1 Mon Jan 5 09:30 1\n";
  ASSERT_EQ(0, type_.pollCode(ghost));
  type_.update();
  EXPECT_EQ(3, licenceRuns());
  EXPECT_EQ(40, type_.feature("CDEF_GROUP_1")->getLicenses());
  EXPECT_EQ(40, structureLicences("CDEF_GROUP_1"));
  EXPECT_EQ(40, type_.feature("ABCD_EFGH_GROUP_2")->getLicenses());

  ASSERT_EQ(0, type_.pollCode(ghost));
  type_.update();
  EXPECT_EQ(3, licenceRuns());
  EXPECT_EQ(40, type_.feature("CDEF_GROUP_1")->getLicenses());
  EXPECT_EQ(20, type_.feature("XY-ABCD_1")->getLicenses());
  EXPECT_TRUE(messages(45).empty());
}

// The licence information read again for a new program may fail: the poll keeps the usage of
// the programs it knows, and the next poll that names the program tries again. Information
// read again that listed no program (a server whose licences were not loaded yet) had the
// program remembered as one it does not list: its users were never logged, and no warning said
// so. It is information that cannot be read as well, and so is information with a total that is
// no count, which would fail every later parse: the known totals stay.
struct UnreadableInformationCase {
  const char* name;
  // The output of the second run of the information: a text, or a report of the test data.
  const char* output;
  const char* report;
  const char* reason;
};

// Names the case in test listings (instead of its bytes).
void PrintTo(const UnreadableInformationCase& c, std::ostream* out) { *out << c.name; }

const UnreadableInformationCase kUnreadableInformation[] = {
    {"ToolFailed", "Cannot connect to license server\n", nullptr,
     "its output holds no licence information"},
    {"NoProgramListed", nullptr, "licenses-group-only.txt", "it lists no program"},
    {"TotalIsNoCount",
     "PROGRAM          EXPIRATION CPUS  USED   FREE    MAX | QUEUE\n"
     "---------------- ----------      ----- ------ ------ | -----\n"
     "AB-CDEF_20       12/31/2030          4     44     48 |     0\n"
     "XY-WXYZ_1        01/31/2031          0     10 99999999999 |     0\n"
     " LICENSE GROUP                       4     44     48 |     0\n",
     nullptr,
     "its licence information could not be read (MAX \"99999999999\" is beyond 2147483647)"},
};

class UnreadableInformation : public LsDynaLateProgram,
                              public testing::WithParamInterface<UnreadableInformationCase> {};

TEST_P(UnreadableInformation, CostsThePollNothingAndIsReadAgainAtTheNextPoll) {
  const UnreadableInformationCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      build({c.report != nullptr ? report("lsdyna", c.report) : std::string(c.output)}));
  const std::string usage =
      "Running Programs\n"
      " anna 7@h1 XY-WXYZ_1 Mon Jan 5 09:30 2\n"
      " bert 6@h4 AB-CDEF_20 Mon Jan 5 09:30 4\n";
  ASSERT_EQ(0, type_.pollCode(usage));
  type_.update();
  EXPECT_EQ(std::vector<std::string>{"bert"}, users("AB-CDEF_20"));
  ASSERT_EQ(1u, messages(58).size());
  EXPECT_EQ((std::vector<std::string>{"LS-DYNA", c.reason, "XY-WXYZ_1"}), messages(58)[0].params);
  EXPECT_EQ(16, type_.feature("AB-CDEF_20")->getLicenses());
  EXPECT_EQ(32, structureLicences("CDEF_GROUP_1"));
  ASSERT_EQ(0, type_.pollCode(usage));
  EXPECT_EQ(3, licenceRuns());
}

INSTANTIATE_TEST_SUITE_P(LsDynaLateProgram, UnreadableInformation,
                         testing::ValuesIn(kUnreadableInformation),
                         [](const testing::TestParamInfo<UnreadableInformationCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(LsDynaReport, CapturedReportsOfARealServerParse) {
  const std::string dir = ZorvatTest::sharedReportsDir();
  if (dir.empty()) GTEST_SKIP() << "no shared report captures";
  const std::string licenses = ZorvatTest::readFile(
      dir + "/lsdyna/treydock__lsdyna_exporter__feature_test-featureStdout.txt");
  const std::string usage = ZorvatTest::readFile(
      dir + "/lsdyna/treydock__lsdyna_exporter__program_test-programStdout.txt");
  if (licenses.empty() || usage.empty()) GTEST_SKIP() << "no LS-DYNA captures";

  ZorvatTest::FakeClock clock(1593604800);  // 2020-07-01 12:00 GMT, when they were taken
  OpenLsDyna type;
  type.readLicenses(licenses);
  ASSERT_EQ("DYNA_GROUP_1( LS-DYNA MPPDYNA ) ", groupNames(type.serverInfo_));
  const LsDyna::LicenseGroup& group = type.serverInfo_.licenseGroups[0];
  EXPECT_EQ("2000", group.max);
  EXPECT_EQ("2000", group.free);
  EXPECT_EQ(local(2020, 7, 31, 0, 0), DateTime(group.expiry).toStringLocal());

  ASSERT_EQ(0, type.pollCode(usage));
  auto mpp = type.feature("MPPDYNA");
  ASSERT_EQ(2u, mpp->getEntries().size());
  EXPECT_EQ(28, entryOf(*mpp, "hna").get()->getLicenses());
  EXPECT_EQ("o0284.ten.osc.ed", entryOf(*mpp, "hna").get()->getHost());
  EXPECT_EQ(10, entryOf(*mpp, "sciappst").get()->getLicenses());
  EXPECT_EQ(local(2020, 3, 17, 16, 18), entryOf(*mpp, "hna").get()->getStartTime().toStringLocal());
  EXPECT_EQ(2000, mpp->getLicenses());
  EXPECT_TRUE(type.feature("LS-DYNA")->getEntries().empty());
  // The line above both reports that names the server is no line of another form.
  EXPECT_TRUE(messages(46).empty());
}

}  // namespace
