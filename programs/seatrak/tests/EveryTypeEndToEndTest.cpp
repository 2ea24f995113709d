// Every licence type polled by the built seatrak program, all in one installation: each entry
// runs the fake tool report_sequence.sh (the script of tests/tools/, or the mode of the fake
// tool program that plays it on Windows), which prints the next report of the entry's list at
// every run (or hands it to the interactive fake tool of the type). The polls see a busy
// report, a report of another manager, the busy report without one user, and that again; the
// signed data log of every type must show the users, a failed poll, the user leaving (and
// nobody else leaving and coming back), and then no change. A run in which every tool prints
// nothing must reject every type at its build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "seatrak/tests/DataLogRecords.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/FlexTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Installation;
using SeatrakTest::isCode;
using SeatrakTest::isEnd;
using SeatrakTest::isEntry;
using SeatrakTest::joined;
using SeatrakTest::kFeatureField;
using SeatrakTest::kStartField;
using SeatrakTest::kUserField;
using SeatrakTest::pollBlocks;
using SeatrakTest::Record;
using SeatrakTest::reportPath;
using SeatrakTest::withLineEnds;

// A usage of a report: the user on the feature; null stands for any.
struct Usage {
  const char* user = nullptr;
  const char* feature = nullptr;
};

// One licence type and the reports its fake tool prints, from tests/data/reports/<folder>/.
// The busy report without the usage `gone` is the file of the same name ending "-later"
// (two-users.txt, two-users-later.txt).
struct TypeCase {
  const char* type;
  const char* busy;
  // A report of another manager, "<folder>/<name>".
  const char* foreign;
  Usage gone;
  // A usage that both reports hold.
  Usage stays;
  // The reports the build asks the tool for, in order and blank-separated; "" for a build that
  // reads licence files only, null for a build that polls once.
  const char* build = nullptr;
  // "" prints the reports; else the interactive fake tool and its arguments, the report of
  // the run standing as "@".
  const char* tool = "";
  // Further arguments of the status command, which the tool ignores.
  const char* options = "";
  // The licence server key of the entry; "" for none.
  const char* server = "";
  // Further keys of the entry.
  const char* keys = "";
  // The names of further argument keys of the status command. They get the status
  // arguments, so that all commands of the type count their runs in one file.
  const char* commandKeys = "";
  // The licence file the build reads, in the folder; "" for none.
  const char* licenseFile = "";
  // The report of the run the first poll adds: a type built from a listing reads it again
  // when the busy report names a licence it lacks (DSLS: the expired VIEWER).
  const char* relisted = "";
  // The reports the tool still prints, first, in the run where it prints nothing else.
  const char* buildWhenEmpty = "";
  // The folder of the reports when it is not named as the type's entry.
  const char* folder = "";
};

// Rows that need only their reports and usages list them in order; the others name their
// fields.
const TypeCase kTypes[] = {
    {"ClearCase", "two-sections.txt", "beta/users-and-packages.txt", {"asmith"}, {"jdoe"}},
    {"Abaqus", "users-and-features.txt", "clearcase/two-sections.txt", {"asmith"}, {"jdoe"}},
    {"Altair", "two-users.txt", "lmx/servers.txt", {"asmith"}, {"jdoe", "solver"}},
    {"EOD", "sessions.txt", "altair/two-users.txt", {"asmith"}, {"jdoe"}},
    {"Beta", "users-and-packages.txt", "eod/sessions.txt", {"asmith"}, {"jdoe"}},
    // The build asks for the licence table, the polls for the usage.
    {.type = "DSLS",
     .busy = "usage.txt",
     .foreign = "sentinel/shared-tokens.txt",
     .gone = {"asmith"},
     .stays = {"jdoe", "SOLVER"},
     .build = "licenses.txt",
     .tool = "dsls_tool.sh --password-file=@ROOT@dsls.password --gli=@ --glu=@",
     .server = "lic1 4085",
     .keys = "      password (String) = \"tiger7\" { }\n",
     .relisted = "licenses.txt"},
    // The fake tool ends after its document: a report without the document's closing tag
    // would keep the type waiting for it until the time-out.
    {.type = "EasyCopy",
     .busy = "two-features.xml",
     .foreign = "greenhill/features.txt",
     .gone = {"asmith"},
     .stays = {"jdoe"},
     .tool = "easycopy_tool.sh end @"},
    {"GenericLicense", "example.txt", "gns/two-users.txt", {"user2"}, {"user1"}},
    {.type = "GNS",
     .busy = "two-users.txt",
     .foreign = "genericlicense/example.txt",
     .gone = {"user2"},
     .stays = {"user1"},
     .server = "lic1"},
    {"GreenHill", "features.txt", "abaqus/users-and-features.txt", {"ann"}, {"joe"}},
    {.type = "LM-X",
     .busy = "servers.txt",
     .foreign = "altair/two-users.txt",
     .gone = {"ann"},
     .stays = {"kim"},
     .server = "lic1"},
    // The build reads the licence listing, the polls the product status.
    {.type = "LUM",
     .busy = "status.txt",
     .foreign = "mathlm/report.txt",
     .gone = {"asmith"},
     .stays = {"jdoe"},
     .build = "listing.txt",
     .server = "srv1",
     .commandKeys = "license_arguments"},
    {.type = "MathLM",
     .busy = "report.txt",
     .foreign = "lum/status.txt",
     .gone = {"asmith"},
     .stays = {"jdoe", "Notebook_class-Site"},
     .server = "mlm1"},
    // The build reads the server and the licence information, then polls once. A server
    // report without its title is refused with a message of its own (46), so the run that
    // empties the reports gives the build its first two.
    {.type = "LS-DYNA",
     .busy = "usage.txt",
     .foreign = "splm/seats.txt",
     .gone = {"user2"},
     .stays = {"user1"},
     .build = "server.txt licenses.txt usage.txt",
     .commandKeys = "server_arguments product_arguments",
     .buildWhenEmpty = "server.txt licenses.txt"},
    {"RLM", "pools.txt", "sti/status.txt", {"bob"}, {"alice"}},
    {"SPLM", "seats.txt", "slickedit/status.txt", {"bob"}, {"alice"}},
    {"STI", "status.txt", "rlm/pools.txt", {"bob"}, {"alice"}},
    {.type = "SlickEdit",
     .busy = "status.txt",
     .foreign = "vector/status.txt",
     .gone = {"bob"},
     .stays = {"alice"},
     .server = "27100@slick01"},
    // Every licence counts for the user who runs the poller.
    {"Vector", "status.txt", "splm/seats.txt", {nullptr, "vFlash"}, {nullptr, "CANalyzer"}},
    {.type = "Flex",
     .busy = "busy.txt",
     .foreign = "rlm/pools.txt",
     .gone = {"asmith"},
     .stays = {"jdoe"},
     .build = "",
     .licenseFile = "site.lic"},
    {.type = "SelectiveFlex",
     .busy = "busy.txt",
     .foreign = "rlm/pools.txt",
     .gone = {"asmith"},
     .stays = {"jdoe"},
     .build = "",
     .options = "-c $license -f $featureSELECTED",
     .licenseFile = "site.lic",
     .folder = "flex"},
    {.type = "SimpleFlex",
     .busy = "two-vendors.txt",
     .foreign = "dsls/usage.txt",
     .gone = {"asmith"},
     .stays = {"jdoe"},
     .server = "27000@lic2"},
    // The users of a shared token count once, for the one who completes it.
    {.type = "Sentinel",
     .busy = "shared-tokens.txt",
     .foreign = "easycopy/two-features.xml",
     .gone = {"dee"},
     .stays = {"cid"},
     .tool = "sentinel_tool.sh wait @"},
};

