// What every licence type does with output that is no report of its manager: an empty
// output, the error text of a tool that could not reach its server, and the report of every
// other manager each fail the poll; a genuine report without users is a good poll without
// entries. Each type is built first, as the run builds it, from the fixtures of its folder.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/TimeSpan.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/EOD.h"
#include "seatrak/licensetypes/EasyCopy.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/GNS.h"
#include "seatrak/licensetypes/GenericLicense.h"
#include "seatrak/licensetypes/GreenHill.h"
#include "seatrak/licensetypes/LMX.h"
#include "seatrak/licensetypes/LUM.h"
#include "seatrak/licensetypes/LsDyna.h"
#include "seatrak/licensetypes/MathLM.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/licensetypes/SPLM.h"
#include "seatrak/licensetypes/STI.h"
#include "seatrak/licensetypes/SelectiveFlex.h"
#include "seatrak/licensetypes/Sentinel.h"
#include "seatrak/licensetypes/SimpleFlex.h"
#include "seatrak/licensetypes/SlickEdit.h"
#include "seatrak/licensetypes/Vector.h"
#include "seatrak/tests/FlexTestSupport.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::Fed;
using SeatrakTest::report;
using SeatrakTest::reportsDir;

// One licence type behind one interface: built, then polled with texts of the test.
class Polled {
 public:
  virtual ~Polled() = default;
  // The build as the run calls it; report is what the status command prints for it.
  virtual bool build(const std::string& report) = 0;
  // One poll of text; the code of the SeatrakException it ends with, 0 for none.
  virtual int poll(const std::string& text) = 0;
  virtual bool failed() = 0;
  // The usage entries of the latest status.
  virtual std::size_t entries() = 0;
  // What the run asks of a build that failed: whether the status could not be read, and why.
  virtual bool unreadable() = 0;
  virtual std::string failure() = 0;
  // Whether an entry of the latest status is the user's.
  virtual bool holdsUser(const std::string& user) = 0;
};

template <typename T>
class PolledType : public Polled {
 public:
  using Prepare = void (*)(Fed<T>&);
  explicit PolledType(Prepare prepare) {
    if (prepare != nullptr) prepare(type_);
  }

  bool build(const std::string& text) override {
    const bool built = type_.build(text);
    // A build that asks other commands leaves the text unread.
    type_.outputs.clear();
    return built;
  }
  int poll(const std::string& text) override { return type_.pollCode(text); }
  bool failed() override { return type_.statusFailed_; }
  std::size_t entries() override {
    std::size_t count = 0;
    for (auto& feature : type_.features()) count += feature->getEntries().size();
    return count;
  }
  bool unreadable() override { return type_.isStatusUnreadable(); }
  std::string failure() override { return type_.getStatusFailure(); }
  bool holdsUser(const std::string& user) override {
    for (auto& feature : type_.features()) {
      for (const auto& entry : feature->getEntries()) {
        if (!entry.isNull() && entry.get()->getUser() == user) return true;
      }
    }
    return false;
  }

 private:
  Fed<T> type_;
};

template <typename T, void (*kPrepare)(Fed<T>&) = nullptr>
std::unique_ptr<Polled> make() {
  return std::make_unique<PolledType<T>>(kPrepare);
}

