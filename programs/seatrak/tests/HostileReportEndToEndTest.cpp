// Reports that a licence server, or a tool gone wrong, may print and that made the built
// seatrak write counts no reader can trust: each case runs the program against fake status
// tools and reads the signed data log it leaves.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureLicensesField;
using SeatrakTest::kLicensesField;
using SeatrakTest::kQueuedField;
using SeatrakTest::kUserField;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::withField;

class HostileReportEndToEnd : public SeatrakTest::UsageEndToEnd {
 protected:
  // No count of a record is negative.
  static void expectNoNegativeCount(const Block& block) {
    for (const Record& record : block) {
      for (std::size_t field = kFeatureLicensesField; field <= kQueuedField; ++field) {
        if (field < record.size()) {
          EXPECT_NE('-', record[field][0]) << joined(block);
        }
      }
    }
  }
};

// A queued request printed twice with the same user, host and handle was one entry of the
// two requests' licence marks added up: in use -2 (SimpleFlex and Flex "queued for 3
// licenses" gave -2:3, LS-DYNA's Queued Programs line -2:8). The two stay one request, and
// wait for the licences of both; beside a checkout of the same handle a request adds its
// queued licences and none in use.
TEST_F(HostileReportEndToEnd, QueuedRequestPrintedTwiceIsOneRequestForTheLicencesOfBoth) {
  const std::string bwong = "    bwong ws3 /dev/pts/4 (v2.0) (lic2/27000 303)";
  const std::string queued = bwong + " queued for 3 licenses";
  const std::string cdoe = "    cdoe ws4 /dev/pts/2 (v1.0) (lic2/27000 404)";
  const std::string lsdynaQueued =
      "   user3    88@hostC               AB-CDEF_20           Tue Mar 17 16:18     8";
  // Flex: bwong's request twice; cdoe holds one licence of mesher and waits for three more
  // under the same handle.
  std::string flex = ZorvatTest::readFile(reportPath("flex", "busy.txt"));
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{bwong + ", start Tue 3/4 8:40", queued + "\n" + queued},
        {cdoe + ", start Mon 3/3 10:00",
         cdoe + ", start Mon 3/3 10:00\n" + cdoe + " queued for 3 licenses"}}) {
    ASSERT_NE(std::string::npos, flex.find(from)) << from;
    flex.replace(flex.find(from), from.size(), to);
  }
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("flex.txt"), flex));
  struct Request {
    const char* type;
    const char* user;
    const char* inUse;
    const char* queued;
  };
  const Request requests[] = {{"SimpleFlex", "bwong", " ", "6"},
                              {"Flex", "bwong", " ", "6"},
                              {"Flex", "cdoe", "1", "3"},
                              {"LS-DYNA", "user3", " ", "16"}};
  configure(sequenceEntry("simpleflex", "SimpleFlex",
                          {editedReport("simpleflex", "two-vendors.txt",
                                        bwong + " queued for 1 license", queued + "\n" + queued)},
                          "      license-server (String) = \"27000@lic2\" { }\n") +
            sequenceEntry("flex", "Flex", {install_.path("flex.txt")},
                          "      license-file (FileName) = \"" + reportPath("flex", "site.lic") +
                              "\" { }\n") +
            sequenceEntry("lsdyna", "LS-DYNA",
                          {reportPath("lsdyna", "server.txt"), reportPath("lsdyna", "licenses.txt"),
                           editedReport("lsdyna", "usage.txt", lsdynaQueued,
                                        lsdynaQueued + "\n" + lsdynaQueued)},
                          "", {"server_arguments", "product_arguments"}));
  ASSERT_TRUE(run(1));
  for (const Request& r : requests) {
    SCOPED_TRACE(std::string(r.type) + " " + r.user);
    const std::vector<Block> blocks = blocksOf(r.type);
    ASSERT_EQ(1u, blocks.size());
    expectNoNegativeCount(blocks[0]);
    const Block records = withField(blocks[0], kUserField, r.user);
    ASSERT_FALSE(records.empty()) << joined(blocks[0]);
    for (const Record& record : records) {
      ASSERT_TRUE(isEntry(record)) << joined(records);
      EXPECT_EQ(r.inUse, record[kLicensesField]) << joined(records);
      EXPECT_EQ(r.queued, record[kQueuedField]) << joined(records);
    }
  }
}

