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

// The text with every line feed made the line end given: "\r" or "\r\n".
std::string withLineEnds(const std::string& text, const std::string& end) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += end;
    } else {
      result += c;
    }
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