// The builds that ask more than the status report: the fake tools of tests/tools/ run through
// the shell.
std::string tool(const std::string& script, const std::string& arguments) {
  return SeatrakTest::toolArguments(script, arguments);
}
void prepareLum(Fed<Zorvat::LUM>& type) {
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{30}));
  type.setLicenseArguments(tool("lum_status.sh", "listing.txt"));
}
void prepareLsDyna(Fed<Zorvat::LsDyna>& type) {
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{30}));
  type.setServerArguments(tool("lsdyna_status.sh", "server.txt"));
  type.setProductArguments(tool("lsdyna_status.sh", "licenses.txt"));
}
// The builds whose other runs list no licence: a listing with its title only, a licence
// report with the table's heading only.
void prepareLumWithoutLicences(Fed<Zorvat::LUM>& type) {
  prepareLum(type);
  type.setLicenseArguments(tool("lum_status.sh", "listing-empty.txt"));
}
void prepareLsDynaWithoutLicences(Fed<Zorvat::LsDyna>& type) {
  prepareLsDyna(type);
  type.setProductArguments(tool("lsdyna_status.sh", "licenses-none.txt"));
}
// A licence report whose table holds its group row alone, of no licences.
void prepareLsDynaGroupOnly(Fed<Zorvat::LsDyna>& type) {
  prepareLsDyna(type);
  type.setProductArguments(tool("lsdyna_status.sh", "licenses-group-only.txt"));
}
void prepareDsls(Fed<Zorvat::DSLS>& type) { type.setLicenseServer("lic1 4085"); }
void prepareSimpleFlex(Fed<Zorvat::SimpleFlex>& type) { type.setLicenseServer("27000@lic2"); }
template <typename T>
void prepareFlex(Fed<T>& type) {
  type.setLicenseFiles(reportsDir("flex") + "/site.lic");
}

struct ReportCase {
  const char* type;
  std::unique_ptr<Polled> (*make)();
  const char* folder;
  // What the status command prints for the build ("" for a build that does not ask it).
  const char* build;
  // A report with users, which is also the report of another manager for every other type.
  const char* busy;
  // A report without users.
  const char* idle;
  // Types that read one manager's report share a family; null for a family of one.
  const char* family = nullptr;
};

const ReportCase kTypes[] = {
    {"ClearCase", make<Zorvat::ClearCase>, "clearcase", "two-sections.txt", "two-sections.txt",
     "idle.txt"},
    {"Abaqus", make<Zorvat::Abaqus>, "abaqus", "users-and-features.txt", "users-and-features.txt",
     "idle.txt"},
    {"Altair", make<Zorvat::Altair>, "altair", "two-users.txt", "two-users.txt", "idle.txt"},
    {"EOD", make<Zorvat::EOD>, "eod", "sessions.txt", "sessions.txt", "idle.txt"},
    {"Beta", make<Zorvat::Beta>, "beta", "users-and-packages.txt", "users-and-packages.txt",
     "idle.txt"},
    {"DSLS", make<Zorvat::DSLS, prepareDsls>, "dsls", "licenses.txt", "usage.txt",
     "usage-idle.txt"},
    {"EasyCopy", make<Zorvat::EasyCopy>, "easycopy", "two-features.xml", "two-features.xml",
     "idle.xml"},
    {"GenericLicense", make<Zorvat::GenericLicense>, "genericlicense", "example.txt", "example.txt",
     "idle.txt"},
    {"GNS", make<Zorvat::GNS>, "gns", "two-users.txt", "two-users.txt", "idle.txt"},
    {"GreenHill", make<Zorvat::GreenHill>, "greenhill", "features.txt", "features.txt", "idle.txt"},
    {"LM-X", make<Zorvat::LMX>, "lmx", "servers.txt", "servers.txt", "idle.txt"},
    {"LUM", make<Zorvat::LUM, prepareLum>, "lum", "", "status.txt", "status-idle.txt"},
    {"MathLM", make<Zorvat::MathLM>, "mathlm", "report.txt", "report.txt", "idle.txt"},
    {"LS-DYNA", make<Zorvat::LsDyna, prepareLsDyna>, "lsdyna", "usage.txt", "usage.txt",
     "idle.txt"},
    {"RLM", make<Zorvat::RLM>, "rlm", "pools.txt", "pools.txt", "idle.txt"},
    {"SPLM", make<Zorvat::SPLM>, "splm", "seats.txt", "seats.txt", "idle.txt"},
    {"STI", make<Zorvat::STI>, "sti", "status.txt", "status.txt", "idle.txt"},
    {"SlickEdit", make<Zorvat::SlickEdit>, "slickedit", "status.txt", "status.txt", "idle.txt"},
    {"Vector", make<Zorvat::Vector>, "vector", "status.txt", "status.txt", "idle.txt"},
    {"Flex", make<Zorvat::Flex, prepareFlex<Zorvat::Flex>>, "flex", "", "busy.txt", "idle.txt",
     "lmstat"},
    {"SelectiveFlex", make<Zorvat::SelectiveFlex, prepareFlex<Zorvat::SelectiveFlex>>, "flex", "",
     "busy.txt", "idle.txt", "lmstat"},
    {"SimpleFlex", make<Zorvat::SimpleFlex, prepareSimpleFlex>, "simpleflex", "two-vendors.txt",
     "two-vendors.txt", "idle.txt", "lmstat"},
    {"Sentinel", make<Zorvat::Sentinel>, "sentinel", "shared-tokens.txt", "shared-tokens.txt",
     "idle.txt"},
};