// A report with a number beyond the range of a count, or a negative count: GenericLicense
// "licenses=99999999999" wrote the licence count 2147483647, the mark for "uncounted", and
// the same in use wrote "2.14748e+09"; a negative count in use (GenericLicense, RLM, LM-X,
// Flex) dropped its checkout without a word. Each such poll fails (9) and the usage written
// before stands; the next good report writes it again, none of it ended.
TEST_F(HostileReportEndToEnd, CountThatDoesNotFitOrIsNegativeFailsThePoll) {
  struct Case {
    const char* type;
    const char* folder;
    const char* report;
    // The count of the report and what each failing poll puts in its place.
    std::vector<std::pair<std::string, std::string>> edits;
    // The reports its build reads first.
    int buildReports;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"GenericLicense",
       "genericlicense",
       "example.txt",
       {{"licenses=20", "licenses=99999999999"},
        {"licenses=1;", "licenses=99999999999;"},
        {"licenses=1;", "licenses=-1;"}},
       1,
       ""},
      {"RLM",
       "rlm",
       "pools.txt",
       {{"count: 10,", "count: 99999999999,"}, {"alice@ws01 1/0", "alice@ws01 -1/0"}},
       1,
       ""},
      {"LM-X",
       "lmx",
       "servers.txt",
       {{"TOTAL_LICENSES=\"10\"", "TOTAL_LICENSES=\"99999999999\""},
        {"USED_LICENSES=\"1\" LOGIN_TIME=\"2024-05-02 08:15\"",
         "USED_LICENSES=\"-1\" LOGIN_TIME=\"2024-05-02 08:15\""}},
       1,
       "      license-server (String) = \"lic1\" { }\n"},
      {"Flex",
       "flex",
       "busy.txt",
       {{"8:05, 2 licenses", "8:05, 99999999999 licenses"},
        {"8:05, 2 licenses", "8:05, -2 licenses"}},
       0,
       "      license-file (FileName) = \"" + reportPath("flex", "site.lic") + "\" { }\n"},
  };
  std::string entries;
  for (const Case& c : cases) {
    const std::string good = reportPath(c.folder, c.report);
    std::vector<std::string> reports(static_cast<std::size_t>(c.buildReports) + 1, good);
    const std::string text = ZorvatTest::readFile(good);
    for (std::size_t i = 0; i < c.edits.size(); ++i) {
      const auto& [from, to] = c.edits[i];
      std::string edited = text;
      ASSERT_NE(std::string::npos, edited.find(from)) << c.type << ": " << from;
      edited.replace(edited.find(from), from.size(), to);
      const std::string path = install_.path(std::string(c.folder) + "-" + std::to_string(i));
      ASSERT_TRUE(ZorvatTest::writeFile(path, edited));
      reports.push_back(path);
    }
    reports.push_back(good);
    entries += sequenceEntry(c.folder, c.type, reports, c.keys);
  }
  configure(entries);
  // The good report again after the failed polls, and once more where fewer polls failed.
  constexpr std::size_t kPolls = 5;
  ASSERT_TRUE(run(static_cast<int>(kPolls)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<Block> blocks = blocksOf(c.type);
    ASSERT_EQ(kPolls, blocks.size());
    const std::size_t again = c.edits.size() + 1;
    for (std::size_t i = 1; i < again; ++i) {
      EXPECT_TRUE(SeatrakTest::isCode(blocks[i], "9")) << joined(blocks[i]);
    }
    // A checkout the report gives no start for starts at its first poll: the start of the
    // records is not compared.
    const auto withoutStart = [](Record record) {
      if (record.size() > SeatrakTest::kStartField) record[SeatrakTest::kStartField].clear();
      return joined({record});
    };
    std::vector<std::string> before;
    std::vector<std::string> after;
    for (const Record& record : blocks.front()) before.push_back(withoutStart(record));
    for (const Record& record : blocks[again]) {
      EXPECT_FALSE(SeatrakTest::isEnd(record)) << joined(blocks[again]);
      after.push_back(withoutStart(record));
    }
    EXPECT_EQ(before, after);
    for (std::size_t i = again + 1; i < kPolls; ++i) {
      EXPECT_TRUE(SeatrakTest::isCode(blocks[i], "0")) << joined(blocks[i]);
    }
  }
}

