// The types that hold a session with their status tool (Sentinel answers its prompt, DSLS
// sends it commands, EasyCopy answers its document) read a report up to the text that ends it.
// A tool that printed part of its report and then hung past the time-out was killed, and the
// part read as the whole report: the users and features after the cut were written as gone
// (a missing-feature record 10, an end of usage), and the next poll wrote them again as new,
// without a word in the log. Such a poll fails, as a non-interactive tool that runs too long
// fails it, and the next one reads the report as the poll after a failed one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "seatrak/tests/UsageEndToEnd.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Block;
using SeatrakTest::isCode;
using SeatrakTest::isEnd;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureField;
using SeatrakTest::kUserField;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::UsageEndToEnd;
using SeatrakTest::withField;

// The time-out the runs are given on the command line, in seconds: the hanging tools sleep
// far longer.
const char kTimeout[] = "3";

// One session type whose tool answers at every run but the third (the second poll after the
// build), where it stops part-way through its report and hangs.
struct CutCase {
  const char* type;
  std::string entry;
  // A user and a feature that the cut report did not reach (EasyCopy's lacks its end tag
  // alone: any of its user and features).
  const char* user;
  const char* feature;
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++found;
  }
  return found;
}

class CutSession : public UsageEndToEnd {
 protected:
  // An entry whose tool's arguments come from a list, one a run, the last one again once the
  // list is used up: command holds "@" where they go.
  static std::string listEntry(const std::string& name, const std::string& type,
                               const std::string& list, const std::string& command,
                               const std::string& keys = "") {
    return toolEntry(
        name, type, "report_sequence.sh",
        "@ROOT@counts/" + name + " " + list + " -- " + SeatrakTest::fakeToolLine(command), keys);
  }
};

TEST_F(CutSession, ReportCutByTheTimeOutFailsThePollAndTheNextReadsItWhole) {
  // The usage report without the feature that the licence table leaves out, so that no poll
  // reads the table again and each poll is one run of the tool.
  const std::string usage =
      editedReport("dsls", "usage.txt",
                   "  VIEWER maxReleaseNumber: 20 type: ConcurrentUser count: 3 inuse: 0 "
                   "customerId: CUST-000123\n",
                   "");
  const std::vector<CutCase> cases = {
      // Cut after ann's start: cid, dee and the feature viewer come after it.
      {"Sentinel",
       listEntry("rms", "Sentinel", "wait wait stall wait",
                 "sentinel_tool.sh @ " + reportPath("sentinel", "shared-tokens.txt")),
       "dee", "viewer"},
      // Cut after the users of SOLVER: MESHER and bwong come after it.
      {"DSLS",
       listEntry("dsls", "DSLS", "none none report:5 none",
                 "dsls_tool.sh --glu=" + usage + " --hang=@",
                 "      license-server (String) = \"lic1 4085\" { }\n"),
       "bwong", "MESHER"},
      // Cut before the document's end tag.
      {"EasyCopy",
       listEntry("easycopy", "EasyCopy", "wait wait hang wait",
                 "easycopy_tool.sh @ " + reportPath("easycopy", "two-features.xml")),
       "asmith", "scan"},
  };
  std::string entries;
  for (const CutCase& c : cases) entries += c.entry;
  configure(entries);
  SeatrakRun run(install_, {"-#", "3", "-?", "0", "-t", kTimeout});
  ASSERT_EQ(0, run.wait(120)) << run.err() << install_.logText();
  EXPECT_EQ("", run.err());

  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<Block> blocks = blocksOf(c.type);
    ASSERT_EQ(3u, blocks.size());
    const Block first = withField(blocks[0], kUserField, c.user);
    ASSERT_EQ(1u, first.size()) << joined(blocks[0]);
    EXPECT_FALSE(isEnd(first[0])) << joined(first);
    EXPECT_TRUE(isCode(blocks[1], "9")) << joined(blocks[1]);
    // The poll after the failed one writes the usage that still stands again, as it was.
    const Block again = withField(blocks[2], kUserField, c.user);
    ASSERT_EQ(1u, again.size()) << joined(blocks[2]);
    ASSERT_TRUE(isEntry(again[0])) << joined(again);
    EXPECT_FALSE(isEnd(again[0])) << joined(again);
    for (const Block& block : blocks) {
      for (const auto& record : withField(block, kFeatureField, c.feature)) {
        EXPECT_NE("10", record[0]) << joined(block);
      }
    }
  }
  // One warning for each cut session, naming the time-out; the end of the run names the
  // failure of none, since every entry got a report.
  const std::string log = install_.logText();
  EXPECT_EQ(cases.size(), count(log, "(Timeout).")) << log;
}