// The busy report of a case without its usage `gone`.
std::string laterReport(const TypeCase& c) {
  const std::string busy = c.busy;
  const std::size_t dot = busy.rfind('.');
  return busy.substr(0, dot) + "-later" + busy.substr(dot);
}

// The entry name of a type: its letters and digits, lower case.
std::string entryName(const std::string& type) {
  std::string name;
  for (const char c : type) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return name;
}

// The folder of the reports of a case.
std::string folderOf(const TypeCase& c) { return *c.folder != '\0' ? c.folder : entryName(c.type); }

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// The configuration entry of a type whose tool prints the reports in turn; the run count is
// kept in counts/<entry>.
std::string typeEntry(const TypeCase& c, const std::vector<std::string>& reports,
                      const std::string& licenseFile) {
  const std::string name = entryName(c.type);
  std::string arguments = "@ROOT@counts/" + name;
  for (const std::string& report : reports) arguments += " " + report;
  if (*c.options != '\0') arguments += std::string(" ") + c.options;
  if (*c.tool != '\0') arguments += " -- " + SeatrakTest::fakeToolLine(c.tool);
  const SeatrakTest::ToolRun sequence = SeatrakTest::fakeToolRun("report_sequence.sh", arguments);
  std::string commandKeys;
  for (const std::string& argumentKey : words("arguments " + std::string(c.commandKeys))) {
    commandKeys += "        " + argumentKey + " (String) = \"" + sequence.arguments + "\" { }\n";
  }
  std::string body =
      "      active (Bool) = \"true\" { }\n"
      "      status-command (FileName) = \"" +
      sequence.command + "\" {\n" + commandKeys + "      }\n";
  if (*c.server != '\0')
    body += "      license-server (String) = \"" + std::string(c.server) + "\" { }\n";
  body += c.keys;
  if (!licenseFile.empty()) {
    body += "      license-file (FileName) = \"" + licenseFile + "\" { }\n";
  }
  return SeatrakTest::entry(name, c.type, body);
}

bool matches(const Record& record, const Usage& usage) {
  return isEntry(record) && (usage.user == nullptr || record[kUserField] == usage.user) &&
         (usage.feature == nullptr || record[kFeatureField] == usage.feature);
}
// The record without its start time, which a report that gives durations moves with the poll.
std::string withoutStart(Record record) {
  record[kStartField].clear();
  std::string text;
  for (const std::string& field : record) text += field + ":";
  return text;
}

// Checks the data log of a type polled with the busy report, a foreign one, the later one
// and the later one again.
void expectPollHistory(const std::string& log, const TypeCase& c) {
  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(log, signedLog)) << "no data log";
  EXPECT_EQ(signedLog.checkLine, SeatrakTest::signatureLike(signedLog.body, signedLog.checkLine));
  const std::vector<std::vector<Record>> blocks = pollBlocks(signedLog.body);
  ASSERT_EQ(4u, blocks.size()) << log;
  const std::vector<Record>& busy = blocks[0];
  const std::vector<Record>& later = blocks[2];

  int goneEntries = 0;
  bool staysSeen = false;
  for (const Record& record : busy) {
    EXPECT_FALSE(isEnd(record)) << "a usage ended in the first poll\n" << log;
    if (matches(record, c.gone)) ++goneEntries;
    staysSeen = staysSeen || matches(record, c.stays);
  }
  EXPECT_LT(0, goneEntries) << "the first poll lacks the usage that goes later\n" << log;
  EXPECT_TRUE(staysSeen) << "the first poll lacks the usage that stays\n" << log;

  EXPECT_TRUE(isCode(blocks[1], "9")) << "the foreign report is no failed poll\n" << log;

  // After the failed poll every usage still there is written again as it was, and only the
  // usage that went is ended.
  std::vector<std::string> before;
  for (const Record& record : busy) {
    if (isEntry(record)) before.push_back(withoutStart(record));
  }
  int ended = 0;
  std::vector<std::string> after;
  for (const Record& record : later) {
    if (!isEntry(record)) continue;
    if (isEnd(record)) {
      EXPECT_TRUE(matches(record, c.gone)) << "ended a usage that is still there\n" << log;
      ++ended;
      continue;
    }
    after.push_back(withoutStart(record));
    EXPECT_FALSE(matches(record, c.gone)) << "the usage that went is still written\n" << log;
    EXPECT_NE(before.end(), std::find(before.begin(), before.end(), after.back()))
        << "a usage that was not there, or was there otherwise\n"
        << log;
  }
  EXPECT_EQ(goneEntries, ended) << "not every entry of the usage that went has an end record\n"
                                << log;
  for (const Record& record : busy) {
    if (!isEntry(record) || matches(record, c.gone)) continue;
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), withoutStart(record)))
        << "a usage still there is not written again after the failed poll\n"
        << joined(later);
  }

  EXPECT_TRUE(isCode(blocks[3], "0")) << "the same report again wrote changes\n" << log;
}

// A licence file that licenses every feature of an lmstat report: its servers, and a FEATURE
// line per "Users of" block with the block's issued count and the vendor and version of its
// description line (for a block without one, those of the report's first description).
std::string licenseFileFor(const std::string& report) {
  struct Licensed {
    std::string name;
    std::string count;
    std::string vendor;
    std::string version;
  };
  std::vector<Licensed> features;
  std::string servers;
  std::string firstVendor;
  std::string firstVersion;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> fields = words(line);
    if (SeatrakTest::startsWith(line, "License server status: ")) {
      std::istringstream list(line.substr(line.find(": ") + 2));
      for (std::string server; std::getline(list, server, ',');) {
        const std::size_t at = server.find('@');
        servers += "SERVER " + server.substr(at + 1) + " ANY " + server.substr(0, at) + "\n";
      }
    } else if (SeatrakTest::startsWith(line, "Users of ") && fields.size() > 5 &&
               fields[3] == "(Total") {
      // Users of feature2:  (Total of 144 licenses issued;  Total of 22 licenses in use)
      features.push_back({fields[2].substr(0, fields[2].size() - 1), fields[5], "", ""});
    } else if (!features.empty() && fields.size() == 4 && fields[2] == "vendor:") {
      // "feature2" v31.0, vendor: vendor1
      features.back().version = fields[1].substr(1, fields[1].size() - 2);
      features.back().vendor = fields[3];
      if (firstVendor.empty()) {
        firstVendor = fields[3];
        firstVersion = features.back().version;
      }
    }
  }
  std::string text = servers + "VENDOR " + firstVendor + "\n";
  for (const Licensed& f : features) {
    text += "FEATURE " + f.name + " " + (f.vendor.empty() ? firstVendor : f.vendor) + " " +
            (f.version.empty() ? firstVersion : f.version) + " 31-dec-2030 " + f.count +
            " SIGN=0\n";
  }
  return text;
}

// The report without the lines that name the user.
std::string withoutUser(const std::string& report, const std::string& user) {
  std::string result;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> fields = words(line);
    if (!fields.empty() && fields[0] == user) continue;
    result += line + "\n";
  }
  return result;
}

// Every line of the text with bytes put into its middle.
std::string intoEveryLine(const std::string& text, const std::string& bytes) {
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::size_t middle = start + (end - start) / 2;
    result.append(text, start, middle - start).append(bytes).append(text, middle, end - middle);
    start = end;
  }
  return result;
}

class EveryTypeEndToEnd : public testing::Test {
 protected:
  EveryTypeEndToEnd() {
    std::filesystem::create_directories(install_.path("counts"));
    // The fake DSLS tool accepts only this password; the entry's key gives it.
    EXPECT_TRUE(ZorvatTest::writeFile(install_.path("dsls.password"), "tiger7\n"));
    // The SelectiveFlex entry polls the one feature of its list.
    EXPECT_TRUE(ZorvatTest::writeFile(install_.path("selected.list"), "solver\n"));
    EXPECT_TRUE(ZorvatTest::writeFile(install_.path("empty.txt"), ""));
  }