// Counts that each fit and add up beyond 2147483647: two pools of one feature (GenericLicense
// feature records, RLM pools of one version), the feature lines of two servers (STI), the two
// counts of one RLM usage line, the report lines of one checkout (GenericLicense usage records,
// Flex lines of one handle) and the requests of one handle that wait (SimpleFlex). Their sum
// was held at 2147483647 and written as "uncounted", or in use as "2.14748e+09". Each such
// poll fails (9) as one with a count beyond the range does, and the next good report writes
// the usage again, none of it ended.
TEST_F(HostileReportEndToEnd, CountsAddingUpBeyondTheLargestCountFailThePoll) {
  const std::string half = "1500000000";
  const std::string asmith = "    asmith ws2 ws2 (v2.0) (lic2/27000 202), start Tue 3/4 8:05, ";
  const std::string bwong = "    bwong ws3 /dev/pts/4 (v2.0) (lic2/27000 303) queued for ";
  const std::string user2 = "usage: id=102; user=user2; host=ws14; licenses=";
  using Edits = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* type;
    const char* folder;
    const char* report;
    // Each a report of its own, polled between two good ones.
    std::vector<Edits> reports;
    // The reports its build reads first.
    int buildReports;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"GenericLicense",
       "genericlicense",
       "two-pools.txt",
       {{{"licenses=20", "licenses=" + half}, {"licenses=5;", "licenses=" + half + ";"}},
        {{user2 + "2;", user2 + half + ";\n" + user2 + half + ";"}}},
       1,
       ""},
      {"RLM",
       "rlm",
       "pools.txt",
       {{{"count: 10,", "count: " + half + ","}, {"count: 5,", "count: " + half + ","}},
        {{"alice@ws01 1/0", "alice@ws01 2/2147483646"}}},
       1,
       ""},
      {"STI",
       "sti",
       "status.txt",
       {{{"solver qty: 5", "solver qty: " + half}, {"SOLVER qty: 3", "SOLVER qty: " + half}}},
       1,
       ""},
      {"Flex",
       "flex",
       "busy.txt",
       {{{asmith + "2 licenses", asmith + half + " licenses\n" + asmith + half + " licenses"}}},
       0,
       "      license-file (FileName) = \"" + reportPath("flex", "site.lic") + "\" { }\n"},
      {"SimpleFlex",
       "simpleflex",
       "two-vendors.txt",
       {{{bwong + "1 license", bwong + half + " licenses\n" + bwong + half + " licenses"}}},
       1,
       "      license-server (String) = \"27000@lic2\" { }\n"},
  };
  constexpr std::size_t kPolls = 5;
  std::string entries;
  for (const Case& c : cases) {
    const std::string good = reportPath(c.folder, c.report);
    std::vector<std::string> reports(static_cast<std::size_t>(c.buildReports) + 1, good);
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      std::string text = ZorvatTest::readFile(good);
      for (const auto& [from, to] : c.reports[i]) {
        ASSERT_NE(std::string::npos, text.find(from)) << c.type << ": " << from;
        text.replace(text.find(from), from.size(), to);
      }
      const std::string edited = install_.path(std::string(c.folder) + "-" + std::to_string(i));
      ASSERT_TRUE(ZorvatTest::writeFile(edited, text));
      reports.push_back(edited);
      reports.push_back(good);
    }
    entries += sequenceEntry(c.folder, c.type, reports, c.keys);
  }
  configure(entries);
  ASSERT_TRUE(run(static_cast<int>(kPolls)));
  const auto withoutStart = [](Record record) {
    if (record.size() > SeatrakTest::kStartField) record[SeatrakTest::kStartField].clear();
    return joined({record});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<Block> blocks = blocksOf(c.type);
    ASSERT_EQ(kPolls, blocks.size());
    expectNoNegativeCount(blocks[0]);
    std::vector<std::string> before;
    for (const Record& record : blocks[0]) before.push_back(withoutStart(record));
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      SCOPED_TRACE("report " + std::to_string(i));
      EXPECT_TRUE(SeatrakTest::isCode(blocks[2 * i + 1], "9")) << joined(blocks[2 * i + 1]);
      std::vector<std::string> after;
      for (const Record& record : blocks[2 * i + 2]) {
        EXPECT_FALSE(SeatrakTest::isEnd(record)) << joined(blocks[2 * i + 2]);
        after.push_back(withoutStart(record));
      }
      EXPECT_EQ(before, after);
    }
    for (std::size_t b = 2 * c.reports.size() + 1; b < kPolls; ++b) {
      EXPECT_TRUE(SeatrakTest::isCode(blocks[b], "0")) << joined(blocks[b]);
    }
  }
}