// A Sentinel tool that waits on once it has read its answer is killed at the time-out; its
// report ended with its prompt, and is read.
TEST_F(CutSession, ToolLingeringAfterItsPromptIsKilledAndItsReportRead) {
  configure(listEntry("rms", "Sentinel", "linger",
                      "sentinel_tool.sh @ " + reportPath("sentinel", "shared-tokens.txt")));
  SeatrakRun run(install_, {"-#", "1", "-?", "0", "-t", kTimeout});
  ASSERT_EQ(0, run.wait(120)) << run.err() << install_.logText();
  EXPECT_EQ("", run.err());
  const std::vector<Block> blocks = blocksOf("Sentinel");
  ASSERT_EQ(1u, blocks.size());
  for (const char* user : {"cid", "dee"}) {
    const Block records = withField(blocks[0], kUserField, user);
    ASSERT_EQ(1u, records.size()) << user << "\n" << joined(blocks[0]);
    EXPECT_FALSE(isEnd(records[0])) << joined(records);
  }
  const std::string log = install_.logText();
  EXPECT_EQ(std::string::npos, log.find("(Timeout).")) << log;
}

// The XML reader takes blanks between the name of an end tag and its '>', but the run looked
// for "</SERVER>" alone: a whole document that ended "</SERVER >", or "</SERVER", a line break
// and ">", failed every poll, by the time-out when the tool waits for its line and by the
// tool's end when it exits. Both forms end the document, for a tool of either kind, before the
// time-out: the first poll writes the checkouts of scan and the feature print, and neither
// poll fails.
TEST_F(CutSession, EndTagWithBlanksBeforeItsBracketEndsTheDocument) {
  std::string document = ZorvatTest::readFile(reportPath("easycopy", "two-features.xml"));
  const std::size_t end = document.find("</SERVER>");
  ASSERT_NE(std::string::npos, end);
  for (const char* form : {"</SERVER >", "</SERVER\n>"}) {
    for (const char* mode : {"wait", "end"}) {
      SCOPED_TRACE(::testing::PrintToString(form) + " " + mode);
      for (const std::string& old : install_.files("Data", "")) std::filesystem::remove(old);
      for (const std::string& old : install_.files("Log", "")) std::filesystem::remove(old);
      const std::string path = install_.path("form.xml");
      ASSERT_TRUE(ZorvatTest::writeFile(path, std::string(document).replace(end, 9, form)));
      configure(
          toolEntry("easycopy", "EasyCopy", "easycopy_tool.sh", std::string(mode) + " " + path));
      SeatrakRun run(install_, {"-#", "2", "-?", "0", "-t", "300"});
      ASSERT_EQ(0, run.wait(90)) << run.err() << install_.logText();
      const std::string log = install_.logText();
      EXPECT_EQ(std::string::npos, log.find("(Timeout).")) << log;
      EXPECT_EQ(std::string::npos, log.find("(10.12.11)")) << log;
      const std::vector<Block> blocks = blocksOf("EasyCopy");
      ASSERT_EQ(2u, blocks.size());
      EXPECT_EQ(2u, withField(blocks[0], kFeatureField, "scan").size()) << joined(blocks[0]);
      EXPECT_EQ(1u, withField(blocks[0], kFeatureField, "print").size()) << joined(blocks[0]);
      EXPECT_FALSE(isCode(blocks[1], "9")) << joined(blocks[1]);
    }
  }
}

// DSLS reads its licence table again for a feature its usage report names first (here the
// expired VIEWER). A session of that reading that the tool's end cut before its prompt logged
// warning 11, which says the poll failed, though the poll was written: the reading alone
// failed, and warning 58 names its reason.
TEST_F(CutSession, ListingReadAgainThatTheToolsEndCutsCostsTheFeatureOnly) {
  // The build, the first poll's usage report, the table read again and cut after five lines,
  // then every run whole.
  configure(listEntry("dsls", "DSLS", "none none end:5 none", "dsls_tool.sh --hang=@",
                      "      license-server (String) = \"lic1 4085\" { }\n"));
  SeatrakRun run(install_, {"-#", "2", "-?", "0", "-t", kTimeout});
  ASSERT_EQ(0, run.wait(120)) << run.err() << install_.logText();
  const std::string log = install_.logText();
  EXPECT_EQ(1u, count(log, "(10.12.58)")) << log;
  // The reason names the tool's command as the installation gives it.
  const std::size_t reason = log.find("DSLS: its licence listing could not be read again (\"");
  ASSERT_NE(std::string::npos, reason) << log;
  EXPECT_NE(std::string::npos,
            log.find("\" ended before the prompt after \"gli\"); feature \"VIEWER\"", reason))
      << log;
  EXPECT_EQ(std::string::npos, log.find("(10.12.11)")) << log;
  const std::vector<Block> blocks = blocksOf("DSLS");
  ASSERT_EQ(2u, blocks.size());
  EXPECT_EQ(1u, withField(blocks[0], kUserField, "jdoe").size()) << joined(blocks[0]);
  for (const Block& block : blocks) EXPECT_FALSE(isCode(block, "9")) << joined(block);
}

}  // namespace
