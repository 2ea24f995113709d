/*
 * Tests the Vector license type against fake status reports: a report must open with a "# dll="
 * line, then each data line is split into semicolon-separated "key=value" pieces, where a serial
 * applies to the licenses after it. The fixture sets up a fake host, and configure points the
 * poller at a fake status tool and the report it prints. Each test builds or parses through
 * VectorProbe, which lets it read the type's own members such as keepDataLog_, products_ and
 * hasPolled_. buildDataStructure must come before poll and update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/TimeSpan.h"
#include "common/tests/FakeHostEnv.h"
#include "seatrak/licensetypes/Vector.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ModelTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"

namespace {

using VectorProbe = ParsersTest::Probe<Zorvat::Vector>;

// The machine is "alpha", the user running the poller "ann".
class VectorTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The identity and the uid of user "ann" are what the first test expects every entry to carry as
  // user "ann" on host "alpha".
  VectorTest() {
    host_.identity = Zorvat::HostEnv::Identity{"alpha.example.com", "Linux", "6.1", "x86_64"};
    host_.hosts["alpha"] = Zorvat::HostEnv::HostAnswer{"alpha.example.com", {"10.0.0.5"}};
    host_.users.push_back({"ann", 1000, 1000});
    host_.uid = 1000;
  }

  // An empty report name is used with ZORVAT_FAKE_REPORT, which then chooses the report, as
  // KnownFeaturesStayAcrossPolls does.
  void configure(VectorProbe& vector, const std::string& report) {
    vector.setServer("Vector");
    vector.setStatusCommand(SeatrakTest::toolCommand());
    vector.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
    vector.setStatusArguments(SeatrakTest::toolArguments("vector_status.sh", report));
  }
  // The features of a product as "name version entries".
  static std::vector<std::string> summary(Zorvat::Product& product) {
    std::vector<std::string> lines;
    // A feature without a serial has an empty version, so its line holds two spaces: "vFlash  1".
    for (const auto& feature : ParsersTest::featuresOf(product)) {
      lines.push_back(feature->getName() + " " + feature->getVersion() + " " +
                      std::to_string(feature->getEntries().size()));
    }
    return lines;
  }

  ZorvatTest::FakeHostEnv host_;
};

TEST_F(VectorTest, EveryLicenseIsOneHeldByThisUserOnThisHost) {
  VectorProbe vector;
  configure(vector, "status.txt");
  ASSERT_TRUE(vector.buildDataStructure());
  vector.poll(false);
  // CANoe is named twice with the same serial: held once. vFlash comes before its serial.
  EXPECT_EQ((std::vector<std::string>{"CANalyzer 4711 1", "CANoe 4711 1", "vFlash  1"}),
            summary(vector.product()));
  // By the summary's order, features[0] is CANalyzer, held once by ann.
  const auto features = ParsersTest::featuresOf(vector.product());
  EXPECT_EQ(1, features[0]->getLicenses());
  EXPECT_EQ("alpha", features[0]->getNameGenerator().getAttribute("server"));
  const Zorvat::Entry& entry = *features[0]->getEntries()[0].get();
  EXPECT_EQ("ann", entry.getUser());
  EXPECT_EQ("alpha", entry.getHost());
  EXPECT_EQ(1, entry.getLicenses());
  EXPECT_EQ("99", entry.getLockString());
  EXPECT_TRUE(vector.keepDataLog_);
}

TEST_F(VectorTest, KnownFeaturesStayAcrossPolls) {
  VectorProbe vector;
  configure(vector, "");
  ZorvatTest::ScopedEnv first("ZORVAT_FAKE_REPORT", std::string("status.txt"));
  ASSERT_TRUE(vector.buildDataStructure());
  // The build has already read status.txt; this inner setting overrides it, so the poll and update
  // read later.txt.
  ZorvatTest::ScopedEnv later("ZORVAT_FAKE_REPORT", std::string("later.txt"));
  vector.poll(false);
  vector.update();
  SeatrakTest::expectInOrderAndFindable(vector.product());
  // The product and products_ are checked alike, so both must hold the features in order and with
  // the same usage.
  SeatrakTest::expectInOrderAndFindable(*vector.products_.get());
  // vTESTstudio is new and joins the data structure with its usage; CANoe and vFlash are
  // missing now and are listed without usage.
  EXPECT_EQ((std::vector<std::string>{"CANalyzer 4711 1", "CANoe 4711 0", "vFlash  0",
                                      "vTESTstudio 5000 1"}),
            summary(vector.product()));
  EXPECT_EQ((std::vector<std::string>{"CANalyzer 4711 1", "CANoe 4711 0", "vFlash  0",
                                      "vTESTstudio 5000 1"}),
            summary(*vector.products_.get()));
}

TEST_F(VectorTest, ReportWithoutDataLineKeepsNoDataLog) {
  VectorProbe vector;
  configure(vector, "idle.txt");
  ASSERT_TRUE(vector.buildDataStructure());
  // idle.txt builds with no features at all, and without a data line no data log is kept.
  EXPECT_TRUE(summary(*vector.products_.get()).empty());
  EXPECT_FALSE(vector.keepDataLog_);
}

struct LineRow {
  const char* line;
  std::vector<std::string> features;
};

// Traced rows: a serial after its license is not applied ("A  1"); only the first '=' splits
// ("A=B"); spaces are trimmed and empty pieces skipped; "=5" is dropped but "license=" gives a
// feature with an empty name; the same license under two serials gives two features.
TEST_F(VectorTest, ReadsSerialAndLicensePieces) {
  const LineRow rows[] = {
      {"serial=123;license=A;license=B", {"A 123 1", "B 123 1"}},
      {"license=A;serial=123", {"A  1"}},
      {"license=A=B", {"A=B  1"}},
      {" serial = 7 ; license = A ;;", {"A 7 1"}},
      {"vendor=X;=5;license=", {"  1"}},
      {"serial=1;license=A;serial=2;license=A", {"A 1 1", "A 2 1"}},
  };
  for (const LineRow& row : rows) {
    SCOPED_TRACE(row.line);
    VectorProbe vector;
    // The "# dll=" line goes first so that each row reaches the parser of data lines.
    vector.parse(std::string("# dll=x.dll\n") + row.line + "\n");
    EXPECT_EQ(row.features, summary(vector.product()));
  }
}

struct ForeignRow {
  const char* name;
  const char* text;
  const char* shown;
};

TEST_F(VectorTest, RejectsReportWithoutDllLineFirst) {
  const ForeignRow rows[] = {
      {"empty", "", ""},
      {"tool error", "rlmstat: error: bad option\n", "rlmstat: error: bad option"},
      {"server down", "Cannot connect to license server\n# dll=x.dll\n",
       "Cannot connect to license server"},
      {"indented", " # dll=x.dll\nserial=1;license=A\n", " # dll=x.dll"},
      {"SlickEdit report", "server=\"27100@slick01\"\n", "server=\"27100@slick01\""},
  };
  for (const ForeignRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, so debugged sees only that row's message.
    messenger_->records.clear();
    VectorProbe vector;
    // "shown" is the first line without its line break, so an indented dll line is rejected too.
    EXPECT_EQ(Zorvat::ST_WRONG_LM, vector.parseCode(row.text));
    EXPECT_TRUE(
        debugged(std::string("Vector: Got output \"") + row.shown + "\", expected \"# dll=*\"."));
    EXPECT_FALSE(vector.keepDataLog_);
  }
}

TEST_F(VectorTest, ErrorLineFailsThePollWithItsText) {
  VectorProbe vector;
  try {
    vector.parse(ParsersTest::fixture("vector", "error.txt"));
    FAIL() << "no exception";
  } catch (const Zorvat::SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_BAD_OUTPUT, caught.getCode());
    // The error line itself, without its line break, becomes the exception's description.
    EXPECT_EQ("# Error 12: dongle removed", caught.getDescription());
  }
}

TEST_F(VectorTest, FailedBuildForgetsThePoll) {
  VectorProbe vector;
  configure(vector, "foreign.txt");
  EXPECT_FALSE(vector.buildDataStructure());
  EXPECT_FALSE(vector.hasPolled_);
  // The foreign report leaves exactly one message recorded under 25.
  EXPECT_EQ(1u, messages(25).size());
}

TEST_F(VectorTest, CopyReadsReportsLikeTheOriginal) {
  VectorProbe vector;
  vector.setServer("Vector");
  // The cast to the base makes the probe a copy of the Vector part, with its server "Vector" set
  // before the copy.
  VectorProbe copy(static_cast<const Zorvat::Vector&>(vector));
  copy.parse(ParsersTest::fixture("vector", "status.txt"));
  EXPECT_EQ(3u, ParsersTest::featuresOf(copy.product()).size());
  EXPECT_EQ("Vector", copy.getType());
}

}  // namespace