// A licence file whose count does not fit, or whose lines of one feature add up beyond the
// largest count, was read as "uncounted": the licence file is refused, named in the log, and
// the type is not polled.
TEST_F(HostileReportEndToEnd, LicenceFileCountThatDoesNotFitRefusesTheFile) {
  const std::pair<std::string, std::string> edits[] = {
      {"31-dec-2030 10 SIGN", "31-dec-2030 99999999999 SIGN"},
      {"FEATURE solver alpha 2.0 31-dec-2030 10 SIGN=1F2E3D4C5B6A",
       "FEATURE solver alpha 2.0 31-dec-2030 2000000000 SIGN=1F2E3D4C5B6A\n"
       "INCREMENT solver alpha 2.0 31-dec-2030 2000000000 SIGN=1F2E3D4C5B6B"},
  };
  std::size_t refusals = 0;
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(to);
    const std::string license = editedReport("flex", "site.lic", from, to);
    configure(sequenceEntry("flex", "Flex", {reportPath("flex", "busy.txt")},
                            "      license-file (FileName) = \"" + license + "\" { }\n"));
    SeatrakTest::SeatrakRun seatrak(install_, {"-#", "1", "-?", "0"});
    seatrak.wait(120);
    EXPECT_EQ("", install_.dataLogOf("Flex"));
    // The log goes on from run to run: each run adds its refusal.
    const std::string log = install_.logText();
    const std::string refused = "the data structure could not be built (12.8)";
    std::size_t found = 0;
    for (std::size_t at = log.find(refused); at != std::string::npos;
         at = log.find(refused, at + 1)) {
      ++found;
    }
    EXPECT_EQ(++refusals, found) << log;
    EXPECT_NE(std::string::npos, seatrak.err().find("Entry flex is not polled")) << seatrak.err();
  }
}

// The text with every occurrence of from replaced by to.
std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// An LM-X report declared ISO-8859-1 with the users "Jos\xE9" and "J\xF6rg" and a dozen more
// was refused as holding an element of more than 64 attributes (12.3): the bound before the XML
// reader took each letter for the lead byte of a UTF-8 character that swallowed the quote
// behind it. The LM-X entry was dropped at its build, and EasyCopy, whose reports pass the same
// bound, failed every poll. Both are read whole and log every user under the name printed.
TEST_F(HostileReportEndToEnd, Latin1NamesInXmlReportsAreLogged) {
  std::string lmx = ZorvatTest::readFile(reportPath("lmx", "servers.txt"));
  const std::string ann = lmx.substr(lmx.find("      <USER NAME=\"ann\""));
  std::string more;
  for (int i = 1; i <= 12; ++i) {
    more += replacedAll(ann.substr(0, ann.find('\n') + 1), "ann", "user" + std::to_string(i));
  }
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"UTF-8", "ISO-8859-1"},
                                 {"\"joe\"", "\"Jos\xE9\""},
                                 {"\"ann\"", "\"J\xF6rg\""},
                                 {"    </FEATURE>", more + "    </FEATURE>"}}) {
    ASSERT_NE(std::string::npos, lmx.find(from)) << from;
    lmx.replace(lmx.find(from), from.size(), to);
  }
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("lmx.txt"), lmx));
  std::string easyCopy = ZorvatTest::readFile(reportPath("easycopy", "two-features.xml"));
  const std::string jdoe = easyCopy.substr(easyCopy.find("    <USER name=\"jdoe\""));
  more.clear();
  for (int i = 1; i <= 12; ++i) {
    more += replacedAll(jdoe.substr(0, jdoe.find('\n') + 1), "jdoe", "user" + std::to_string(i));
  }
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"UTF-8", "ISO-8859-1"},
                                 {"\"jdoe\"", "\"Jos\xE9\""},
                                 {"\"asmith\"", "\"J\xF6rg\""},
                                 {"  </FEATURE>", more + "  </FEATURE>"}}) {
    ASSERT_NE(std::string::npos, easyCopy.find(from)) << from;
    easyCopy.replace(easyCopy.find(from), from.size(), to);
  }
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("easycopy.xml"), easyCopy));
  configure(sequenceEntry("lmx", "LM-X", {install_.path("lmx.txt")},
                          "      license-server (String) = \"lic1\" { }\n") +
            toolEntry("easycopy", "EasyCopy", "report_sequence.sh",
                      "@ROOT@counts/easycopy " + install_.path("easycopy.xml") + " -- " +
                          SeatrakTest::fakeToolLine("easycopy_tool.sh end @")));
  ASSERT_TRUE(run(2));
  for (const char* type : {"LM-X", "EasyCopy"}) {
    SCOPED_TRACE(type);
    const std::vector<Block> blocks = blocksOf(type);
    ASSERT_EQ(2u, blocks.size());
    for (const char* user : {"Jos\xE9", "J\xF6rg", "user1", "user12"}) {
      EXPECT_EQ(1u, withField(blocks[0], kUserField, user).size()) << user << joined(blocks[0]);
    }
    EXPECT_TRUE(SeatrakTest::isCode(blocks[1], "0")) << joined(blocks[1]);
  }
}

