/*
 * Checks how the RLM type reads its licence files and how what it reads shapes parsed usage.
 * LicenseProbe opens the protected parser members and copies the expiry, share-option and
 * token-share state into std maps and lists that EXPECT_EQ can compare. Tests either feed single
 * lines to parseLicenseLine, or write text to disk and call setServer, setLicenseFiles and
 * readLicenseFiles in that order. The last tests parse a status report after reading a file, where
 * share options fold repeated checkouts into one entry and token lists set the licence count of a
 * token-based pool.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"

namespace {

using ParsersTest::gmt;
using Zorvat::Feature;

class LicenseProbe : public ParsersTest::Probe<Zorvat::RLM> {
 public:
  using RLM::currentLicenseFile_;
  using RLM::expiries_;
  using RLM::isSharedCheckout;
  using RLM::parseLicenseLine;
  using RLM::readLicenseFiles;
  using RLM::sharedCheckouts_;
  using RLM::shareOptions_;
  using RLM::tokenShares_;

  // Reads text as the only licence file of the type.
  bool readText(const std::string& path, const std::string& text) {
    // The file is written before setLicenseFiles sees its path; a false return there ends the call
    // without reading, and setServer gives the name that the warnings carry first.
    ZorvatTest::writeFile(path, text);
    setServer("RLM");
    if (!setLicenseFiles(path)) return false;
    return readLicenseFiles();
  }
  std::map<std::string, std::int64_t> expiryTable() const {
    std::map<std::string, std::int64_t> table;
    // Keys are product_version, e.g. "editor_2.0"; each date is reduced to its internal time, so a
    // permanent licence compares equal to kPermanent.
    for (const auto& [key, date] : expiries_) table[key] = date.getInternalTime();
    return table;
  }
  std::map<std::string, std::string> shareTable() const {
    std::map<std::string, std::string> table;
    for (const auto& [key, option] : shareOptions_) table[key] = option.shareText;
    return table;
  }
  std::vector<std::string> tokenList() const {
    std::vector<std::string> list;
    // Each share prints as "product version count", so "<a 1.0 2>" in a token list becomes "a 1.0
    // 2"; the vector keeps repeats, which the per-file counting test relies on.
    for (const TokenShare& share : tokenShares_) {
      list.push_back(share.product + " " + share.version + " " + std::to_string(share.count));
    }
    return list;
  }
};

// The zone and clock are members so they hold for the whole of each test, and dates and start-time
// years come out alike on any machine.
class RLMLicenseFileTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  ParsersTest::GmtZone zone_;
  ParsersTest::StillClock clock_{gmt(2024, 3, 31, 3, 0)};
};

const std::int64_t kPermanent = Feature::kNoExpiry;

TEST_F(RLMLicenseFileTest, ReadsExpiriesSharesAndTokenLists) {
  LicenseProbe rlm;
  rlm.setServer("RLM");
  ASSERT_TRUE(rlm.setLicenseFiles(ParsersTest::fixtureDir("rlm") + "/acme.lic"));
  ASSERT_TRUE(rlm.readLicenseFiles());
  // suite_1.0 has an expiry but no share option: a dated line keeps its expiry without one, while
  // a permanent line needs one (see the rows test).
  EXPECT_EQ((std::map<std::string, std::int64_t>{{"editor_2.0", gmt(2030, 12, 31)},
                                                 {"render_1.0", kPermanent},
                                                 {"suite_1.0", gmt(2030, 12, 31)},
                                                 {"viewer_3.0", gmt(2031, 6, 30)}}),
            rlm.expiryTable());
  // viewer's option stands on the line after it.
  EXPECT_EQ((std::map<std::string, std::string>{
                {"editor_2.0", "uh:2"}, {"render_1.0", "h"}, {"viewer_3.0", "u"}}),
            rlm.shareTable());
  EXPECT_EQ((std::vector<std::string>{"editor 2.0 2", "render 1.0 3"}), rlm.tokenList());
  // Reading also sets the product-name attribute "dir", here "rlm", the name of the directory the
  // fixture file is in.
  EXPECT_EQ("rlm", rlm.productNames_.getAttribute("dir"));
  EXPECT_EQ(ParsersTest::fixtureDir("rlm") + "/acme.lic", rlm.currentLicenseFile_);
}

struct LinesRow {
  const char* name;
  std::vector<std::string> lines;
  std::map<std::string, std::int64_t> expiries;
  std::map<std::string, std::string> shares;
  std::vector<std::string> tokens;
  const char* logged;  // a debug text that must appear, or ""
};

TEST_F(RLMLicenseFileTest, ReadsOrSkipsEachLicenseLine) {
  // Read together, the rows give the line rules: at least six fields are needed; a permanent
  // licence records an expiry only with a share option, which counts only as the first option
  // after the count; the first line of a product_version wins; month names ignore case; a date not
  // of three dash parts, or a token_unlocked line without token=, is skipped with a debug text; a
  // token entry of two words is dropped alone, and a list without its closing quote still yields
  // every entry.
  const std::vector<LinesRow> rows = {
      {"permanent without share leaves no expiry",
       {"LICENSE acme a 1.0 permanent 5"},
       {},
       {},
       {},
       ""},
      {"permanent with share expires never",
       {"LICENSE acme a 1.0 permanent 5 share=h"},
       {{"a_1.0", kPermanent}},
       {{"a_1.0", "h"}},
       {},
       ""},
      {"share only as the first option",
       {"LICENSE acme a 1.0 1-jan-2030 5 hostid=any share=u"},
       {{"a_1.0", gmt(2030, 1, 1)}},
       {},
       {},
       ""},
      {"first values win",
       {"LICENSE acme a 1.0 1-jan-2030 5 share=u", "LICENSE acme a 1.0 1-feb-2031 5 share=h"},
       {{"a_1.0", gmt(2030, 1, 1)}},
       {{"a_1.0", "u"}},
       {},
       ""},
      {"month in any case",
       {"LICENSE acme a 1.0 31-DEC-2020 5", "LICENSE acme b 1.0 31-dec-2020 5"},
       {{"a_1.0", gmt(2020, 12, 31)}, {"b_1.0", gmt(2020, 12, 31)}},
       {},
       {},
       ""},
      {"short line",
       {"LICENSE acme a 1.0 1-jan-2030"},
       {},
       {},
       {},
       "Skipping short RLM license line: \"LICENSE acme a 1.0 1-jan-2030\""},
      {"date of two parts",
       {"LICENSE acme a 1.0 1-jan 5 share=u"},
       {},
       {},
       {},
       "Skipping RLM license line with unreadable expiry: \"LICENSE acme a 1.0 1-jan 5 share=u\""},
      {"token licence without token list",
       {"LICENSE acme s 1.0 permanent token_unlocked share=u"},
       {},
       {},
       {},
       "Skipping RLM token license without a token list: \"LICENSE acme s 1.0 permanent "
       "token_unlocked share=u\""},
      {"token entry of two words",
       {"LICENSE acme s 1.0 permanent token_unlocked token=\"<a 1.0> <b 2.0 3>\""},
       {},
       {},
       {"b 2.0 3"},
       "Skipping RLM token entry \"a 1.0\""},
      {"token list without its end",
       {"LICENSE acme s 1.0 permanent token_unlocked token=\"<a 1.0 2> <b 2.0 4"},
       {},
       {},
       {"a 1.0 2", "b 2.0 4"},
       ""},
  };
  for (const LinesRow& row : rows) {
    SCOPED_TRACE(row.name);
    messenger_->records.clear();
    // A fresh probe per row, so the first-wins rule cannot carry values between rows.
    LicenseProbe rlm;
    // Malformed lines must be skipped with a message, not thrown out of the parser.
    for (const std::string& line : row.lines) ASSERT_NO_THROW(rlm.parseLicenseLine(line));
    EXPECT_EQ(row.expiries, rlm.expiryTable());
    EXPECT_EQ(row.shares, rlm.shareTable());
    EXPECT_EQ(row.tokens, rlm.tokenList());
    if (*row.logged != '\0') {
      EXPECT_TRUE(loggedAnywhere(row.logged));
    }
  }
}

struct TextRow {
  const char* name;
  const char* text;
  std::map<std::string, std::string> shares;
};

TEST_F(RLMLicenseFileTest, JoinsALicenseLineWithTheLineAfterIt) {
  // The rows show how lines join: a LICENSE line takes in the line after it unless that line
  // starts with "LICENSE", so the indented share=uh and the whole FEATURE line are appended, the
  // FEATURE line's share=h standing behind share=u and being ignored; a quoted value left open at
  // a line end pulls in the next line too; comment, HOST and ISV lines before a licence leave it
  // untouched; with a lowercase "license" line neither product gets a share.
  const TextRow rows[] = {
      {"two licence lines",
       "LICENSE acme a 1.0 permanent 1\nLICENSE acme b 1.0 permanent 1 share=h\n",
       {{"b_1.0", "h"}}},
      {"keyword compared ignoring case",
       "LICENSE acme a 1.0 permanent 1\nlicense acme b 1.0 permanent 1 share=h\n",
       {}},
      {"continued options", "LICENSE acme a 1.0 permanent 1\n   share=uh\n", {{"a_1.0", "uh"}}},
      {"another keyword is swallowed",
       "LICENSE acme a 1.0 permanent 1 share=u\nFEATURE acme b 1.0 permanent 1 share=h\n",
       {{"a_1.0", "u"}}},
      {"comments and other lines",
       "# head\n# more\nHOST lic01 any 5053\nISV acme\nLICENSE acme a 1.0 permanent 1 share=h\n",
       {{"a_1.0", "h"}}},
      {"quoted part spans lines",
       "LICENSE acme a 1.0 permanent 1 share=u note=\"two\nlines\"\nLICENSE acme b 1.0 permanent 1 "
       "share=h\n",
       {{"a_1.0", "u"}, {"b_1.0", "h"}}},
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE(row.name);
    LicenseProbe rlm;
    ASSERT_TRUE(rlm.readText(dir_.file("rows.lic"), row.text));
    EXPECT_EQ(row.shares, rlm.shareTable());
  }
}

TEST_F(RLMLicenseFileTest, RepeatedLineCountsOncePerFile) {
  const std::string line = "LICENSE acme s 1.0 permanent token_unlocked token=\"<a 1.0 2>\"\n";
  ZorvatTest::writeFile(dir_.file("one.lic"), line + line);
  ZorvatTest::writeFile(dir_.file("two.lic"), line);
  LicenseProbe rlm;
  rlm.setServer("RLM");
  // Paths are separated by ";". one.lic holds the line twice and two.lic once, and the list has
  // two entries: a repeat within a file is dropped, the same line in another file adds again.
  ASSERT_TRUE(rlm.setLicenseFiles(dir_.file("one.lic") + ";" + dir_.file("two.lic")));
  ASSERT_TRUE(rlm.readLicenseFiles());
  EXPECT_EQ((std::vector<std::string>{"a 1.0 2", "a 1.0 2"}), rlm.tokenList());
}

// A build tried again reads the files again: the token list was then counted twice, and a
// line edited in between kept the values of the last read.
TEST_F(RLMLicenseFileTest, ReadingAgainTakesTheFilesAsTheyNowStand) {
  const std::string tokens = "LICENSE acme s 1.0 permanent token_unlocked token=\"<a 1.0 2>\"\n";
  LicenseProbe rlm;
  ASSERT_TRUE(
      rlm.readText(dir_.file("site.lic"), tokens + "LICENSE acme b 1.0 1-jan-2030 5 share=u"));
  ASSERT_TRUE(
      rlm.readText(dir_.file("site.lic"), tokens + "LICENSE acme b 1.0 1-feb-2031 5 share=h"));
  // After the second read the token list is not doubled, and b_1.0 has the date and share of the
  // new text although the first line of a product_version wins within one read.
  EXPECT_EQ((std::vector<std::string>{"a 1.0 2"}), rlm.tokenList());
  EXPECT_EQ((std::map<std::string, std::int64_t>{{"b_1.0", gmt(2031, 2, 1)}}), rlm.expiryTable());
  EXPECT_EQ((std::map<std::string, std::string>{{"b_1.0", "h"}}), rlm.shareTable());
}

TEST_F(RLMLicenseFileTest, NoLicenseFileReadsNothing) {
  LicenseProbe rlm;
  rlm.setServer("RLM");
  EXPECT_TRUE(rlm.readLicenseFiles());
  EXPECT_TRUE(rlm.expiries_.empty());
  EXPECT_TRUE(messages(25).empty());
}

TEST_F(RLMLicenseFileTest, EmptyLicenseTextRejectsTheType) {
  LicenseProbe rlm;
  // Whitespace alone counts as no licence text: readText fails with one message of number 24 and
  // one of number 25, which names the type and the reason.
  EXPECT_FALSE(rlm.readText(dir_.file("empty.lic"), "\n   \n"));
  EXPECT_EQ(1u, messages(24).size());
  const auto warnings = messages(25);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"RLM", "License file invalid or inaccessible"}),
            warnings[0].params);
}

TEST_F(RLMLicenseFileTest, UnreadableFileRejectsTheType) {
  LicenseProbe rlm;
  rlm.setServer("RLM");
  ZorvatTest::writeFile(dir_.file("gone.lic"), "LICENSE acme a 1.0 permanent 1\n");
  ASSERT_TRUE(rlm.setLicenseFiles(dir_.file("gone.lic")));
  // Removed after setLicenseFiles accepted the path, so the failure comes from the read itself.
  std::remove(dir_.file("gone.lic").c_str());
  EXPECT_FALSE(rlm.readLicenseFiles());
  const auto errors = messages(3);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ("RLM", errors[0].params.at(0));
  const auto warnings = messages(25);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"RLM", "License file"}), warnings[0].params);
}

// ---- Shared checkouts.

struct ShareRow {
  const char* share;
  const char* secondHost;
  const char* secondUser;
  bool shared;
};

TEST_F(RLMLicenseFileTest, ShareKindUComparesUserAndHComparesHost) {
  // The first checkout of each row is ws1/ann. By the rows, u compares users, h hosts and uh both,
  // names and hosts compare ignoring case, the ":2" suffix matches as uh does, and an unknown kind
  // such as x shares nothing.
  const ShareRow rows[] = {
      {"u", "ws9", "ann", true},    {"u", "ws1", "bob", false},    {"h", "ws1", "bob", true},
      {"h", "ws9", "ann", false},   {"uh", "ws1", "ANN", true},    {"uh", "ws9", "ann", false},
      {"uh:2", "WS1", "ann", true}, {"uh:2", "ws1", "bob", false}, {"x", "ws1", "ann", false},
  };
  for (const ShareRow& row : rows) {
    SCOPED_TRACE(std::string(row.share) + " " + row.secondHost + " " + row.secondUser);
    LicenseProbe rlm;
    rlm.parseLicenseLine(std::string("LICENSE acme editor 2.0 permanent 5 share=") + row.share);
    EXPECT_FALSE(rlm.isSharedCheckout("editor", "2.0", "ws1", "ann"));
    EXPECT_EQ(row.shared, rlm.isSharedCheckout("editor", "2.0", row.secondHost, row.secondUser));
    // sharedCheckouts_ gets a record per checkout that did not fold: 1 when the second matched, 2
    // when not.
    EXPECT_EQ(row.shared ? 1u : 2u, rlm.sharedCheckouts_.size());
  }
}

TEST_F(RLMLicenseFileTest, SharedCheckoutsCountOnceInTheUsage) {
  LicenseProbe rlm;
  ASSERT_TRUE(
      rlm.readText(dir_.file("share.lic"), "LICENSE acme editor 2.0 permanent 5 share=uh\n"));
  rlm.parse(
      "acme ISV server status on lic01 (port 5054)\n"
      "acme license pool status on lic01 (port 5054)\neditor v2.0\n count: 5\n----\n"
      "acme license usage status on lic01 (port 5054)\n"
      "editor v2.0: ann@ws1 1/0 at 03/28 21:44 (handle: 1)\n"
      "editor v2.0: ann@ws1 1/0 at 03/28 21:45 (handle: 2)\n"
      "editor v2.0: ann@ws2 1/0 at 03/28 21:46 (handle: 3)\n");
  auto editor = rlm.product().findFeature("editor", "2");
  ASSERT_TRUE(editor.isLive());
  // Under share=uh, handle 2 repeats user and host of handle 1 and folds into it; handle 3 is on
  // ws2 and keeps its own entry.
  ASSERT_EQ(2u, editor->getEntries().size());
  EXPECT_EQ("1", editor->getEntries()[0].get()->getHandle());
  EXPECT_EQ("3", editor->getEntries()[1].get()->getHandle());
}

TEST_F(RLMLicenseFileTest, TokenBasedPoolCountsTheTokenLists) {
  LicenseProbe rlm;
  ASSERT_TRUE(rlm.readText(
      dir_.file("tokens.lic"),
      "LICENSE teclmd 360 2013.1 permanent token_unlocked token=\"<360ex 2024.04 2> <rs 2024.04 "
      "3>\"\n"));
  rlm.parse(
      "teclmd ISV server status on license.tml (port 27101)\n"
      "teclmd license pool status on license.tml (port 27101)\n"
      "\t360 v2013.1\n\t\tToken-based license\n");
  auto pool = rlm.product().findFeature("360", "2013.1");
  ASSERT_TRUE(pool.isLive());
  // The pool line says Token-based license, so its count is the sum of the token list in the file:
  // 2 + 3 = 5.
  EXPECT_EQ(5, pool->getLicenses());
}

}  // namespace