  // Writes the configuration of the types, each polled through its list of reports, with
  // further keys of seatrak.
  void configure(const std::vector<std::string>& entries, const std::string& keys = "") {
    std::string text;
    for (const std::string& entry : entries) text += entry;
    install_.writeConfiguration(
        SeatrakTest::configuration(text,
                                   "  timeout (TimeSpan) = \"P30S\" { }\n"
                                   "  selected-features () = \"\" {\n"
                                   "    SELECTED (FileName) = \"@ROOT@selected.list\" { }\n  }\n" +
                                       keys));
  }

  testing::AssertionResult run(int polls) { return SeatrakTest::runTestPolls(install_, polls); }

  // The status logs of a type's entry, one after the other: those of its products, and of the
  // types it made beyond its first ("status-<entry>.<subfolder>-<product>.log").
  std::string statusLogsOf(const std::string& type) {
    const std::string prefix = "status-" + entryName(type);
    std::string text;
    for (const std::string& path : install_.files("Data", ".log")) {
      const std::size_t at = path.find(prefix);
      if (at == std::string::npos || at + prefix.size() >= path.size()) continue;
      const char next = path[at + prefix.size()];
      if (next == '-' || next == '.') text += ZorvatTest::readFile(path);
    }
    return text;
  }

  Installation install_;
};

TEST_F(EveryTypeEndToEnd, DataLogHoldsUsersThenNineThenOnlyTheUserWhoLeft) {
  std::vector<std::string> entries;
  for (const TypeCase& c : kTypes) {
    std::vector<std::string> reports;
    for (const std::string& name : words(c.build == nullptr ? c.busy : c.build)) {
      reports.push_back(reportPath(folderOf(c), name));
    }
    reports.push_back(reportPath(folderOf(c), c.busy));
    if (*c.relisted != '\0') reports.push_back(reportPath(folderOf(c), c.relisted));
    const std::string foreign = c.foreign;
    reports.push_back(
        reportPath(foreign.substr(0, foreign.find('/')), foreign.substr(foreign.find('/') + 1)));
    reports.push_back(reportPath(folderOf(c), laterReport(c)));
    const std::string license =
        *c.licenseFile == '\0' ? "" : reportPath(folderOf(c), c.licenseFile);
    entries.push_back(typeEntry(c, reports, license));
  }
  configure(entries);
  ASSERT_TRUE(run(4));
  EXPECT_TRUE(install_.files("Data", ".make").empty());
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    expectPollHistory(install_.dataLogOf(c.type), c);
  }
}

// A licence count of each type's busy report as the report prints it, the same text with
// another count, and that count.
struct CountChange {
  const char* type;
  const char* count;
  const char* changed;
  const char* total;
};
const CountChange kCountChanges[] = {
    {"ClearCase", "Maximum active users allowed: 25", "Maximum active users allowed: 31", "31"},
    {"Abaqus", "cae: 10 licenses available", "cae: 13 licenses available", "13"},
    {"Altair", "40 of 1000 license(s)", "40 of 1200 license(s)", "1200"},
    {"EOD", "total: 10", "total: 13", "13"},
    {"Beta", "PKG:solve | 5 |", "PKG:solve | 7 |", "7"},
    {"DSLS", "count: 10", "count: 13", "13"},
    {"EasyCopy", "total=\"10\"", "total=\"13\"", "13"},
    {"GenericLicense", "licenses=20", "licenses=26", "26"},
    {"GNS", "available: 5", "available: 7", "7"},
    {"GreenHill", "5 installed", "7 installed", "7"},
    {"LM-X", "TOTAL_LICENSES=\"10\"", "TOTAL_LICENSES=\"13\"", "13"},
    {"LUM", "15        3", "19        3", "19"},
    {"MathLM", "Kernel                1         20", "Kernel                1         26", "26"},
    {"RLM", "count: 10,", "count: 13,", "18"},
    {"SPLM", "Seats: 5", "Seats: 7", "7"},
    {"STI", "qty: 5 inuse: 2", "qty: 7 inuse: 2", "10"},
    {"SlickEdit", "Total Licenses=10", "Total Licenses=13", "13"},
    {"Flex", "Total of 10 licenses issued", "Total of 13 licenses issued", "13"},
    {"SelectiveFlex", "Total of 10 licenses issued", "Total of 13 licenses issued", "13"},
    {"SimpleFlex", "Total of 10 licenses issued", "Total of 13 licenses issued", "13"},
    {"Sentinel", "user(s)         : 20", "user(s)         : 26", "26"},
};

// The types whose licence counts are those of their licence files (Flex) or of a listing the
// build reads: what a report counts is no count of their features.
bool keepsItsCounts(const std::string& type) {
  for (const char* kept : {"Flex", "SelectiveFlex", "DSLS", "LUM", "LS-DYNA"}) {
    if (type == kept) return true;
  }
  return false;
}

// The record without its licence count and, for an entry, its start time.
std::string withoutCount(Record record) {
  if (record.size() > SeatrakTest::kFeatureLicensesField) {
    record[SeatrakTest::kFeatureLicensesField].clear();
  }
  if (record.size() > kStartField) return withoutStart(std::move(record));
  return joined({record});
}

// A server that took in another licence file reports a new count of a feature, for the same
// users. GenericLicense, RLM, Sentinel and the other types built from a report wrote "0" and
// kept the old count for the rest of the log, and so did the status log; SimpleFlex alone
// wrote it. The block of that poll writes the new count in every record of the feature (its
// users written again, unchanged, or a feature record when it has none), the next one "0",
// and the old count comes back the same way. The types that count licences of their licence
// files or listings keep those.
TEST_F(EveryTypeEndToEnd, LicenceCountAReportChangesIsWrittenFromThatPollOn) {
  std::filesystem::create_directories(install_.path("reports"));
  std::vector<std::string> entries;
  for (const CountChange& k : kCountChanges) {
    const TypeCase* c = nullptr;
    for (const TypeCase& t : kTypes) {
      if (std::string(t.type) == k.type) c = &t;
    }
    ASSERT_NE(nullptr, c) << k.type;
    std::string changed = ZorvatTest::readFile(reportPath(folderOf(*c), c->busy));
    const std::size_t at = changed.find(k.count);
    ASSERT_NE(std::string::npos, at) << k.type;
    changed.replace(at, std::string(k.count).size(), k.changed);
    const std::string path = install_.path("reports/" + entryName(k.type) + "-" + c->busy);
    ASSERT_TRUE(ZorvatTest::writeFile(path, changed));
    std::vector<std::string> reports;
    for (const std::string& name : words(c->build == nullptr ? c->busy : c->build)) {
      reports.push_back(reportPath(folderOf(*c), name));
    }
    const std::string busy = reportPath(folderOf(*c), c->busy);
    reports.push_back(busy);
    if (*c->relisted != '\0') reports.push_back(reportPath(folderOf(*c), c->relisted));
    for (const std::string& report : {path, path, busy, path}) reports.push_back(report);
    const std::string license =
        *c->licenseFile == '\0' ? "" : reportPath(folderOf(*c), c->licenseFile);
    entries.push_back(typeEntry(*c, reports, license));
  }
  configure(entries, "  status-logging (Bool) = \"true\" { }\n");
  ASSERT_TRUE(run(5));
  for (const CountChange& k : kCountChanges) {
    SCOPED_TRACE(k.type);
    SeatrakTest::SignedLog signedLog;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(install_.dataLogOf(k.type), signedLog));
    const std::vector<std::vector<Record>> blocks = pollBlocks(signedLog.body);
    ASSERT_EQ(5u, blocks.size()) << signedLog.body;
    EXPECT_TRUE(isCode(blocks[2], "0")) << "the same report again wrote changes\n"
                                        << signedLog.body;
    if (keepsItsCounts(k.type)) {
      for (const std::size_t b : {1, 3, 4}) EXPECT_TRUE(isCode(blocks[b], "0")) << signedLog.body;
      continue;
    }
    std::vector<std::string> before;
    for (const Record& record : blocks[0]) before.push_back(withoutCount(record));
    for (const std::size_t b : {1, 3, 4}) {
      const std::vector<Record>& block = blocks[b];
      if (isCode(block, "0")) {
        ADD_FAILURE() << "the count of block " << b << " is not written\n" << signedLog.body;
        continue;
      }
      for (const Record& record : block) {
        if (record.size() <= SeatrakTest::kFeatureLicensesField) {
          ADD_FAILURE() << "block " << b << " is no block of records\n" << signedLog.body;
          break;
        }
        EXPECT_FALSE(isEnd(record)) << signedLog.body;
        // Written again as it was, but for the count.
        EXPECT_NE(before.end(), std::find(before.begin(), before.end(), withoutCount(record)))
            << joined({record}) << "\n"
            << signedLog.body;
        EXPECT_EQ(b != 3, k.total == record[SeatrakTest::kFeatureLicensesField])
            << "block " << b << "\n"
            << signedLog.body;
      }
    }
    // The status log of the last poll tells the count the data log tells.
    const std::string status = statusLogsOf(k.type);
    EXPECT_NE(std::string::npos, status.find("\nlicenses=" + std::string(k.total) + "\n"))
        << status;
  }
}

