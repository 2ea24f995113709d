/*
 * Tests the TerminalServer license type, which reads a session report with USERNAME, SESSIONNAME,
 * ID, PID and IMAGE columns and counts processes per user and session under each application.
 * SessionList feeds a fixed report to the type in place of the status command, and usage flattens
 * the resulting product into strings that can be compared. When a test needs executables mapped,
 * the fixture installs a shared finder and a process command-line source, and its destructor
 * clears that static state so no test sees the previous one's finder. The tests cover the header
 * check, counting with and without a finder, the build, repeated polls and the registry names.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/InventoryOps.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/licensetypes/Process.h"
#include "seatrak/licensetypes/TerminalServer.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"
#include "seatrak/tests/ReportParserTestSupport.h"
#include "seatrak/tests/win32/VersionedApps.h"

namespace {

using TerminalServerTest::RunningApp;

const std::string kHeader = " USERNAME              SESSIONNAME        ID  PID  IMAGE\n";

// The type with its session list given by the test in place of the status tool's, and the
// run's finder in the test's hands.
class SessionList : public ParsersTest::Probe<Zorvat::TerminalServer> {
 public:
  // The build and the polls read report through this; returning true marks the command as having
  // run.
  bool runStatusCommand(std::string& output) override {
    output = report;
    return true;
  }
  // finder() is static, so this finder is shared by every instance and outlives each test unless
  // the fixture resets it.
  static Zorvat::SmartPointer<Zorvat::ExeFinder>& sharedFinder() { return finder(); }
  Zorvat::SmartPointer<Zorvat::Product>& structure() { return products_; }

  // Tests set this before buildDataStructure or poll; tests that call parse pass their text
  // directly instead.
  std::string report;
};

// "name: user@host/display xN" for every entry of every feature of product.
std::vector<std::string> usage(Zorvat::Product& product) {
  std::vector<std::string> lines;
  for (const auto& feature : ParsersTest::featuresOf(product)) {
    // A feature without entries still gives one line, such as "winword.exe:", so a build that
    // keeps applications without their use can be checked; otherwise each entry gives one line,
    // such as "winword.exe: alice@/rdp-tcp#0 x2".
    if (feature->getEntries().empty()) lines.push_back(feature->getName() + ":");
    for (const auto& entry : feature->getEntries()) {
      lines.push_back(feature->getName() + ": " + entry.get()->getUser() + "@" +
                      entry.get()->getHost() + "/" + entry.get()->getDisplay() + " x" +
                      std::to_string(entry.get()->getLicenses()));
    }
  }
  return lines;
}

class TerminalServerType : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The command-line source points into this fixture's noCommandLines_, which dies with the
  // fixture, so it is unset here along with the shared finder and the process snapshot.
  ~TerminalServerType() override {
    SessionList::sharedFinder().setNull();
    Zorvat::Process::setCommandLineSource(nullptr);
    Zorvat::Process::resetSnapshot();
  }

  // Gives the run a finder with these mappings, as a build that read a mapping file does.
  void useFinder(const Zorvat::AppMappingTable& table) {
    // The finder gets a null logger; Process::initialise is also called, so PIDs from the report
    // can be looked up once the finder is in place.
    auto finder = Zorvat::SmartPointer<Zorvat::ExeFinder>(
        new Zorvat::ExeFinder(Zorvat::SmartPointer<Zorvat::LoggerUnit>()));
    finder.get()->setMappings(table);
    SessionList::sharedFinder() = finder;
    Zorvat::Process::initialise(Zorvat::SmartPointer<Zorvat::LoggerUnit>());
    Zorvat::Process::setCommandLineSource(&noCommandLines_);
  }

  // The server host expected on entries; only the host part of the static inventory info is kept.
  static std::string localHost() {
    std::string domain, host, arch, os;
    Zorvat::InventoryOps::getStaticInfo(domain, host, arch, os);
    return host;
  }

  class NoCommandLines : public Zorvat::Process::CommandLineSource {
   public:
    // Reports a successful snapshot with no command lines, so processes are resolved without their
    // arguments.
    bool takeSnapshot(std::map<int, std::string>&) override { return true; }
  } noCommandLines_;
};

TEST_F(TerminalServerType, HeaderNeedsItsFiveWordsWithAnySpacing) {
  SessionList type;
  EXPECT_EQ(type.parseCode(kHeader), 0);
  // Tabs and runs of spaces between the five words are accepted.
  EXPECT_EQ(type.parseCode("USERNAME SESSIONNAME\tID   PID IMAGE\n"), 0);
  // Four words fail the header check, even with a data row after them.
  EXPECT_EQ(type.parseCode("USERNAME SESSIONNAME ID PID\n alice rdp 2 10 a.exe\n"),
            Zorvat::SeatrakException::ST_WRONG_LM);
  EXPECT_EQ(type.parseCode("USERNAME SESSION ID PID IMAGE\n"),
            Zorvat::SeatrakException::ST_WRONG_LM);
  EXPECT_EQ(type.parseCode(""), Zorvat::SeatrakException::ST_WRONG_LM);
  // The debug message joins the header words without spaces; this one comes from the SESSION
  // header above.
  EXPECT_TRUE(
      debugged("TerminalServer: Got output \"USERNAMESESSIONIDPIDIMAGE\", expected "
               "\"USERNAMESESSIONNAMEIDPIDIMAGE\"."));
}

TEST_F(TerminalServerType, WithoutFinderEveryProcessCountsUnderItsImageName) {
  SessionList type;
  // The '>' in front of alice's first row is tolerated: PIDs 4711 and 4712 join one x2 entry, and
  // rdp-tcp#1 gets its own entry. The idle row with PID 0 and carol's row without an image give no
  // feature.
  type.parse(kHeader +
             ">alice                 rdp-tcp#0           2  4711  winword.exe\n"
             " alice                 rdp-tcp#0           2  4712  winword.exe\n"
             " alice                 rdp-tcp#1           3  4713  winword.exe\n"
             " bob                   console             1  4714  My Tool.exe\n"
             " system                services            0     0  idle\n"
             " carol                 rdp-tcp#2           4  4715\n"
             "\n");
  // An image name with a space stays whole, and entries carry an empty user host.
  EXPECT_EQ(usage(type.product()), (std::vector<std::string>{"My Tool.exe: bob@/console x1",
                                                             "winword.exe: alice@/rdp-tcp#0 x2",
                                                             "winword.exe: alice@/rdp-tcp#1 x1"}));
  for (const auto& feature : ParsersTest::featuresOf(type.product())) {
    EXPECT_EQ(feature->getEntries()[0].get()->getServerHost(), localHost());
  }
}

TEST_F(TerminalServerType, ProcessesAreNamedByTheirExecutablesAndIgnoredOnesLeftOut) {
  // Real processes are started so that their PIDs resolve; the two acmeedit copies merge into one
  // x2 entry under a name that does not come from the table.
  RunningApp acme("acmeedit");
  RunningApp acmeAgain("acmeedit");
  RunningApp plain("plainapp");
  RunningApp sys("sysprog");
  ASSERT_TRUE(acme.started() && acmeAgain.started() && plain.started() && sys.started());
  Zorvat::AppMappingTable table;
  // plainapp is mapped to be ignored, so its process gives no feature, while sysprog takes its
  // mapped name.
  table["plainapp"] = {"", Zorvat::kMapIgnore};
  table["sysprog"] = {"System Program", Zorvat::kMapAlways};
  useFinder(table);
  SessionList type;
  const auto line = [](int pid, const std::string& image) {
    return " alice  rdp-tcp#0  2  " + std::to_string(pid) + "  " + image + "\n";
  };
  type.parse(kHeader + line(acme.pid(), "acmeedit.exe") + line(acmeAgain.pid(), "acmeedit.exe") +
             line(plain.pid(), "plainapp.exe") + line(sys.pid(), "sysprog.exe"));
  // The owner of the processes is the account this test runs under.
  Zorvat::Process self(static_cast<int>(::GetCurrentProcessId()), 0, true, true);
  // The report's alice column is not used here: entries carry the process owner and the machine's
  // host name.
  const std::string owner = self.getUser() + "@" + Zorvat::Process::getHostName();
  EXPECT_EQ(usage(type.product()),
            (std::vector<std::string>{"Acme Editor: " + owner + "/rdp-tcp#0 x2",
                                      "System Program: " + owner + "/rdp-tcp#0 x1"}));
}

TEST_F(TerminalServerType, ProcessEndedBeforeTheQueryIsLostWithoutUser) {
  useFinder({});
  SessionList type;
  // kNoSuchPid names no running process, so the entry goes under <<lost>> with an empty user but
  // with the host name still filled in.
  type.parse(kHeader + " alice  rdp-tcp#0  2  " + std::to_string(TerminalServerTest::kNoSuchPid) +
             "  acmeedit.exe\n");
  EXPECT_EQ(
      usage(type.product()),
      (std::vector<std::string>{"<<lost>>: @" + Zorvat::Process::getHostName() + "/rdp-tcp#0 x1"}));
}

// The build keeps the applications without their use: the processes it saw are counted by
// the polls, and an entry left from the build made the first poll count each one twice.
TEST_F(TerminalServerType, BuildKeepsTheApplicationsAndLaterOnesJoinAtTheUpdate) {
  SessionList type;
  type.setServer("terminals");
  type.report = kHeader + " alice  rdp-tcp#0  2  4711  winword.exe\n";
  // No mapping file: the type works without a finder.
  Zorvat::TerminalServer::setConfDir(TerminalServerTest::windowsPath(dir_.path()) + "\\");
  ASSERT_TRUE(type.buildDataStructure());
  // With no mapping file in the conf dir, the build leaves the shared finder null.
  EXPECT_TRUE(SessionList::sharedFinder().isNull());
  ASSERT_FALSE(type.structure().isNull());
  EXPECT_EQ(usage(*type.structure().get()), (std::vector<std::string>{"winword.exe:"}));

  // An application started later joins at the update, with the usage of its poll.
  type.parse(kHeader + " alice  rdp-tcp#0  2  4711  winword.exe\n" +
             " bob    rdp-tcp#1  3  4800  excel.exe\n");
  // update merges the parsed usage into the built structure and adds excel.exe; in this case the
  // features come back in name order.
  type.update();
  const auto features = ParsersTest::featuresOf(*type.structure().get());
  ASSERT_EQ(2u, features.size());
  EXPECT_EQ("excel.exe", features[0]->getName());
  EXPECT_EQ("winword.exe", features[1]->getName());
  EXPECT_EQ(usage(*type.structure().get()).front(), "excel.exe: bob@/rdp-tcp#1 x1");
}

TEST_F(TerminalServerType, FirstPollAfterTheBuildCountsEachProcessOnce) {
  SessionList type;
  type.setServer("terminals");
  // On each poll, alice's two processes in one session count x2 and bob's counts x1.
  type.report = kHeader + " alice  rdp-tcp#0  2  4711  notepad.exe\n" +
                " alice  rdp-tcp#0  2  4712  notepad.exe\n" +
                " bob    rdp-tcp#1  3  4800  notepad.exe\n";
  Zorvat::TerminalServer::setConfDir(TerminalServerTest::windowsPath(dir_.path()) + "\\");
  ASSERT_TRUE(type.buildDataStructure());
  for (int poll = 1; poll <= 2; ++poll) {
    SCOPED_TRACE(poll);
    // Each poll reads a report of its own, as at poll times an hour apart: a poll time still
    // to come within a minute would let both polls take the build's report again.
    Zorvat::DateTime at;
    // Adds 3600 seconds per poll, so the first poll time is an hour on and the second two hours
    // on.
    at += Zorvat::TimeSpan(static_cast<std::int64_t>(3600 * poll));
    type.setNextPollTime(at);
    type.poll(true);
    type.update();
    EXPECT_EQ(usage(*type.structure().get()),
              (std::vector<std::string>{"notepad.exe: alice@/rdp-tcp#0 x2",
                                        "notepad.exe: bob@/rdp-tcp#1 x1"}));
    // Each pass runs the same poll, update and generateOutput sequence, so the second poll starts
    // after a full cycle.
    type.generateOutput();
  }
}

TEST_F(TerminalServerType, BuildOfAnotherReportIsRejected) {
  SessionList type;
  type.setServer("terminals");
  // Other column names fail the header check, so the build fails and logs message 25 once, with
  // the type name as its first parameter.
  type.report = "Image Name   PID Session Name\n";
  EXPECT_FALSE(type.buildDataStructure());
  ASSERT_EQ(messages(25).size(), 1u);
  EXPECT_EQ(messages(25)[0].params[0], "TerminalServer");
}

TEST(TerminalServerRegistry, EveryTypeNameMakesTheTerminalServerType) {
  // Each spelling has to resolve to a row with a create function, and the type it makes reports
  // itself as TerminalServer.
  for (const std::string name : {"TerminalServer", "termserver", "terminalserver"}) {
    const Zorvat::LicenseTypeClass* row = Zorvat::LicenseTypeRegistry::find(name);
    ASSERT_NE(row, nullptr) << name;
    ASSERT_NE(row->create, nullptr) << name;
    Zorvat::SmartPointer<Zorvat::LicenseType> type(row->create());
    EXPECT_EQ(type.get()->getType(), "TerminalServer");
  }
}

}  // namespace