bool sameFamily(const ReportCase& a, const ReportCase& b) {
  return &a == &b || (a.family != nullptr && b.family != nullptr &&
                      std::string(a.family) == std::string(b.family));
}

using EveryTypeReport = SeatrakTest::ParserFixture;

TEST_F(EveryTypeReport, OutputThatIsNoReportOfTheManagerFailsThePoll) {
  for (const ReportCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<Polled> type = c.make();
    ASSERT_TRUE(type->build(*c.build == '\0' ? "" : report(c.folder, c.build)));
    struct Text {
      std::string name;
      std::string text;
    };
    std::vector<Text> texts = {{"empty output", ""},
                               {"connection error", "Cannot connect to license server\n"},
                               {"tool error", "rlmstat: error\n"}};
    for (const ReportCase& other : kTypes) {
      if (!sameFamily(c, other)) {
        texts.push_back({std::string("report of ") + other.type, report(other.folder, other.busy)});
      }
    }
    for (const Text& text : texts) {
      SCOPED_TRACE(text.name);
      const int code = type->poll(text.text);
      EXPECT_TRUE(type->failed());
      EXPECT_EQ(2, code);
    }
    // The type still reads its own reports after all that.
    EXPECT_EQ(0, type->poll(report(c.folder, c.busy)));
    EXPECT_FALSE(type->failed());
    EXPECT_LT(0u, type->entries());
  }
}

// What the tools print, below their own header, when they cannot reach the licence server.
const char kLmstatHead[] =
    "lmutil - Copyright (c) 1989-2019 Example Software. All Rights Reserved.\n"
    "Flexible License Manager status on Tue 3/4/2025 9:30\n\n";
struct UnreachableCase {
  const char* type;
  std::string text;
  // The line the warning names.
  const char* line;
};
const UnreachableCase kUnreachable[] = {
    {"Flex",
     std::string(kLmstatHead) +
         "Error getting status: Cannot connect to license server system. (-15,10:111)\n",
     "Error getting status: Cannot connect to license server system. (-15,10:111)"},
    {"SelectiveFlex",
     std::string(kLmstatHead) +
         "License server status: 27000@lic2\n"
         "lmgrd is not running: License server machine is down or not responding. (-96,7)\n",
     "lmgrd is not running: License server machine is down or not responding. (-96,7)"},
    {"SimpleFlex",
     std::string(kLmstatHead) + "License server status: 27000@lic2\n\n"
                                "lic2: Cannot connect to license server system. (-15,570:115)\n",
     "lic2: Cannot connect to license server system. (-15,570:115)"},
    {"RLM",
     "rlmutil v15.2\nCopyright (C) 2006-2023, Example. All rights reserved.\n\n"
     "\tError connecting to \"rlm\" server: Communications error with license server (-17)\n",
     "Error connecting to \"rlm\" server: Communications error with license server (-17)"},
    {"LM-X",
     "LM-X End-user Utility v4.9.3\nCopyright (C) 2002-2024 the licence server's maker\n\n"
     "Failed to connect to license server 6200@lic1: Connection refused\n",
     "Failed to connect to license server 6200@lic1: Connection refused"},
    {"Sentinel",
     " Sentinel LM 8.0.5 Application Monitor\n  Copyright (C) 2005 Example Corp.\n\n"
     " [Contacting Sentinel LM server on host \"lic9\"]\n\n"
     " Error[5]: Failed to resolve the server host \"lic9\".\n",
     "Error[5]: Failed to resolve the server host \"lic9\"."},
};