// Follows a data log as a reader does: after each block, every checkout still open must carry
// the licence count of the last record written for its feature. Returns the first checkout
// that does not, with its block; empty when all agree.
std::string checkoutWithAnOldCount(const std::vector<std::vector<Record>>& blocks) {
  using SeatrakTest::kProductField;
  using SeatrakTest::kVersionField;
  std::map<std::string, std::string> featureCounts;
  std::map<std::string, Record> open;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (const Record& record : blocks[b]) {
      if (record.size() <= SeatrakTest::kFeatureLicensesField) continue;
      const std::string feature =
          record[kProductField] + ":" + record[kFeatureField] + ":" + record[kVersionField];
      featureCounts[feature] = record[SeatrakTest::kFeatureLicensesField];
      if (record[0] == "10") {
        // The feature went, and every checkout of it with it.
        std::erase_if(open, [&](const auto& held) { return held.first.rfind(feature, 0) == 0; });
      }
      if (!isEntry(record)) continue;
      const std::string key =
          feature + ":" + record[kUserField] + ":" + record[SeatrakTest::kDisplayField] + ":" +
          record[SeatrakTest::kHandleField] + ":" + record[SeatrakTest::kHostField];
      if (isEnd(record)) {
        open.erase(key);
      } else {
        open[key] = record;
      }
    }
    for (const auto& [key, record] : open) {
      const std::string feature =
          record[kProductField] + ":" + record[kFeatureField] + ":" + record[kVersionField];
      if (record[SeatrakTest::kFeatureLicensesField] != featureCounts[feature]) {
        return "after block " + std::to_string(b) + " " + joined({record}) + "still has " +
               record[SeatrakTest::kFeatureLicensesField] + " where " + feature + " has " +
               featureCounts[feature];
      }
    }
  }
  return "";
}

// A server that took in another licence file as one user ends a checkout: the report gives
// a feature a new count, and the same poll ends a checkout of that feature. Only the ended
// checkout was written, so the checkouts that stayed kept the old count in the log
// (GenericLicense: licenses=20 became 26, user2 ended, user1 stayed at 20). Every checkout of
// the feature is written again with the new count in that block.
TEST_F(EveryTypeEndToEnd, CountChangeBesideAnEndedCheckoutWritesEveryCheckoutWithTheNewCount) {
  // The count text of the later report where it is not that of the busy one.
  const CountChange kLaterCounts[] = {
      {"Altair", "of 1000 license(s)", "of 1200 license(s)", ""},
      {"STI", "solver qty: 5", "solver qty: 7", ""},
  };
  std::filesystem::create_directories(install_.path("reports"));
  std::vector<std::string> entries;
  std::vector<const CountChange*> changes;
  for (const CountChange& k : kCountChanges) {
    if (keepsItsCounts(k.type)) continue;
    const CountChange* change = &k;
    for (const CountChange& later : kLaterCounts) {
      if (std::string(later.type) == k.type) change = &later;
    }
    const TypeCase* c = nullptr;
    for (const TypeCase& t : kTypes) {
      if (std::string(t.type) == k.type) c = &t;
    }
    ASSERT_NE(nullptr, c) << k.type;
    std::string changed = ZorvatTest::readFile(reportPath(folderOf(*c), laterReport(*c)));
    const std::size_t at = changed.find(change->count);
    ASSERT_NE(std::string::npos, at) << k.type;
    changed.replace(at, std::string(change->count).size(), change->changed);
    const std::string path = install_.path("reports/" + entryName(k.type) + "-" + laterReport(*c));
    ASSERT_TRUE(ZorvatTest::writeFile(path, changed));
    std::vector<std::string> reports;
    for (const std::string& name : words(c->build == nullptr ? c->busy : c->build)) {
      reports.push_back(reportPath(folderOf(*c), name));
    }
    reports.push_back(reportPath(folderOf(*c), c->busy));
    if (*c->relisted != '\0') reports.push_back(reportPath(folderOf(*c), c->relisted));
    reports.push_back(path);
    reports.push_back(path);
    const std::string license =
        *c->licenseFile == '\0' ? "" : reportPath(folderOf(*c), c->licenseFile);
    entries.push_back(typeEntry(*c, reports, license));
    changes.push_back(&k);
  }
  configure(entries);
  ASSERT_TRUE(run(3));
  for (const CountChange* k : changes) {
    SCOPED_TRACE(k->type);
    SeatrakTest::SignedLog signedLog;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(install_.dataLogOf(k->type), signedLog));
    const std::vector<std::vector<Record>> blocks = pollBlocks(signedLog.body);
    ASSERT_EQ(3u, blocks.size()) << signedLog.body;
    EXPECT_FALSE(isCode(blocks[1], "0")) << signedLog.body;
    EXPECT_EQ("", checkoutWithAnOldCount(blocks)) << signedLog.body;
    EXPECT_TRUE(isCode(blocks[2], "0")) << "the same report again wrote changes\n"
                                        << signedLog.body;
  }
}

// A checkout line of a type that reads queued requests, the request of the same user and
// handle its report prints beside it when the user waits for more, and what the entry holds
// in use.
struct QueueBeside {
  const char* type;
  const char* checkout;
  const char* request;
  const char* user;
  const char* inUse;
};
const QueueBeside kQueues[] = {
    {"Flex", "    jdoe ws1 /dev/pts/1 (v2.0) (lic2/27000 101), start Mon 3/3 9:15",
     "    jdoe ws1 /dev/pts/1 (v2.0) (lic2/27000 101) queued for 2 licenses", "jdoe", "1"},
    {"SelectiveFlex", "    jdoe ws1 /dev/pts/1 (v2.0) (lic2/27000 101), start Mon 3/3 9:15",
     "    jdoe ws1 /dev/pts/1 (v2.0) (lic2/27000 101) queued for 2 licenses", "jdoe", "1"},
    {"SimpleFlex", "    jdoe ws1 /dev/pts/1 (v2.0) (lic2/27000 101), start Mon 3/3 9:15",
     "    jdoe ws1 /dev/pts/1 (v2.0) (lic2/27000 101) queued for 2 licenses", "jdoe", "1"},
    // The queued program comes in its own table, under the same job id.
    {"LS-DYNA", "   user3    88@hostC               AB-CDEF_20           Tue Mar 17 16:18     8",
     "   user3    88@hostC               AB-CDEF_20           Tue Mar 17 16:18     8\n"
     "   user1    1234@hostA             AB-CDEF_20           Tue Mar 17 16:20     2",
     "user1", "4"},
};

