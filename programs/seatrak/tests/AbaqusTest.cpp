/*
 * Tests how the Abaqus licence type reads status reports through Fed<Abaqus>: its features,
 * entries, vendor and server list, the feature number map file and its format, and the poll codes.
 * The codes are 0 for a read report, 2 for a refused first line, 3 for a malformed line and 5 for
 * an entry with no server. The number map is static, so the fixture clears it before and after
 * each test. useMap writes a map file into the test directory and registers it, and the next
 * Abaqus object made reads it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using Zorvat::Abaqus;
using Zorvat::DateTime;

// The map is one per process: every test starts and ends without one.
struct AbaqusMap : Abaqus {
  // Deriving from Abaqus gives access to the static map state that otherwise carries over between
  // tests.
  static void forget() {
    mapFile_.clear();
    featureNames_.clear();
  }
};

class AbaqusReport : public SeatrakTest::ParserFixture {
 protected:
  AbaqusReport() { AbaqusMap::forget(); }
  ~AbaqusReport() override { AbaqusMap::forget(); }

  // A failed ASSERT here ends only useMap, not the test that called it.
  void useMap(const std::string& lines) {
    const std::string path = dir_.file("features.map");
    ASSERT_TRUE(ZorvatTest::writeFile(path, lines));
    Abaqus::setMapFile(path);
  }
};

// A status head with the column rows. Tests add entry and feature lines after it.
const std::string kHead =
    "Elan License Manager - status of lic01\n"
    "Server lic01:\n"
    "  CID   PID    User@Host,TTY    Feature  Version  Start\n"
    "  ------------------------------------------------------\n";

// The month, day and time of day of a start time in local time.
std::string monthDayTime(const DateTime& time) { return time.toStringLocal().substr(5); }

TEST_F(AbaqusReport, ReadsUsersTokensAndFeaturesOfTheReport) {
  // Maps number 12 to cae, so feature 12 is listed as "cae [12]" beside "cae".
  useMap("12=cae\n");
  Fed<Abaqus> type;
  ASSERT_EQ(0, type.pollCode(report("abaqus", "users-and-features.txt")));
  EXPECT_EQ((std::vector<std::string>{"cae", "cae [12]", "solver"}), type.featureNames());
  EXPECT_EQ("abaqus_elan", type.productNames_.getAttribute("vendor"));
  EXPECT_EQ("lic01", type.serverListText_);

  auto cae = type.feature("cae");
  ASSERT_TRUE(cae.isLive());
  EXPECT_EQ(10, cae->getLicenses());
  EXPECT_EQ("abaqus_elan", cae->getDaemon());
  EXPECT_EQ("2037-12-31T00:00:00", cae->getExpiry().toStringLocal());
  EXPECT_EQ("lic01", cae->getNameGenerator().getAttribute("cmp"));
  ASSERT_EQ(2u, cae->getEntries().size());
  const Zorvat::Entry& jdoe = *entryOf(*cae, "jdoe").get();
  EXPECT_EQ("pc7", jdoe.getHost());
  EXPECT_EQ("pts/1", jdoe.getDisplay());
  EXPECT_EQ("lic01", jdoe.getServerHost());
  EXPECT_EQ("cae", jdoe.getFeatureName());
  EXPECT_EQ(2, jdoe.getLicenses());
  EXPECT_EQ("07-15T10:20:00", monthDayTime(jdoe.getStartTime()));
  EXPECT_FALSE(DateTime() < jdoe.getStartTime());
  EXPECT_EQ(1, entryOf(*cae, "asmith").get()->getLicenses());

  auto numbered = type.feature("cae [12]");
  ASSERT_TRUE(numbered.isLive());
  EXPECT_EQ(4, numbered->getLicenses());
  // This feature has no expiry line, so its expiry is DateTime::Max.
  EXPECT_EQ(DateTime::Max, numbered->getExpiry().getInternalTime());
  ASSERT_EQ(1u, numbered->getEntries().size());
  EXPECT_EQ("bwong", numbered->getEntries()[0].get()->getUser());

  auto solver = type.feature("solver");
  ASSERT_TRUE(solver.isLive());
  EXPECT_EQ("2.1", solver->getVersion());
  EXPECT_EQ(3, solver->getLicenses());
  EXPECT_TRUE(solver->getEntries().empty());
}

TEST_F(AbaqusReport, FirstLineNamesTheVendor) {
  struct Case {
    const char* firstLine;
    const char* vendor;  // "" when the report is refused
  };
  // An empty vendor marks a first line the report is refused for, with code 2.
  const Case kCases[] = {
      {"Elan License Manager - v5", "abaqus_elan"},
      {"ELAN License Manager (GHS) - v5", "greenhill"},
      {"GHS License Manager - v1", "greenhill"},
      {"Arbortext License Manager - 2.0", "arbortext"},
      {"License Manager for Valisys/NT - 3", "valisys"},
      {"Elan Licence Manager - v5", ""},
      // Without "-" the whole report makes the marker.
      {"Elan License Manager v5", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.firstLine);
    Fed<Abaqus> type;
    // Only the first line and a server line, so the vendor comes from the first line alone.
    const int code = type.pollCode(std::string(c.firstLine) + "\nServer lic01:\n");
    if (*c.vendor == '\0') {
      EXPECT_EQ(2, code);
      continue;
    }
    EXPECT_EQ(0, code);
    EXPECT_EQ(c.vendor, type.productNames_.getAttribute("vendor"));
  }
  // The refused line is reported as the marker it made, next to the markers that are accepted.
  EXPECT_TRUE(
      debugged("Abaqus: Got output \"elanlicencemanager\", expected \"arbortextlicensemanager\" or "
               "\"elanlicensemanager\" or \"elanlicensemanager(ghs)\" or \"ghslicensemanager\" or "
               "\"licensemanagerforvalisys/nt\"."));
}

TEST_F(AbaqusReport, MapFileKeepsTheFirstLineOfANumberAndSkipsComments) {
  // The comment line is skipped, the second line for 12 is ignored, the blanks around 7 and its
  // name are trimmed and the empty line is passed over.
  useMap("# 13=x\n12=cae\n12=other\n  7 = pre post  \n\n");
  Fed<Abaqus> type;
  EXPECT_EQ("cae [12]", Abaqus::mapFeatureNumber(12));
  EXPECT_EQ("pre post [7]", Abaqus::mapFeatureNumber(7));
  // A number that is not in the map keeps its digits as its name.
  EXPECT_EQ("13", Abaqus::mapFeatureNumber(13));

  // An unmapped number with leading zeros is named by its value.
  ASSERT_EQ(0, type.pollCode(kHead.substr(0, kHead.find("  CID")) + "0099: 2 licenses\n"));
  EXPECT_EQ(std::vector<std::string>{"99"}, type.featureNames());
  EXPECT_TRUE(debugged("   Mapped feature number 0099 to \"99\"."));
}

// As Notepad saves UTF-8: the byte-order mark made the first line's number 0.
TEST_F(AbaqusReport, ByteOrderMarkBeforeTheFirstMapLineIsPassedOver) {
  // The byte-order mark, then one line that ends in CRLF.
  useMap(
      "\xEF\xBB\xBF"
      "12=cae\r\n");
  Fed<Abaqus> type;
  EXPECT_EQ("cae [12]", Abaqus::mapFeatureNumber(12));
}

TEST_F(AbaqusReport, MissingMapFileIsReportedAndLeavesNumbers) {
  // An absent file is reported in one message, with the path as its first parameter.
  Abaqus::setMapFile(dir_.file("absent.map"));
  ASSERT_EQ(1u, messages(1).size());
  EXPECT_EQ(dir_.file("absent.map"), messages(1)[0].params.at(0));
  Fed<Abaqus> type;
  EXPECT_TRUE(debugged("No Abaqus feature number-name map file registered."));
  EXPECT_EQ("12", Abaqus::mapFeatureNumber(12));

  // Registered, then gone before the first object reads it.
  useMap("12=cae\n");
  // The file is removed after it was registered, so the object made next reports it as missing.
  std::remove(dir_.file("features.map").c_str());
  Fed<Abaqus> late;
  EXPECT_EQ(2u, messages(1).size());
  EXPECT_EQ("12", Abaqus::mapFeatureNumber(12));
}

TEST_F(AbaqusReport, PackFeatureTakesOnlyTheEntriesOfItsPack) {
  Fed<Abaqus> type;
  ASSERT_EQ(0, type.pollCode(report("abaqus", "packs.txt")));
  auto first = type.feature("cae pack 1");
  auto second = type.feature("cae pack 2");
  ASSERT_TRUE(first.isLive());
  ASSERT_TRUE(second.isLive());
  ASSERT_EQ(1u, first->getEntries().size());
  EXPECT_EQ("jdoe", first->getEntries()[0].get()->getUser());
  EXPECT_EQ("1", first->getEntries()[0].get()->getPack());
  ASSERT_EQ(1u, second->getEntries().size());
  EXPECT_EQ("asmith", second->getEntries()[0].get()->getUser());
}

TEST_F(AbaqusReport, FeatureListedAgainGathersTheEntriesOfBothLines) {
  useMap("12=cae\n");
  Fed<Abaqus> type;
  // cae and 12 are each listed twice, each listing with its own entry, and both entries gather on
  // one feature.
  ASSERT_EQ(0, type.pollCode(kHead + "    12  4711   jdoe@pc7      cae  6.5  Jul 15 10:20\n"
                                     "cae: 10 licenses available\n"
                                     "    13  4712   asmith@pc9    cae  6.5  Jul 15 11:00\n"
                                     "cae: 10 licenses available\n"
                                     "  Expires Dec-31-37.\n"
                                     "    14  4713   bwong@pc3     12   1.0  Jul 15 09:00\n"
                                     "12: 4 licenses available\n"
                                     "    15  4714   cfox@pc4      12   1.0  Jul 15 09:30\n"
                                     "12: 4 licenses available\n"));
  EXPECT_EQ((std::vector<std::string>{"cae", "cae [12]"}), type.featureNames());
  EXPECT_EQ(2u, type.feature("cae")->getEntries().size());
  // A numbered feature is named only once it is read, and still finds its first listing.
  EXPECT_EQ(2u, type.feature("cae [12]")->getEntries().size());
  EXPECT_TRUE(debugged("Feature cae existed."));
}

TEST_F(AbaqusReport, ExpiredFeatureIsDroppedWithItsEntries) {
  Fed<Abaqus> type;
  // The expiry Jan-31-99 has passed, so old leaves with its entry while new stays.
  ASSERT_EQ(0, type.pollCode(kHead + "    12  4711   jdoe@pc7      old  6.5  Jul 15 10:20\n"
                                     "old: 10 licenses available\n"
                                     "  Expires Jan-31-99.\n"
                                     "new: 5 licenses available\n"));
  EXPECT_EQ(std::vector<std::string>{"new"}, type.featureNames());
  EXPECT_TRUE(debugged("Feature \"old\" has expired."));
}

TEST_F(AbaqusReport, VersionOfAFeatureLineHoldsForTheLinesAfterIt) {
  Fed<Abaqus> type;
  // pre has no version of its own and takes 6.5 from the cae line before it.
  ASSERT_EQ(0, type.pollCode("Elan License Manager - x\n"
                             "Server lic01:\n"
                             "cae, version = 6.5: 10 licenses\n"
                             "pre: 3 licenses\n"));
  EXPECT_EQ("6.5", type.feature("cae")->getVersion());
  EXPECT_EQ("6.5", type.feature("pre")->getVersion());
}

TEST_F(AbaqusReport, ReportWithoutEntriesNeedsNoServer) {
  Fed<Abaqus> type;
  ASSERT_EQ(0, type.pollCode("Elan License Manager - x\n"));
  // The text given when no server was read.
  EXPECT_EQ("{no server list}", type.serverListText_);

  // An entry, though, must have its server.
  Fed<Abaqus> noServer;
  EXPECT_EQ(5, noServer.pollCode("Elan License Manager - x\n"
                                 "    12  4711   jdoe@pc7  cae  6.5  Jul 15 10:20\n"));
}

TEST_F(AbaqusReport, MalformedLinesFailThePollWithWhatWasWrong) {
  struct Case {
    const char* name;
    std::string text;
    std::string description;
  };
  const std::string entryHead = "Elan License Manager - x\nServer lic01:\n";
  // Each case pairs a malformed line with the description the parser records for it.
  const Case kCases[] = {
      {"server without colon", "Elan License Manager - x\nServer lic01 up\n", "Server:"},
      {"blank before at", entryHead + "  1 2 jdoe @pc7 cae 6.5 Jul 15 10:20\n", "\xB7jdoe"},
      {"blank after at", entryHead + "  1 2 jdoe@ pc7 cae 6.5 Jul 15 10:20\n", "\xB7jdoe"},
      {"no at", entryHead + "  1 2 jdoe pc7 cae 6.5 Jul 15 10:20\n", "10:20\xB7"},
      {"word after host", entryHead + "  1 2 jdoe@pc7=x cae 6.5 Jul 15 10:20\n", "=TTY"},
      {"blank after comma", entryHead + "  1 2 jdoe@pc7, tty cae 6.5 Jul 15 10:20\n", "TTY"},
      {"unknown month", entryHead + "  1 2 jdoe@pc7 cae 6.5 Foo 15 10:20\n", "Month:Foo"},
      {"entry cut short", entryHead + "  1 2 jdoe@pc7 cae", "Entry"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fed<Abaqus> type;
    EXPECT_EQ(3, type.pollCode(c.text));
    EXPECT_EQ(c.description, type.lastDescription);
  }
}

TEST_F(AbaqusReport, EntriesAfterTheLastFeatureLineDoNotReachTheNextPoll) {
  Fed<Abaqus> type;
  // An entry with no feature line after it belongs to no feature, and the second poll must not
  // give it to cae.
  ASSERT_EQ(0, type.pollCode(kHead + "    12  4711   jdoe@pc7  cae  6.5  Jul 15 10:20\n"));
  ASSERT_EQ(0, type.pollCode("Elan License Manager - x\nServer lic01:\ncae: 10 licenses\n"));
  auto cae = type.feature("cae");
  ASSERT_TRUE(cae.isLive());
  EXPECT_TRUE(cae->getEntries().empty());
}

}  // namespace