// A report that has its tool's header but says the server could not be reached used to be
// read as a server without users: every feature written as missing. It fails the poll, as
// output that is no report does, with a warning that names the line.
TEST_F(EveryTypeReport, ReportOfAServerThatCannotBeReachedFailsThePollWithAWarning) {
  for (const UnreachableCase& u : kUnreachable) {
    SCOPED_TRACE(u.type);
    const ReportCase* c = nullptr;
    for (const ReportCase& row : kTypes) {
      if (std::string(row.type) == u.type) c = &row;
    }
    ASSERT_NE(nullptr, c);
    std::unique_ptr<Polled> type = c->make();
    ASSERT_TRUE(type->build(*c->build == '\0' ? "" : report(c->folder, c->build)));
    ASSERT_EQ(0, type->poll(report(c->folder, c->busy)));
    const std::size_t before = messages(49).size();
    EXPECT_EQ(2, type->poll(u.text));
    EXPECT_TRUE(type->failed());
    ASSERT_EQ(before + 1, messages(49).size());
    EXPECT_EQ(u.line, messages(49).back().params[1]);
    EXPECT_EQ(0, type->poll(report(c->folder, c->busy)));
    EXPECT_LT(0u, type->entries());
  }
}

// A capture of a real triad with one host that lmstat could not reach is a report: the
// other two answered.
TEST_F(EveryTypeReport, TriadWithOneServerDownIsReadAsAReport) {
  const std::string capture =
      SeatrakTest::sharedCapture("flexlm", "mjtrangoni__flexlm_exporter__lmstat_server_down.txt");
  if (capture.empty()) GTEST_SKIP() << "shared reports absent";
  Fed<Zorvat::SimpleFlex> type;
  type.setLicenseServer("28000@host2");
  ASSERT_TRUE(type.build(capture));
  EXPECT_EQ(0, type.pollCode(capture));
  EXPECT_TRUE(messages(49).empty());
}

TEST_F(EveryTypeReport, ReportWithoutUsersIsAGoodPollWithoutEntries) {
  for (const ReportCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<Polled> type = c.make();
    ASSERT_TRUE(type->build(*c.build == '\0' ? "" : report(c.folder, c.build)));
    ASSERT_EQ(0, type->poll(report(c.folder, c.busy)));
    EXPECT_EQ(0, type->poll(report(c.folder, c.idle)));
    EXPECT_FALSE(type->failed());
    EXPECT_EQ(0u, type->entries());
  }
}

// Reports that reach a licence server but list no feature: a server whose licences are not
// loaded yet, vendor or ISV daemons that are down or still starting, a GNS server that nobody
// uses (its features are its users). Each became a data structure without features, or none,
// and the type recorded nothing for the whole run, though the server answered a minute
// later. Such a build fails as one whose status could not be read, so that the run builds
// the type again at its next poll time. (An EOD report always names its product and an
// EasyCopy report needs a FEATURE element; a Vector structure takes in the licences of later
// reports; the Flex types read licence files.)
struct FeaturelessCase {
  const char* type;
  std::unique_ptr<Polled> (*make)();
  const char* folder;
  // What the status command prints for the build's preliminary poll.
  const char* report;
};
const FeaturelessCase kFeatureless[] = {
    {"ClearCase", make<Zorvat::ClearCase>, "clearcase", "no-licences.txt"},
    {"Abaqus", make<Zorvat::Abaqus>, "abaqus", "no-licences.txt"},
    {"Altair", make<Zorvat::Altair>, "altair", "no-features.txt"},
    {"Beta", make<Zorvat::Beta>, "beta", "no-packages.txt"},
    {"DSLS", make<Zorvat::DSLS, prepareDsls>, "dsls", "licenses-none.txt"},
    {"GenericLicense", make<Zorvat::GenericLicense>, "genericlicense", "no-features.txt"},
    {"GNS", make<Zorvat::GNS>, "gns", "idle.txt"},
    {"GreenHill", make<Zorvat::GreenHill>, "greenhill", "no-products.txt"},
    {"LM-X", make<Zorvat::LMX>, "lmx", "no-features.txt"},
    {"LUM", make<Zorvat::LUM, prepareLumWithoutLicences>, "lum", "status.txt"},
    {"MathLM", make<Zorvat::MathLM>, "mathlm", "no-licences.txt"},
    {"LS-DYNA", make<Zorvat::LsDyna, prepareLsDynaWithoutLicences>, "lsdyna", "usage.txt"},
    {"LS-DYNA group row alone", make<Zorvat::LsDyna, prepareLsDynaGroupOnly>, "lsdyna",
     "usage.txt"},
    {"RLM", make<Zorvat::RLM>, "rlm", "isv-down.txt"},
    {"SPLM", make<Zorvat::SPLM>, "splm", "no-seats.txt"},
    {"STI", make<Zorvat::STI>, "sti", "no-features.txt"},
    {"SlickEdit", make<Zorvat::SlickEdit>, "slickedit", "no-licences.txt"},
    {"SimpleFlex", make<Zorvat::SimpleFlex, prepareSimpleFlex>, "simpleflex", "daemons-down.txt"},
    {"Sentinel", make<Zorvat::Sentinel>, "sentinel", "no-features.txt"},
};