// The in-use and queued counts of the user's entries in a status log, "1:2" for each; a
// FEATURE block whose queued= line is not the sum of the queued counts of its entries gives
// "queued=" and that line.
std::vector<std::string> statusCounts(const std::string& status, const std::string& user) {
  std::vector<std::string> counts;
  std::istringstream in(status);
  std::string queuedLine;
  long long queued = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == "FEATURE") queued = 0;
    if (SeatrakTest::startsWith(line, "queued=")) queuedLine = line;
    if (line == "END_FEATURE" && queuedLine != "queued=" + std::to_string(queued)) {
      counts.push_back(queuedLine + " beside entries of " + std::to_string(queued));
    }
    if (!SeatrakTest::startsWith(line, "entry=")) continue;
    // entry=user:display:host:in use:queued:handle:start:linger
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
    if (fields.size() <= 4) continue;
    queued += std::stoll(fields[4]);
    if (fields[0] == "entry=" + user) counts.push_back(fields[3] + ":" + fields[4]);
  }
  return counts;
}

// A user who holds a licence and waits for two more under the same handle: SimpleFlex's
// "queued for 2 licenses" beside jdoe's checkout. The entry's in-use count stays, so the data
// log wrote neither the start nor the end of the request ("0"), and its readers kept the
// request for the rest of the log while the status log said it had ended. Each block writes
// the entries whose queued count changed; the status log tells the same counts.
TEST_F(EveryTypeEndToEnd, QueuedRequestBesideACheckoutIsWrittenWhenItBeginsAndEnds) {
  std::filesystem::create_directories(install_.path("reports"));
  std::vector<std::string> entries;
  for (const QueueBeside& q : kQueues) {
    const TypeCase* c = nullptr;
    for (const TypeCase& t : kTypes) {
      if (std::string(t.type) == q.type) c = &t;
    }
    ASSERT_NE(nullptr, c) << q.type;
    const std::string busy = reportPath(folderOf(*c), c->busy);
    std::string text = ZorvatTest::readFile(busy);
    const std::size_t at = text.find(q.checkout);
    ASSERT_NE(std::string::npos, at) << q.type;
    const std::string checkout = q.checkout;
    text.replace(
        at, checkout.size(),
        SeatrakTest::startsWith(q.request, checkout) ? q.request : checkout + "\n" + q.request);
    const std::string queued = install_.path("reports/" + entryName(q.type) + "-" + c->busy);
    ASSERT_TRUE(ZorvatTest::writeFile(queued, text));
    std::vector<std::string> reports;
    for (const std::string& name : words(c->build == nullptr ? c->busy : c->build)) {
      reports.push_back(reportPath(folderOf(*c), name));
    }
    for (const std::string& report : {busy, queued, queued, busy, queued}) {
      reports.push_back(report);
    }
    const std::string license =
        *c->licenseFile == '\0' ? "" : reportPath(folderOf(*c), c->licenseFile);
    entries.push_back(typeEntry(*c, reports, license));
  }
  configure(entries, "  status-logging (Bool) = \"true\" { }\n");
  ASSERT_TRUE(run(5));
  for (const QueueBeside& q : kQueues) {
    SCOPED_TRACE(q.type);
    SeatrakTest::SignedLog signedLog;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(install_.dataLogOf(q.type), signedLog));
    const std::vector<std::vector<Record>> blocks = pollBlocks(signedLog.body);
    ASSERT_EQ(5u, blocks.size()) << signedLog.body;
    // The queued count of each block, "" for none written.
    for (const auto& [b, waiting] : std::vector<std::pair<std::size_t, std::string>>{
             {0, "0"}, {1, "2"}, {2, ""}, {3, "0"}, {4, "2"}}) {
      const std::vector<Record>& block = blocks[b];
      if (waiting.empty()) {
        EXPECT_TRUE(isCode(block, "0")) << "block " << b << "\n" << signedLog.body;
        continue;
      }
      int written = 0;
      for (const Record& record : block) {
        if (!isEntry(record) || record[kUserField] != q.user) {
          EXPECT_EQ(0u, b) << "block " << b << " wrote another record\n" << signedLog.body;
          continue;
        }
        ++written;
        EXPECT_EQ(q.inUse, record[SeatrakTest::kLicensesField]) << signedLog.body;
        EXPECT_EQ(waiting, record[SeatrakTest::kQueuedField]) << "block " << b << "\n"
                                                              << signedLog.body;
      }
      EXPECT_LT(0, written) << "block " << b << "\n" << signedLog.body;
    }
    const std::string status = statusLogsOf(q.type);
    const std::vector<std::string> counts = statusCounts(status, q.user);
    EXPECT_FALSE(counts.empty()) << status;
    for (const std::string& count : counts) {
      EXPECT_EQ(std::string(q.inUse) + ":2", count) << status;
    }
  }
}

// A fake lmutil printing a capture of a real licence server, then the capture without one of
// its users.
TEST_F(EveryTypeEndToEnd, FlexCaptureThenCaptureWithoutAUserLogsTheUserLeaving) {
  const std::string capture =
      SeatrakTest::sharedCapture("flexlm", "mjtrangoni__flexlm_exporter__lmstat_app2.txt");
  if (capture.empty()) GTEST_SKIP() << "shared reports absent";
  const TypeCase flex = {.type = "Flex",
                         .busy = "",
                         .foreign = "",
                         .gone = {"user13"},
                         .stays = {"user1", "feature2"},
                         .build = ""};
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("capture.lic"), licenseFileFor(capture)));
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("capture.txt"), capture));
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("later.txt"), withoutUser(capture, "user13")));
  configure({typeEntry(
      flex,
      {install_.path("capture.txt"), reportPath("rlm", "pools.txt"), install_.path("later.txt")},
      install_.path("capture.lic"))});
  ASSERT_TRUE(run(4));
  expectPollHistory(install_.dataLogOf("Flex"), flex);
}

// An empty report says the licence server could not be asked: the build is tried again at
// every poll time, each attempt a failed poll of the data log. A build from licence files
// that are empty fails for a reason in the configuration: that type is rejected at once.
TEST_F(EveryTypeEndToEnd, EmptyReportFailsTheBuildAtEveryPollTime) {
  const std::string empty = install_.path("empty.txt");
  std::vector<std::string> entries;
  for (const TypeCase& c : kTypes) {
    std::vector<std::string> reports;
    for (const std::string& name : words(c.buildWhenEmpty)) {
      reports.push_back(reportPath(folderOf(c), name));
    }
    reports.push_back(empty);
    // A type built from licence files gets an empty one.
    entries.push_back(typeEntry(c, reports, *c.licenseFile == '\0' ? "" : empty));
  }
  configure(entries);
  ASSERT_TRUE(run(2));
  const std::string logText = install_.logText();
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    const std::string retried = std::string(": ") + c.type + " (entry " + entryName(c.type) +
                                "): the data structure could not be built because the status "
                                "could not be read";
    if (*c.licenseFile != '\0') {
      EXPECT_NE(std::string::npos, logText.find(std::string(": ") + c.type +
                                                ": the data structure could not be built"))
          << logText;
      EXPECT_EQ(std::string::npos, logText.find(retried)) << logText;
      EXPECT_EQ("", install_.dataLogOf(c.type));
      continue;
    }
    // At start-up and at each of the two test polls.
    std::size_t attempts = 0;
    for (std::size_t at = logText.find(retried); at != std::string::npos;
         at = logText.find(retried, at + 1)) {
      ++attempts;
    }
    EXPECT_EQ(3u, attempts) << logText;
    // A Vector keeps its data log only once it has seen a licence.
    if (std::string(c.type) == "Vector") {
      EXPECT_EQ("", install_.dataLogOf(c.type));
      continue;
    }
    SeatrakTest::SignedLog signedLog;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(install_.dataLogOf(c.type), signedLog));
    const std::vector<std::vector<Record>> blocks = pollBlocks(signedLog.body);
    ASSERT_EQ(2u, blocks.size()) << signedLog.body;
    EXPECT_TRUE(isCode(blocks[0], "9")) << signedLog.body;
    EXPECT_TRUE(isCode(blocks[1], "9")) << signedLog.body;
  }
  EXPECT_TRUE(install_.files("Data", ".make").empty());
}

