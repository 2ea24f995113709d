/*
 * Checks how the Flex poller turns the user lines of an lmstat report into entries, and how it
 * files features under products, token pools and asset IDs. Each test builds a report from
 * lmstatHeader and, mostly, blockWith, and passes it to a FlexProbe through readReport; some first
 * load licence file text with readLicenseText. The tests then check the status features and their
 * entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatrak/tests/FlexTestSupport.h"

namespace {

using SeatrakTest::FlexProbe;
using SeatrakTest::lmstatHeader;
using Zorvat::Entry;
using Zorvat::Flex;
using Zorvat::LicenseType;

// A report of one feature f1, version 2.0, whose block lists the given user lines.
std::string blockWith(const std::string& userLines, const std::string& kind = "floating license") {
  // The totals in the block header stay fixed whatever userLines holds. The caller must indent
  // each user line itself, and the closing newline ends the last one.
  return lmstatHeader() +
         "Users of f1:  (Total of 9 licenses issued;  Total of 1 licenses in use)\n\n"
         "  \"f1\" v2.0, vendor: v, expiry: permanent\n  " +
         kind + "\n\n" + userLines + "\n";
}

// The tests share flex_. entriesOf joins the entries of every status feature with the name, in
// status order, so a feature split into several blocks reads as one list.
class FlexEntryTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The entries of every status feature named name.
  std::vector<const Entry*> entriesOf(const std::string& name) const {
    std::vector<const Entry*> entries;
    for (const Flex::FeatureRef& feature : flex_.status()) {
      if (feature->getName() != name) continue;
      for (const auto& entry : feature->getEntries()) entries.push_back(entry.get());
    }
    return entries;
  }
  std::vector<std::string> usersOf(const std::string& name) const {
    std::vector<std::string> users;
    for (const Entry* entry : entriesOf(name)) users.push_back(entry->getUser());
    return users;
  }

  FlexProbe flex_;
};

// Expected fields for one user line. The version is written without its "v" and, in these rows,
// without a trailing ".0". A line with no server part expects an empty server host, port 0 and
// handle "0".
struct EntryCase {
  const char* line;
  const char* user;
  const char* host;
  const char* display;
  const char* version;
  const char* serverHost;
  int port;
  const char* handle;
  int licenses;
  int month;  // of the start time; 0: not checked
  int day;
  int hour;
  int minute;
};

// Among the rows: a number alone in the display place gives an empty display, and "# 4 licenses"
// or a PID suffix leave the count at 1. "John Doe" splits into user John and host Doe, and colons
// in names become underscores.
const EntryCase kEntries[] = {
    {"jdoe host1 /dev/pts/1 (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15", "jdoe", "host1",
     "/dev/pts/1", "2", "lmhost", 27000, "1234", 1, 3, 4, 9, 15},
    {"jdoe host1 /dev/pts/1 (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15, 2 licenses", "jdoe",
     "host1", "/dev/pts/1", "2", "lmhost", 27000, "1234", 2, 3, 4, 9, 15},
    {"ACTIVATED LICENSE(S) host2 disp x (v2.0) (lmhost/27000 77), start Tue 5/6 7:08",
     "ACTIVATED LICENSE(S)", "host2", "disp x", "2", "lmhost", 27000, "77", 1, 5, 6, 7, 8},
    {"jdoe host1 12345 (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15", "jdoe", "host1", "", "2",
     "lmhost", 27000, "1234", 1, 3, 4, 9, 15},
    {"jdoe host1 d e f (v2.0), start Mon 3/4 9:15", "jdoe", "host1", "d e f", "2", "", 0, "0", 1, 3,
     4, 9, 15},
    {"jdoe host1 d (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15 # 4 licenses", "jdoe", "host1",
     "d", "2", "lmhost", 27000, "1234", 1, 3, 4, 9, 15},
    {"user1 host display (v50) (host.example.com/27004 401), start Mon 2/10 0:10, PID: 2924522",
     "user1", "host", "display", "50", "host.example.com", 27004, "401", 1, 2, 10, 0, 10},
    {"John Doe host d (v2.0) (lmhost/27000 5), start Mon 3/4 9:15", "John", "Doe", "host d", "2",
     "lmhost", 27000, "5", 1, 3, 4, 9, 15},
    {"a:b h:1 d:2 (v2.0) (lmhost/27000 5), start Mon 3/4 9:15", "a_b", "h_1", "d_2", "2", "lmhost",
     27000, "5", 1, 3, 4, 9, 15},
};

TEST_F(FlexEntryTest, ReadsTheFieldsOfAUserLine) {
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.line);
    // A fresh probe per row keeps one row's entry from adding to the next, which the size check of
    // one entry relies on.
    FlexProbe flex;
    flex.readReport(blockWith(std::string("    ") + c.line));
    const Flex::FeatureRef f = flex.statusFeature("f1");
    ASSERT_EQ(1u, f->getEntries().size());
    const Entry& e = *f->getEntries()[0].get();
    EXPECT_EQ(c.user, e.getUser());
    EXPECT_EQ(c.host, e.getHost());
    EXPECT_EQ(c.display, e.getDisplay());
    EXPECT_EQ(c.version, e.getVersion());
    EXPECT_EQ(c.serverHost, e.getServerHost());
    EXPECT_EQ(c.port, e.getServerPort());
    EXPECT_EQ(c.handle, e.getHandle());
    EXPECT_EQ(c.licenses, e.getLicenses());
    EXPECT_EQ(0, e.getQueued());
    // "99" is the lock string every floating entry in these rows expects.
    EXPECT_EQ("99", e.getLockString());
    EXPECT_EQ(LicenseType::makeStartTime(c.month, c.day, c.hour, c.minute), e.getStartTime());
  }
}

// A queued request stores the marker kQueuedRequest in place of a licence count. The requested
// number goes to getQueued, and the handle is still read.
TEST_F(FlexEntryTest, QueuedRequestHasNoLicences) {
  flex_.readReport(
      blockWith("    jdoe host1 /dev/pts/1 (v2.0) (lmhost/27000 1234) queued for 3 licenses"));
  const std::vector<const Entry*> entries = entriesOf("f1");
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(3, entries[0]->getQueued());
  EXPECT_EQ(Entry::kQueuedRequest, entries[0]->getLicenses());
  EXPECT_EQ("1234", entries[0]->getHandle());
}

// Only a single linger number is kept. The "885098 / 1340160" form reads as 0.
TEST_F(FlexEntryTest, ReadsTheLingerTime) {
  flex_.readReport(
      blockWith("    jdoe host1 d (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15 (linger: 600)\n"
                "    ann host2 d (v2.0) (lmhost/27000 1235), start Mon 3/4 9:15  (linger: 885098 / "
                "1340160)"));
  const std::vector<const Entry*> entries = entriesOf("f1");
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(600, entries[0]->getLinger());
  EXPECT_EQ(0, entries[1]->getLinger());
}

// Of these four lines only jdoe's is a usage line. A short line containing "start", a reservation
// line and a "RESERVATION x" line give no entry.
TEST_F(FlexEntryTest, LinesThatAreNoUsageAreDropped) {
  flex_.readReport(
      blockWith("    a b start c\n"
                "        1 RESERVATION for GROUP DED (SERVER1/1713)\n"
                "    RESERVATION x start y z w v u t\n"
                "    jdoe host1 d (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15"));
  EXPECT_EQ(std::vector<std::string>{"jdoe"}, usersOf("f1"));
}

// A start time cut off at the end of its line reads as all zeros. The next line is still read as
// its own entry and is not taken into the first.
TEST_F(FlexEntryTest, LineOfTheNextLineIsNotReadIntoAnEntry) {
  flex_.readReport(
      blockWith("    jdoe host1 d (v2.0) (lmhost/27000 1234), start Mon\n"
                "    ann host2 d (v2.0) (lmhost/27000 1235), start Mon 3/4 9:15"));
  const std::vector<const Entry*> entries = entriesOf("f1");
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(LicenseType::makeStartTime(0, 0, 0, 0), entries[0]->getStartTime());
  EXPECT_EQ("ann", entries[1]->getUser());
}

// setTokenBased comes before readLicenseText. Both lines, one with display "f1:TOKEN" and one with
// display "TOKEN", put their usage on TOKEN. Its version is expected to be "10", the higher of the
// two TOKEN FEATURE lines.
TEST_F(FlexEntryTest, TokenWordMovesTheUsageToTheTokenFeature) {
  flex_.setTokenBased();
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f1 v 2.0 permanent 10 K1\n"
      "FEATURE TOKEN v 3.0 permanent 1 K2\n"
      "FEATURE TOKEN v 10.0 permanent 1 K3\n");
  flex_.readReport(
      blockWith("    jdoe host1 f1:TOKEN (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15\n"
                "    ann host2 TOKEN (v2.0) (lmhost/27000 1235), start Mon 3/4 9:15"));
  const Flex::FeatureRef token = flex_.statusFeature("TOKEN");
  EXPECT_EQ("f1", token->getTokenPool());
  EXPECT_EQ("10", token->getVersion());
  EXPECT_TRUE(token->isTokenBased());
  EXPECT_EQ((std::vector<std::string>{"jdoe", "ann"}), usersOf("TOKEN"));
  // Both lines also leave an entry on the base feature f1. The first of these has its handle
  // prefixed "base_" and an empty display.
  const std::vector<const Entry*> base = entriesOf("f1");
  ASSERT_EQ(2u, base.size());
  EXPECT_EQ("base_1234", base[0]->getHandle());
  EXPECT_EQ("", base[0]->getDisplay());
}

// ID A holds 2 licences and B holds 1. u1 and u2 fill A and u3 fills B. u4, past both counts, is
// listed under A, while A's used count stays at 2.
TEST_F(FlexEntryTest, FloatingUsageFillsTheIdRecordsInOrder) {
  flex_.readLicenseText(
      "VENDOR v\n"
      "FEATURE f1 v 2.0 permanent 2 K1 asset_info=A\n"
      "FEATURE f1 v 2.0 permanent 1 K2 asset_info=B\n");
  flex_.readReport(
      blockWith("    u1 h d (v2.0) (lmhost/27000 1), start Mon 3/4 9:15\n"
                "    u2 h d (v2.0) (lmhost/27000 2), start Mon 3/4 9:15\n"
                "    u3 h d (v2.0) (lmhost/27000 3), start Mon 3/4 9:15\n"
                "    u4 h d (v2.0) (lmhost/27000 4), start Mon 3/4 9:15"));
  EXPECT_EQ((std::vector<std::string>{"u1", "u2", "u4"}), usersOf("f1 (ID=A)"));
  EXPECT_EQ(std::vector<std::string>{"u3"}, usersOf("f1 (ID=B)"));
  EXPECT_EQ(2, flex_.floatingIds_.at("f1").at("A").used);
  EXPECT_EQ(1, flex_.floatingIds_.at("f1").at("B").used);
}

// The report names only the component c, but the package p from the licence text also shows as a
// status feature, and both fall under product v.
TEST_F(FlexEntryTest, FeatureOfAPackageBecomesItsComponent) {
  flex_.readLicenseText("VENDOR v\nPACKAGE p v 1.0 K COMPONENTS=\"c:1.0\"\n");
  flex_.readReport(lmstatHeader() +
                   "Users of c:  (Total of 4 licenses issued;  Total of 0 licenses in use)\n\n");
  EXPECT_EQ(std::vector<std::string>{"v"}, FlexProbe::productNames(flex_.latestStatus_));
  EXPECT_EQ(Zorvat::Feature::kKindComponent, flex_.statusFeature("c")->getKind());
  EXPECT_EQ(Zorvat::Feature::kKindPackage, flex_.statusFeature("p")->getKind());
}

// stray appears in no licence file line, so it lands in the product "<<unknown>>", listed after v.
TEST_F(FlexEntryTest, FeatureFoundNowhereGoesToTheUnknownProduct) {
  flex_.readLicenseText("VENDOR v\nFEATURE known v 1.0 permanent 2 K\n");
  flex_.readReport(lmstatHeader() +
                   "Users of known:  (Total of 2 licenses issued;  Total of 0 licenses in use)\n\n"
                   "Users of stray:  (Total of 1 license issued;  Total of 0 licenses in use)\n\n");
  EXPECT_EQ((std::vector<std::string>{"v", "<<unknown>>"}),
            FlexProbe::productNames(flex_.latestStatus_));
}

}  // namespace