TEST_F(EveryTypeReport, ReportWithoutAFeatureFailsTheBuildAsAStatusThatCouldNotBeRead) {
  for (const FeaturelessCase& c : kFeatureless) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<Polled> type = c.make();
    const std::size_t before = messages(25).size();
    EXPECT_FALSE(type->build(report(c.folder, c.report)));
    EXPECT_TRUE(type->unreadable());
    EXPECT_EQ("its report lists no feature", type->failure());
    EXPECT_EQ(before + 1, messages(25).size());
  }
}

// The LUM build reads a licence listing instead of a first report: output that is no listing
// rejects the type as a first report that is no report rejects every other type.
TEST_F(EveryTypeReport, LumOutputThatIsNoListingRejectsTheBuild) {
  const std::string listing = dir_.file("listing.txt");
  // The listing is the file as it stands.
  const auto readListing = [&listing](Fed<Zorvat::LUM>& type) {
    const SeatrakTest::ToolRun run = SeatrakTest::printFileRun(listing);
    type.setStatusCommand(run.command);
    type.setTimeout(Zorvat::TimeSpan(std::int64_t{30}));
    type.setLicenseArguments(run.arguments);
  };
  const std::string texts[] = {"", "Cannot connect to license server\n",
                               report("mathlm", "report.txt")};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    ASSERT_TRUE(ZorvatTest::writeFile(listing, text));
    Fed<Zorvat::LUM> type;
    readListing(type);
    const std::size_t before = messages(25).size();
    EXPECT_FALSE(type.buildDataStructure());
    EXPECT_EQ(before + 1, messages(25).size());
  }
  ASSERT_TRUE(ZorvatTest::writeFile(listing, report("lum", "listing.txt")));
  Fed<Zorvat::LUM> type;
  readListing(type);
  EXPECT_TRUE(type.buildDataStructure());
  EXPECT_FALSE(type.featureNames(true).empty());
}