// Reports with lone carriage returns for line ends, or with CR LF, hold the lines of the same
// report: one of them was read as one line (EOD took the whole report for its product's
// name) or lost its features, each logged missing. A report of which a parser can read
// nothing (a NUL byte in the middle of every line) fails the poll, where it logged every
// feature missing though the server still listed them. Builds read such line ends as well.
TEST_F(EveryTypeEndToEnd, CarriageReturnsEndLinesAndAReportReadInNoPartFailsThePoll) {
  // The bytes fall into names and values these parsers still read (a user, a feature, the
  // product of another name), or leave their features readable and their user lines not:
  // their polls stand, and are no part of this test.
  const std::vector<std::string> readInPart = {"DSLS", "EOD", "GenericLicense", "GreenHill",
                                               "Vector"};
  std::filesystem::create_directories(install_.path("reports"));
  // A copy of a report in the installation, its text changed by edit.
  const auto copy = [this](const TypeCase& c, const std::string& name, const std::string& kind,
                           const std::function<std::string(const std::string&)>& edit) {
    const std::string path =
        install_.path("reports/" + entryName(c.type) + "-" + kind + "-" + name);
    EXPECT_TRUE(
        ZorvatTest::writeFile(path, edit(ZorvatTest::readFile(reportPath(folderOf(c), name)))));
    return path;
  };
  const auto crOnly = [](const std::string& text) { return withLineEnds(text, "\r"); };
  const auto crLf = [](const std::string& text) { return withLineEnds(text, "\r\n"); };
  const auto nulInEveryLine = [](const std::string& text) {
    return intoEveryLine(text, std::string("\0a\0", 3));
  };
  std::vector<std::string> entries;
  for (const TypeCase& c : kTypes) {
    std::vector<std::string> reports;
    for (const std::string& name : words(c.build == nullptr ? c.busy : c.build)) {
      reports.push_back(copy(c, name, "cr", crOnly));
    }
    reports.push_back(reportPath(folderOf(c), c.busy));
    reports.push_back(copy(c, c.busy, "cr", crOnly));
    reports.push_back(copy(c, c.busy, "crlf", crLf));
    reports.push_back(copy(c, c.busy, "nul", nulInEveryLine));
    reports.push_back(reportPath(folderOf(c), c.busy));
    const std::string license =
        *c.licenseFile == '\0' ? "" : reportPath(folderOf(c), c.licenseFile);
    entries.push_back(typeEntry(c, reports, license));
  }
  configure(entries);
  ASSERT_TRUE(run(5));
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    SeatrakTest::SignedLog signedLog;
    ASSERT_TRUE(SeatrakTest::splitSignedLog(install_.dataLogOf(c.type), signedLog));
    const std::vector<std::vector<Record>> blocks = pollBlocks(signedLog.body);
    ASSERT_EQ(5u, blocks.size()) << signedLog.body;
    bool staysSeen = false;
    for (const Record& record : blocks[0]) staysSeen = staysSeen || matches(record, c.stays);
    EXPECT_TRUE(staysSeen) << signedLog.body;
    EXPECT_TRUE(isCode(blocks[1], "0")) << "CR line ends\n" << signedLog.body;
    EXPECT_TRUE(isCode(blocks[2], "0")) << "CR LF line ends\n" << signedLog.body;
    if (std::find(readInPart.begin(), readInPart.end(), c.type) != readInPart.end()) continue;
    EXPECT_TRUE(isCode(blocks[3], "9")) << "NUL bytes in every line\n" << signedLog.body;
    // The report read again: every usage is written again as it was, none ended.
    std::vector<std::string> before;
    for (const Record& record : blocks[0]) {
      if (isEntry(record)) before.push_back(withoutStart(record));
    }
    std::vector<std::string> after;
    for (const Record& record : blocks[4]) {
      EXPECT_FALSE(isEnd(record)) << signedLog.body;
      if (isEntry(record)) after.push_back(withoutStart(record));
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << signedLog.body;
  }
}

}  // namespace

namespace {

// A value of the data log or a status log as a reader reads it back (docs/data-log.md): a
// value that holds "\x" and the two hex digits of a control byte has every "\xHH" replaced by
// its byte; any other value stands as it is.
std::string readBack(const std::string& value) {
  const auto hex = [&](std::size_t at) {
    return at + 4 <= value.size() && std::isxdigit(static_cast<unsigned char>(value[at + 2])) &&
           std::isxdigit(static_cast<unsigned char>(value[at + 3]));
  };
  bool escaped = false;
  for (std::size_t at = value.find("\\x"); at != std::string::npos && !escaped;
       at = value.find("\\x", at + 1)) {
    if (!hex(at)) continue;
    const int byte = std::stoi(value.substr(at + 2, 2), nullptr, 16);
    escaped = byte < 0x20 || byte == 0x7F;
  }
  if (!escaped) return value;
  std::string result;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value.compare(at, 2, "\\x") == 0 && hex(at)) {
      result += static_cast<char>(std::stoi(value.substr(at + 2, 2), nullptr, 16));
      at += 3;
    } else {
      result += value[at];
    }
  }
  return result;
}

constexpr std::size_t kDisplayField = 12;
constexpr std::size_t kDaemonField = 13;
constexpr std::size_t kServerField = 14;
constexpr std::size_t kHostField = 17;

// A name of a report and the field of the entry record that must read it back.
struct FieldName {
  std::size_t field;
  std::string name;
};

// One licence type, edits of its reports that put control bytes at the ends of names, and
// the names of the usages that its first poll must write.
struct NameCase {
  const char* type;
  // Each applied wherever its text stands in the reports of the build and of the polls.
  std::vector<std::pair<std::string, std::string>> edits;
  // The names of one usage: an entry record reads back all of them.
  std::vector<std::vector<FieldName>> usages;
};

// Whether the entry record reads back every name of the usage; a ':' of a name is written
// '_', as in every record.
bool readsBack(const Record& record, const std::vector<FieldName>& usage) {
  return isEntry(record) && std::all_of(usage.begin(), usage.end(), [&](const FieldName& f) {
           std::string name = f.name;
           std::replace(name.begin(), name.end(), ':', '_');
           return readBack(record[f.field]) == name;
         });
}