// The text as UTF-16LE units behind a byte-order mark with CR LF line ends, as Windows tools
// print when their output is redirected; a byte 0x01 stands for a unit that is no character
// (a low surrogate without its high one).
std::string asUtf16(const std::string& text) {
  std::string result = "\xFF\xFE";
  for (const char c : text) {
    if (c == '\n') result += std::string("\r\0", 2);
    if (c == '\x01') {
      result += std::string("\x00\xDC", 2);
      continue;
    }
    result += c;
    result += '\0';
  }
  return result;
}

// A Flex report printed in UTF-16 with a unit that is no character (a surrogate without its
// partner, here in a vendor string and in jdoe's display) failed every poll, and every user of
// the report was lost. The unit reads as '?', the rest of the report as usual: every user is
// logged, and the next poll of the same report changes nothing.
TEST_F(HostileReportEndToEnd, Utf16ReportWithAUnitThatIsNoCharacterIsReadWhole) {
  std::string broken = ZorvatTest::readFile(reportPath("flex", "busy.txt"));
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"/dev/pts/1",
                                                                     "/dev/pts/\x01"
                                                                     "1"},
                                 {"expiry: 31-dec-2030\n",
                                  "expiry: 31-dec-2030\n"
                                  "  vendor_string: team \x01"
                                  "a\n"}}) {
    ASSERT_NE(std::string::npos, broken.find(from)) << from;
    broken.replace(broken.find(from), from.size(), to);
  }
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("broken.txt"), asUtf16(broken)));
  configure(sequenceEntry(
      "flex", "Flex", {install_.path("broken.txt")},
      "      license-file (FileName) = \"" + reportPath("flex", "site.lic") + "\" { }\n"));
  ASSERT_TRUE(run(2));
  const std::vector<Block> blocks = blocksOf("Flex");
  ASSERT_EQ(2u, blocks.size());
  for (const char* user : {"jdoe", "asmith", "bwong", "cdoe"}) {
    const Block records = withField(blocks[0], kUserField, user);
    ASSERT_EQ(1u, records.size()) << user << "\n" << joined(blocks[0]);
    EXPECT_FALSE(SeatrakTest::isEnd(records[0])) << joined(records);
  }
  constexpr std::size_t kDisplayField = kUserField + 1;
  EXPECT_EQ("/dev/pts/?1", withField(blocks[0], kUserField, "jdoe")[0][kDisplayField]);
  EXPECT_TRUE(SeatrakTest::isCode(blocks[1], "0")) << joined(blocks[1]);
  const std::string log = install_.logText();
  EXPECT_EQ(std::string::npos, log.find("(10.12.11)")) << log;
}

}  // namespace