// The row of the type; null when the table has none.
const ReportCase* caseOf(const std::string& type) {
  for (const ReportCase& row : kTypes) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// A user of each type's busy report. The XML types are not among them: a NUL or control
// byte makes their report no XML, and its poll fails.
struct UserCase {
  const char* type;
  const char* user;
};
const UserCase kUsers[] = {
    {"ClearCase", "jdoe"},
    {"Abaqus", "asmith"},
    {"Altair", "asmith"},
    {"EOD", "asmith"},
    {"Beta", "asmith"},
    {"DSLS", "asmith"},
    {"GenericLicense", "user1"},
    {"GNS", "user1"},
    {"GreenHill", "joe"},
    {"LUM", "jdoe"},
    {"MathLM", "asmith"},
    {"LS-DYNA", "user2"},
    {"RLM", "bob"},
    {"SPLM", "bob"},
    {"STI", "bob"},
    {"SlickEdit", "bob"},
    {"Flex", "asmith"},
    {"SelectiveFlex", "asmith"},
    {"SimpleFlex", "asmith"},
    {"Sentinel", "dee"},
};

// A name holding a NUL byte, a control byte or a byte that is no text lost its part before
// the byte (the user "a\0smith" became "smith"), or was cut into words that moved the host
// into the user's place, or (a byte 0xFF) joined its line with the next user's, who was lost.
// The name stays whole, and every other user of the report is still read.
TEST_F(EveryTypeReport, NameHoldingNulControlOrNonTextBytesStaysWholeOnItsLine) {
  for (const UserCase& u : kUsers) {
    SCOPED_TRACE(u.type);
    const ReportCase* c = caseOf(u.type);
    ASSERT_NE(nullptr, c);
    const std::string user = u.user;
    const std::string odd = user.substr(0, 1) + std::string("\0\x01\xFF", 3) + user.substr(1);
    std::string text = report(c->folder, c->busy);
    for (std::size_t at = text.find(user); at != std::string::npos;
         at = text.find(user, at + odd.size())) {
      text.replace(at, user.size(), odd);
    }
    std::unique_ptr<Polled> type = c->make();
    ASSERT_TRUE(type->build(*c->build == '\0' ? "" : report(c->folder, c->build)));
    ASSERT_EQ(0, type->poll(report(c->folder, c->busy)));
    const std::size_t entries = type->entries();
    ASSERT_EQ(0, type->poll(text));
    EXPECT_TRUE(type->holdsUser(odd));
    EXPECT_FALSE(type->holdsUser(user));
    EXPECT_EQ(entries, type->entries());
  }
}

// Reports without a feature that the parser could not read in full: the server's block, the
// tables or the feature lines had bytes in their key words. Each logged every feature
// missing; a report without a feature is believed only when it was read in full.
TEST_F(EveryTypeReport, ReportWithoutAFeatureThatWasNotReadInFullFailsThePoll) {
  struct Case {
    const char* type;
    std::string text;
  };
  const Case cases[] = {
      {"RLM",
       "rlmutil v15.2\n\tacme ISV server status on lic01 (port 5054), up 1d 02:03:00\n"
       "\tacme lic\x01"
       "ense pool status on lic01 (port 5054)\n\teditor v2.0, pool: 1\n"},
      {"GNS",
       "GNS license status report for Animator\nStatus of lic\x01"
       "ense server lic1\n"
       "USER user1@ws1 (rev7 77, started \"FeatX 2.0) a b c d 60\n"},
      {"Beta", "Trying 7070@lic01\nlic01: no answer from the daemon\n"},
      {"SPLM",
       "SPLM: Displaying seat usage on server splm01\nSeat Usa\x01"
       "ge Summary\n"
       "-> Prod. Tag: NX100   Reserved: 0   Free: 5\nKey Type  Permanent\n"
       "-> Prod. Tag: NX100   Seats: 5\n"},
      {"STI",
       "STI license manager status\nUsing License File: /opt/sti/license.dat\n"
       "Server: sti01 (hostid: 0a1b2c3d, port: 7070)\n"
       "solver qty: 5 in\x01"
       "use: 0 checkout: 0 checkin: 0 timeout: 0 deny: 0 maxout: 0\n"},
      {"SlickEdit",
       "server=\"27100@slick01\"\nProductID=SE2015 Version=20.0 Vendor=SlickEdit\n"
       "Total Lice\x01"
       "nses=10 Used=0\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    const ReportCase* c = caseOf(k.type);
    ASSERT_NE(nullptr, c);
    std::unique_ptr<Polled> type = c->make();
    ASSERT_TRUE(type->build(*c->build == '\0' ? "" : report(c->folder, c->build)));
    ASSERT_EQ(0, type->poll(report(c->folder, c->busy)));
    EXPECT_EQ(2, type->poll(k.text));
    EXPECT_TRUE(type->failed());
    EXPECT_TRUE(type->unreadable());
    // The same report read in full is a good poll.
    EXPECT_EQ(0, type->poll(report(c->folder, c->idle)));
  }
}

// A count of each type's busy report, in its surroundings; "#" stands for the count.
struct CountCase {
  const char* type;
  const char* count;
  const char* in;
};
const CountCase kCounts[] = {
    {"ClearCase", "Maximum active users allowed: 25", "Maximum active users allowed: #"},
    {"Abaqus", "cae: 10 licenses available", "cae: # licenses available"},
    {"Abaqus", "    2 tokens", "    # tokens"},
    {"Altair", "40 of 1000 license(s)", "40 of # license(s)"},
    {"Altair", "  25 license(s) used by", "  # license(s) used by"},
    {"EOD", "total: 10", "total: #"},
    {"Beta", "PKG:solve | 5 |", "PKG:solve | # |"},
    {"Beta", "Tue Dec 31 2030 | 10", "Tue Dec 31 2030 | #"},
    {"DSLS", "count: 10", "count: #"},
    {"EasyCopy", "total=\"10\"", "total=\"#\""},
    {"EasyCopy", "number_of_lics=\"2\"", "number_of_lics=\"#\""},
    {"GenericLicense", "licenses=20", "licenses=#"},
    {"GenericLicense", "licenses=1;", "licenses=#;"},
    {"GNS", "available: 5", "available: #"},
    {"GreenHill", "5 installed", "# installed"},
    {"GreenHill", "1 in use", "# in use"},
    {"LM-X", "TOTAL_LICENSES=\"10\"", "TOTAL_LICENSES=\"#\""},
    {"LM-X", "USED_LICENSES=\"1\" LOGIN_TIME=\"2024-05-02 08:15\"",
     "USED_LICENSES=\"#\" LOGIN_TIME=\"2024-05-02 08:15\""},
    {"LUM", "15        3", "#        3"},
    {"LUM", "jdoe           2 licenses", "jdoe           # licenses"},
    {"MathLM", "Kernel                1         20", "Kernel                1         #"},
    {"LS-DYNA", "23:59     4", "23:59     #"},
    {"RLM", "count: 10,", "count: #,"},
    {"RLM", "alice@ws01 1/0", "alice@ws01 #/0"},
    {"SPLM", "Seats: 5", "Seats: #"},
    {"STI", "qty: 5 inuse: 2", "qty: # inuse: 2"},
    {"STI", "qty: 5 inuse: 2", "qty: 5 inuse: #"},
    {"SlickEdit", "Total Licenses=10", "Total Licenses=#"},
    {"SlickEdit", "Used=2", "Used=#"},
    {"Flex", "Total of 10 licenses issued", "Total of # licenses issued"},
    {"Flex", "8:05, 2 licenses", "8:05, # licenses"},
    {"SelectiveFlex", "8:05, 2 licenses", "8:05, # licenses"},
    {"SimpleFlex", "Total of 10 licenses issued", "Total of # licenses issued"},
    {"SimpleFlex", "8:05, 2 licenses", "8:05, # licenses"},
    {"SimpleFlex", "queued for 1 license", "queued for # license"},
    {"Sentinel", "user(s)         : 20", "user(s)         : #"},
    {"Sentinel", "tokens used        : 2", "tokens used        : #"},
};

// A count beyond the range of an int was held at 2147483647: a licence count was written as
// "uncounted", a count in use as "2.14748e+09"; a negative count in use dropped its checkout
// without a word. A count that no record can hold fails the poll, and the next good report
// is read as usual.
TEST_F(EveryTypeReport, CountThatDoesNotFitOrIsNegativeFailsThePoll) {
  for (const CountCase& k : kCounts) {
    SCOPED_TRACE(std::string(k.type) + ": " + k.in);
    const ReportCase* c = caseOf(k.type);
    ASSERT_NE(nullptr, c);
    const std::string busy = report(c->folder, c->busy);
    const std::size_t at = busy.find(k.count);
    ASSERT_NE(std::string::npos, at);
    std::unique_ptr<Polled> type = c->make();
    ASSERT_TRUE(type->build(*c->build == '\0' ? "" : report(c->folder, c->build)));
    ASSERT_EQ(0, type->poll(busy));
    for (const std::string number : {"99999999999", "2147483648", "-3"}) {
      SCOPED_TRACE(number);
      std::string in = k.in;
      in.replace(in.find('#'), 1, number);
      std::string text = busy;
      text.replace(at, std::string(k.count).size(), in);
      EXPECT_EQ(3, type->poll(text));
      EXPECT_TRUE(type->failed());
    }
    EXPECT_EQ(0, type->poll(busy));
  }
}

}  // namespace