// The lines of the status logs of an entry: "status-<entry>-<product>.log", and
// "status-<entry>.<selection>-<product>.log" for each selection of a SelectiveFlex entry.
std::vector<std::string> statusLines(const Installation& install, const std::string& entry) {
  std::vector<std::string> lines;
  const std::string prefix = "status-" + entry;
  for (const std::string& path : install.files("Data", ".log")) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.rfind(prefix, 0) != 0 || name.find_first_of("-.", prefix.size()) != prefix.size()) {
      continue;
    }
    std::istringstream in(ZorvatTest::readFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

// Whether a status log line "entry=user:display:host:..." reads back the user, display and
// host of the usage, and a "name=" line its feature.
bool statusReadsBack(const std::vector<std::string>& lines, const std::vector<FieldName>& usage) {
  std::string user;
  std::string display;
  std::string host;
  for (const FieldName& f : usage) {
    std::string name = f.name;
    std::replace(name.begin(), name.end(), ':', '_');
    if (f.field == kUserField) user = name;
    if (f.field == kDisplayField) display = name;
    if (f.field == kHostField) host = name;
    if (f.field == SeatrakTest::kFeatureField &&
        std::none_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return line.rfind("name=", 0) == 0 && readBack(line.substr(5)) == name;
        })) {
      return false;
    }
  }
  if (user.empty()) return true;
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    if (line.rfind("entry=", 0) != 0) return false;
    std::vector<std::string> fields;
    std::istringstream in(line.substr(6));
    for (std::string field; std::getline(in, field, ':');) fields.push_back(readBack(field));
    return fields.size() > 2 && fields[0] == user && (display.empty() || fields[1] == display) &&
           (host.empty() || fields[2] == host);
  });
}

}  // namespace

// A control byte at the start or the end of a name was dropped, though one inside it was kept
// and escaped: GenericLicense "user=trail" and 0x01 was written "trail", a host "pc" and 0x01
// "pc", Sentinel and RLM lost the bytes in front, the Flex types those in front of a user, and
// distinct names became one. Every type now writes such a name whole, escaped as the data log
// escapes, in its data log and its status log alike; the next poll of the same report finds
// nothing changed.
TEST_F(EveryTypeEndToEnd, ControlBytesAtTheEndsOfANameStayInTheName) {
  // Each name begins and ends with a control byte: 0x01 and 0x02 stand around users, 0x03 and
  // 0x04 around hosts, 0x05 and 0x06 around displays and daemons, VT and FF around features
  // and DEL around servers (octal escapes, which end after three digits).
  const std::vector<NameCase> cases = {
      {"ClearCase",
       {{"jdoe     1", "\001jdoe\002     1"},
        {"for MultiSite", "for \vMultiSite\f"},
        {"host \"alpha\"", "host \"\177alpha\177\""}},
       {{{kUserField, "\001jdoe\002"}, {kServerField, "\177alpha\177"}},
        {{kUserField, "bwong"}, {kFeatureField, "\vMultiSite\f"}}}},
      {"Abaqus",
       {{"jdoe@pc7,pts/1", "\001jdoe\002@\003pc7\004,\005pts/1\006"},
        {"   cae   ", "   \vcae\f "},
        {"cae: 10", "\vcae\f: 10"},
        {"Server lic01:", "Server \177lic01\177:"}},
       {{{kUserField, "\001jdoe\002"},
         {kHostField, "\003pc7\004"},
         {kDisplayField, "\005pts/1\006"},
         {kFeatureField, "\vcae\f"},
         {kServerField, "\177lic01\177"}}}},
      {"Altair",
       {{"used by jdoe@pc7 [", "used by \001jdoe\002@\003pc7\004 ["},
        {"Feature: solver Version:", "Feature: \vsolver\f Version:"}},
       {{{kUserField, "\001jdoe\002"},
         {kHostField, "\003pc7\004"},
         {kFeatureField, "\vsolver\f"}}}},
      {"EOD",
       {{"asmith@pc9 Jul14", "\001asmith\002@\003pc9\004 Jul14"},
        {"ecsinfo: My Product", "ecsinfo: \vMy Product\f"}},
       {{{kUserField, "\001asmith\002"},
         {kHostField, "\003pc9\004"},
         {kFeatureField, "\vMy Product\f"}}}},
      {"Beta",
       {{"jdoe@pc7(tty1)", "\001jdoe\002@\003pc7\004(tty1)"},
        {"|  solve     |", "|  \vsolve\f   |"},
        {"PKG:solve |", "PKG:\vsolve\f |"}},
       {{{kUserField, "\001jdoe\002"}, {kHostField, "\003pc7\004"}, {kFeatureField, "\vsolve\f"}}}},
      {"DSLS",
       {{"by user: jdoe  on host: pc7 (", "by user: \001jdoe\002  on host: \003pc7\004 ("},
        {"CFG     SOLVER    10", "CFG     \vSOLVER\f  10"},
        {"  SOLVER maxReleaseNumber:", "  \vSOLVER\f maxReleaseNumber:"}},
       {{{kUserField, "\001jdoe\002"},
         {kHostField, "\003pc7\004"},
         {kFeatureField, "\vSOLVER\f"}}}},
      {"EasyCopy",
       {{"name=\"jdoe\" workstation=\"pc7\"", "name=\"\001jdoe\002\" workstation=\"\003pc7\004\""},
        {"id=\"scan\"", "id=\"\vscan\f\""}},
       {{{kUserField, "\001jdoe\002"}, {kHostField, "\003pc7\004"}, {kFeatureField, "\vscan\f"}}}},
      // The names the testers found cut: "trail" and 0x01, a name ending in a backslash and
      // 0x01 (written "bs\" it read back as another name), the host "pc" and 0x01.
      {"GenericLicense",
       {{"user=user1; host=ws12;", "user=\001user1\002; host=\003ws12\004;"},
        {"display=ws12:0;", "display=\005ws12:0\006;"},
        {"name=Solver;", "name=\vSolver\f;"},
        {"host=lichost1;", "host=\177lichost1\177;"},
        {"user=user2; host=ws14;", "user=bs\\\001; host=pc\001;"},
        // The report's last line, without a line end behind it.
        {"name=Viewer; version=1.0; licenses=5;\n",
         "name=Viewer; version=1.0; licenses=5;\nusage: id=103; licenses=1; user=trail\001"}},
       {{{kUserField, "\001user1\002"},
         {kHostField, "\003ws12\004"},
         {kDisplayField, "\005ws12:0\006"},
         {kFeatureField, "\vSolver\f"},
         {kServerField, "\177lichost1\177"}},
        {{kUserField, "bs\\\001"}, {kHostField, "pc\001"}},
        {{kUserField, "trail\001"}}}},
      {"GNS",
       {{"USER user1@ws1 (", "USER \001user1\002@\003ws1\004 ("},
        {"\"FeatX 2.0)", "\"\vFeatX\f 2.0)"}},
       {{{kUserField, "\001user1\002"},
         {kHostField, "\003ws1\004"},
         {kFeatureField, "\vFeatX\f"}}}},
      {"GreenHill",
       {{"joe@pc1 1h", "\001joe\002@\003pc1\004 1h"},
        {"[G srv1] feat:", "[G \005srv1\006] \vfeat\f:"}},
       {{{kUserField, "\001joe\002"},
         {kHostField, "\003pc1\004"},
         {kFeatureField, "\vfeat\f"},
         {kDaemonField, "\005srv1\006"}}}},
      {"LM-X",
       {{"NAME=\"joe\" HOST=\"pc1\"", "NAME=\"\001joe\002\" HOST=\"\003pc1\004\""},
        {"NAME=\"ann\" HOST=\"pc2\"", "NAME=\"&#1;ann&#2;\" HOST=\"&#3;pc2&#4;\""},
        {"NAME=\"solver\"", "NAME=\"\vsolver\f\""}},
       {{{kUserField, "\001joe\002"}, {kHostField, "\003pc1\004"}, {kFeatureField, "\vsolver\f"}},
        {{kUserField, "\001ann\002"}, {kHostField, "\003pc2\004"}}}},
      {"LUM",
       {{"User:       jdoe           2", "User:       \001jdoe\002           2"},
        {"Node:       pc7            Serial", "Node:       \003pc7\004            Serial"},
        {"User:       asmith         1", "User:       \033asmith\033         1"},
        {"Product Name:        Solver  ", "Product Name:        \vSolver\f"}},
       {{{kUserField, "\001jdoe\002"}, {kHostField, "\003pc7\004"}, {kFeatureField, "\vSolver\f"}},
        {{kUserField, "\033asmith\033"}}}},
      // Columns stand where the header puts them: the bytes take the place of blanks.
      {"MathLM",
       {{"asmith      pc2.example.org   0:10:00",
         "\001asmith\002    \003pc2.example.org\004 0:10:00"},
        {"Site       Notebook              3", "Site       \vNotebook\f            3"},
        {"Site       Notebook      1", "Site       \vNotebook\f    1"}},
       {{{kUserField, "\001asmith\002"},
         {kHostField, "\003pc2.example.org\004"},
         {kFeatureField, "\vNotebook\f_class-Site"}}}},
      {"LS-DYNA",
       {{"   user1    1234@hostA ", "   \001user1\002    1234@\003hostA\004 "}},
       {{{kUserField, "\001user1\002"}, {kHostField, "\003hostA\004"}}}},
      {"RLM",
       {{"alice@ws01 1/0", "\001alice\002@\003ws01\004 1/0"},
        {"\teditor v2.0", "\t\veditor\f v2.0"}},
       {{{kUserField, "\001alice\002"},
         {kHostField, "\003ws01\004"},
         {kFeatureField, "\veditor\f"}}}},
      {"SPLM",
       {{"alice      10.1.2.3        ws-alice",
         "\001alice\002      10.1.2.3        \003ws-alice\004"},
        {"NX100", "\vNX100\f"}},
       {{{kUserField, "\001alice\002"},
         {kHostField, "\003ws-alice\004"},
         {kFeatureField, "\vNX100\f"}}}},
      {"STI",
       {{"user: alice host: ws1 qty", "user: \001alice\002 host: \003ws1\004 qty"},
        {"solver qty: 5", "\vsolver\f qty: 5"},
        {"Server: sti01 (", "Server: \177sti01\177 ("}},
       {{{kUserField, "\001alice\002"},
         {kHostField, "\003ws1\004"},
         {kFeatureField, "\vsolver\f"},
         {kDaemonField, "\177sti01\177"}}}},
      {"SlickEdit",
       {{"User=alice Host=ws1 ", "User=\001alice\002 Host=\003ws1\004 "},
        {"ProductID=SE2015", "ProductID=\vSE2015\f"},
        {"ProductID=se2015", "ProductID=\vse2015\f"}},
       {{{kUserField, "\001alice\002"},
         {kHostField, "\003ws1\004"},
         {kFeatureField, "\vSE2015\f"}}}},
      {"Vector",
       {{"license=vFlash;", "license=\001vFlash\002;"}},
       {{{kFeatureField, "\001vFlash\002"}}}},
      // The licence file names the features and daemons of these two.
      {"Flex",
       {{"    jdoe ws1 /dev/pts/1 (v2.0)",
         "    \001jdoe\002 \003ws1\004 \005/dev/pts/1\006 (v2.0)"}},
       {{{kUserField, "\001jdoe\002"},
         {kHostField, "\003ws1\004"},
         {kDisplayField, "\005/dev/pts/1\006"}}}},
      {"SelectiveFlex",
       {{"    jdoe ws1 /dev/pts/1 (v2.0)",
         "    \001jdoe\002 \003ws1\004 \005/dev/pts/1\006 (v2.0)"}},
       {{{kUserField, "\001jdoe\002"},
         {kHostField, "\003ws1\004"},
         {kDisplayField, "\005/dev/pts/1\006"}}}},
      {"SimpleFlex",
       {{"    jdoe ws1 /dev/pts/1 (v2.0)",
         "    \001jdoe\002 \003ws1\004 \005/dev/pts/1\006 (v2.0)"},
        {"Users of solver:", "Users of \vsolver\f:"},
        {"\"solver\" v2.0, vendor: alpha", "\"\vsolver\f\" v2.0, vendor: \005alpha\006"},
        {"     alpha: UP", "     \005alpha\006: UP"}},
       {{{kUserField, "\001jdoe\002"},
         {kHostField, "\003ws1\004"},
         {kDisplayField, "\005/dev/pts/1\006"},
         {kFeatureField, "\vsolver\f"},
         {kDaemonField, "\005alpha\006"}}}},
      {"Sentinel",
       {{": dee\n", ": \001dee\002\n"},
        {": ws4\n", ": \003ws4\004\n     |- X display name               : \005:1\006\n"},
        {": \"cad\"", ": \"\vcad\f\""},
        {"host \"lic9\"", "host \"\177lic9\177\""}},
       {{{kUserField, "\001dee\002"},
         {kHostField, "\003ws4\004"},
         {kDisplayField, "\005:1\006"},
         {kFeatureField, "\vcad\f"},
         {kServerField, "\177lic9\177"}}}},
  };
  std::filesystem::create_directories(install_.path("reports"));
  std::vector<std::string> entries;
  for (const NameCase& n : cases) {
    const TypeCase& c = *std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeCase& t) {
      return std::string(t.type) == n.type;
    });
    std::vector<std::string> names = words(c.build == nullptr ? c.busy : c.build);
    names.push_back(c.busy);
    names.push_back(c.busy);
    names.push_back(c.busy);
    std::vector<bool> used(n.edits.size(), false);
    std::vector<std::string> reports;
    for (const std::string& name : names) {
      std::string text = ZorvatTest::readFile(reportPath(folderOf(c), name));
      for (std::size_t i = 0; i < n.edits.size(); ++i) {
        const auto& [from, to] = n.edits[i];
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
          text.replace(at, from.size(), to);
          used[i] = true;
        }
      }
      const std::string path = install_.path("reports/" + entryName(c.type) + "-" + name);
      ASSERT_TRUE(ZorvatTest::writeFile(path, text));
      reports.push_back(path);
    }
    for (std::size_t i = 0; i < used.size(); ++i) EXPECT_TRUE(used[i]) << n.type << " " << i;
    const std::string license =
        *c.licenseFile == '\0' ? "" : reportPath(folderOf(c), c.licenseFile);
    entries.push_back(typeEntry(c, reports, license));
  }
  configure(entries, "  status-logging (Bool) = \"true\" { }\n");
  ASSERT_TRUE(run(2));
  for (const NameCase& n : cases) {
    SCOPED_TRACE(n.type);
    // Every type is checked, whatever another one did.
    SeatrakTest::SignedLog signedLog;
    if (!SeatrakTest::splitSignedLog(install_.dataLogOf(n.type), signedLog)) {
      ADD_FAILURE() << "no data log\n" << install_.logText();
      continue;
    }
    const std::vector<std::vector<Record>> blocks = pollBlocks(signedLog.body);
    if (blocks.size() != 2) {
      ADD_FAILURE() << signedLog.body;
      continue;
    }
    const std::vector<std::string> status = statusLines(install_, entryName(n.type));
    for (const std::vector<FieldName>& usage : n.usages) {
      EXPECT_TRUE(std::any_of(blocks[0].begin(), blocks[0].end(),
                              [&](const Record& r) { return readsBack(r, usage); }))
          << usage[0].name << "\n"
          << signedLog.body;
      EXPECT_TRUE(statusReadsBack(status, usage)) << usage[0].name;
    }
    EXPECT_TRUE(isCode(blocks[1], "0")) << signedLog.body;
  }
}
