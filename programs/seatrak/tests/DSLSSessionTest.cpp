#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/FileGZ.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/tests/ToolSessionSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::DSLS;

// A DSLS type whose session state is open to the tests.
class Session : public DSLS {
 public:
  using DSLS::checkPrompt;
  using DSLS::dayFirst_;
  using DSLS::isConnected;
  using DSLS::latestStatus_;
  using DSLS::monthFirst_;
  using DSLS::products_;
  using DSLS::readBuildDate;
  using DSLS::yearFirst_;

  // The date order as one letter: y, d or m.
  char dateOrder() const { return yearFirst_ ? 'y' : dayFirst_ ? 'd' : monthFirst_ ? 'm' : '?'; }
  std::size_t entries() {
    std::size_t count = 0;
    if (latestStatus_.isNull()) return count;
    latestStatus_.get()->resetFeatures();
    for (auto feature = latestStatus_.get()->nextFeature(); feature.isLive();
         feature = latestStatus_.get()->nextFeature()) {
      count += feature->getEntries().size();
    }
    return count;
  }
};

constexpr const char* kPassword = "s3cr3t!pw";

class DslsSession : public SeatrakTest::LicenseTypeFixture {
 protected:
  // The tool asks for kPassword and notes every line it reads in inputLog().
  void configure(DSLS& type, const std::string& options = "", std::int64_t timeout = 60) {
    type.setLicenseServer("lic1 4085");
    type.setPassword(kPassword);
    ZorvatTest::writeFile(dir_.file("password"), std::string(kPassword) + "\n");
    SeatrakTest::useTool(type, "dsls_tool.sh",
                         "--password-file=" + dir_.file("password") + " --log=" + inputLog() +
                             (options.empty() ? "" : " " + options),
                         timeout);
  }
  std::string inputLog() const { return dir_.file("input.log"); }
  std::vector<std::string> toolInput() const {
    std::vector<std::string> lines;
    std::string text = ZorvatTest::readFile(inputLog());
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  // The lines the tool read against the lines the poller sent: the same, but for an "exit"
  // that the tool may not have read yet when the poller ends it (a short pause after that last
  // line, read or not).
  void expectToolRead(const std::vector<std::string>& sent) const {
    const std::vector<std::string> read = toolInput();
    std::vector<std::string> expected;
    for (const std::string& line : sent) {
      const std::size_t next = expected.size();
      if (line == "exit" && (next >= read.size() || read[next] != line)) continue;
      expected.push_back(line);
    }
    EXPECT_EQ(expected, read);
  }
  static std::vector<std::string> dialogue(const std::string& report, bool password = true) {
    std::vector<std::string> lines{"connect lic1 4085"};
    if (password) lines.push_back(kPassword);
    lines.push_back(report);
    lines.push_back("exit");
    return lines;
  }

  SeatrakTest::QuickClock clock_;
};

TEST_F(DslsSession, BuildReadsTheLicenceTableAndEveryPollTheUsage) {
  Session type;
  configure(type);
  ASSERT_TRUE(type.buildDataStructure());
  EXPECT_FALSE(type.products_.isNull());
  type.poll(true);
  ASSERT_FALSE(type.hasStatusFailed());
  EXPECT_EQ(3u, type.entries());
  // A DSLS type never reuses its data structure in place of a session.
  type.poll(true);
  EXPECT_FALSE(type.hasStatusFailed());

  std::vector<std::string> expected = dialogue("gli");
  for (int poll = 0; poll < 2; ++poll) {
    for (const std::string& line : dialogue("glu")) expected.push_back(line);
  }
  expectToolRead(expected);
  EXPECT_EQ('m', type.dateOrder());
}

TEST_F(DslsSession, PasswordIsSentOnlyAtItsPrompt) {
  Session type;
  configure(type, "--prompt=Password");
  EXPECT_FALSE(type.buildDataStructure());
  // The tool took the report command for the password it asked for.
  expectToolRead(dialogue("gli", false));
  EXPECT_TRUE(debugged("   Failed to connect to server"));
}

TEST_F(DslsSession, SessionNeedsTheToolsReadyLine) {
  const struct {
    const char* option;
    bool built;
  } kCases[] = {
      {"\"--ready=Ready: Yes\"", true},
      {"\"--ready=ready:yes, licences reserved\"", true},
      {"\"--ready=Ready : yes\"", false},
      {"\"--ready=Ready: no\"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    Session type;
    configure(type, c.option);
    EXPECT_EQ(c.built, type.buildDataStructure());
  }
}

TEST_F(DslsSession, ToolWithAnotherBannerIsSentNothing) {
  Session type;
  configure(type, "\"--banner=Welcome to the licence shell\"");
  EXPECT_FALSE(type.buildDataStructure());
  EXPECT_TRUE(toolInput().empty());
  EXPECT_TRUE(debugged("   Didn't get initial license administration tool output - aborting poll"));
}

// An answer that stopped before its prompt, the tool hanging, was read as the whole answer: a
// licence table or usage report cut after its first lines lost the features and users after
// the cut. Every answer must reach its prompt within the time-out, or the session fails.
TEST_F(DslsSession, HangingToolEndsByTheTimeOut) {
  for (const char* step : {"--hang=banner", "--hang=connect", "--hang=report", "--hang=report:3"}) {
    SCOPED_TRACE(step);
    messenger_->records.clear();
    Session type;
    configure(type, step, 20);
    EXPECT_FALSE(type.buildDataStructure());
    EXPECT_TRUE(type.products_.isNull());
    const auto warnings = messages(15);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ((std::vector<std::string>{SeatrakTest::toolCommand(), "Timeout"}),
              warnings[0].params);
    EXPECT_EQ(
        "\"" + SeatrakTest::toolCommand() + "\" did not end within its time-out of 20 seconds",
        type.getStatusFailure());
    EXPECT_TRUE(debugged("Loop Detected: Unable to read output from pipe."));
  }
}

TEST_F(DslsSession, ToolEndingBeforeAPromptFailsTheSession) {
  Session type;
  type.setLicenseServer("lic1 4085");
  SeatrakTest::useTool(type, "print_text.sh", "\"License Administration Tool Version 6.218.0\\n\"",
                       60);
  EXPECT_FALSE(type.buildDataStructure());
  const std::string failure =
      "\"" + SeatrakTest::toolCommand() + "\" ended before the prompt after its banner";
  EXPECT_EQ(failure, type.getStatusFailure());
  const auto warnings = messages(11);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"DSLS", failure}), warnings[0].params);
  EXPECT_TRUE(messages(15).empty());
}

TEST_F(DslsSession, ToolEndingAfterItsBannerFailsTheSession) {
  Session type;
  type.setLicenseServer("lic1 4085");
  SeatrakTest::useTool(type, "print_text.sh",
                       "\"License Administration Tool Version 6.218.0\\n\\nAdmin >\"", 60);
  EXPECT_FALSE(type.buildDataStructure());
  EXPECT_TRUE(debugged("Failed to run status command."));
}

TEST_F(DslsSession, PasswordAppearsInNoLog) {
  Zorvat::LicenseType::setCompleteLogDir(dir_.path() + "/");
  Zorvat::LicenseType::setInputDataMode(Zorvat::LicenseType::kInputLogAlways);
  {
    Session type;
    // The tool echoes every line it reads, the password too. An echoed "gli" would stand
    // before the licence table, which would then list no feature and fail the build: the
    // build's session does not echo, the poll's does.
    configure(type);
    type.openCompleteLog();
    ASSERT_TRUE(type.buildDataStructure());
    configure(type, "--echo");
    type.poll(true);
    ASSERT_FALSE(type.hasStatusFailed());
  }
  EXPECT_FALSE(loggedAnywhere(kPassword));
  EXPECT_TRUE(loggedAnywhere("<password>"));
  std::string inputLog;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("SeatrakComplete-", 0) != 0) continue;
    Zorvat::FileGZ file(entry.path().string());
    file.open(Zorvat::FM_READ);
    while (!file.atEOF()) inputLog += file.readLine() + "\n";
    file.close();
  }
  EXPECT_NE(std::string::npos, inputLog.find("Connect output")) << inputLog;
  EXPECT_NE(std::string::npos, inputLog.find("<password>")) << inputLog;
  EXPECT_EQ(std::string::npos, inputLog.find(kPassword)) << inputLog;
}

TEST_F(DslsSession, LineBreakInServerOrPasswordIsRefusedBeforeTheToolRuns) {
  const struct {
    const char* server;
    const char* password;
    const char* reason;
  } kCases[] = {
      {"lic1 4085\nexit", kPassword, "Line break in license server"},
      {"lic1 4085", "pw\rglu", "Line break in password"},
      {"lic1 4085", "s3cr3t!pw\n", "Line break in password"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason);
    Session type;
    configure(type);
    type.setLicenseServer(c.server);
    type.setPassword(c.password);
    EXPECT_FALSE(type.buildDataStructure());
    EXPECT_EQ((std::vector<std::string>{"DSLS", c.reason}), messages(25).back().params);
    std::string output;
    EXPECT_FALSE(type.runStatusCommand(output));
    EXPECT_TRUE(toolInput().empty());
  }
  EXPECT_FALSE(loggedAnywhere("glu"));
  EXPECT_FALSE(loggedAnywhere("pw\r"));
}

TEST_F(DslsSession, MissingBuildDateKeepsTheDateOrderAndThePoll) {
  Session type;
  configure(type, "--build-date=");
  type.dayFirst_ = true;
  type.monthFirst_ = false;
  ASSERT_TRUE(type.buildDataStructure());
  EXPECT_NO_THROW(type.poll(true));
  EXPECT_FALSE(type.hasStatusFailed());
  EXPECT_EQ('d', type.dateOrder());
  EXPECT_TRUE(loggedAnywhere("No build date in the connect answer"));
}

TEST_F(DslsSession, BuildDateGivesTheDateOrder) {
  const struct {
    const char* answer;
    char order;
  } kAnswers[] = {
      {"Connected.\nBuild date: 2015-03-12 10:00\nReady: yes", 'y'},
      {"Connected.\n\n  Build date: 12-Mar-2015\nReady: yes", 'd'},
      {"Connected.\nBUILD DATE: Mar 12, 2015\nReady: yes", 'm'},
      {"Connected.\nVersion 6\nBuild date: 2015/03/12\nReady: yes", 'y'},
      {"Connected.\nBuild date: 12\nReady: yes", 'd'},
      // Only the second and third lines are looked at: the order stays.
      {"Connected.\nVersion 6\nServer lic1\nBuild date: 2015-03-12", 'd'},
      {"Connected.\nBuild date: \nReady: yes", 'd'},
      // A tool whose lines end in a lone carriage return.
      {"Connected.\rBuild date: 2015-03-12 10:00\rReady: yes", 'y'},
  };
  for (const auto& c : kAnswers) {
    SCOPED_TRACE(c.answer);
    Session type;
    type.dayFirst_ = true;
    type.monthFirst_ = false;
    DSLS::Session session;
    session.outputs["connect"] = c.answer;
    type.readBuildDate(session);
    EXPECT_EQ(c.order, type.dateOrder());
  }
}

TEST_F(DslsSession, ReadyLineIsFoundByItsKeyAndValue) {
  const struct {
    const char* answer;
    bool connected;
  } kAnswers[] = {
      {"Ready: yes", true},
      {"  READY:   Yes  ", true},
      {"ready:yes, something", true},
      {"Ready: no\nReady: yes", true},
      {"Connected to server lic1 4085.\rReady: yes\r", true},
      {"Connected to server lic1 4085.\r\nReady: yes\r\n", true},
      {"Ready : yes", false},
      {"Ready: yesterday", false},
      {"Ready", false},
      {"", false},
  };
  for (const auto& c : kAnswers) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(c.connected, Session::isConnected(c.answer));
  }
}

TEST_F(DslsSession, PromptEndsAnAnswerOnlyAtItsVeryEnd) {
  const struct {
    const char* buffer;
    bool seen;
    const char* prompt;
    const char* answer;
  } kBuffers[] = {
      {"Banner line\n\nAdmin >", true, "Admin", "Banner line"},
      {"Enter password >", true, "Enter password", ""},
      {" >", true, "", ""},
      {"a >\n", false, "", "a >\n"},
      // Lines that end in a lone carriage return: the answer was taken for the prompt and lost.
      {"SOLVER 10\rMESHER 4\r\rAdmin >", true, "Admin", "SOLVER 10\rMESHER 4"},
      {"SOLVER 10\r\nMESHER 4\r\n\r\nAdmin >", true, "Admin", "SOLVER 10\r\nMESHER 4"},
      {"no prompt yet", false, "", "no prompt yet"},
  };
  for (const auto& c : kBuffers) {
    SCOPED_TRACE(c.buffer);
    Session type;
    DSLS::Session session;
    session.buffer = c.buffer;
    type.checkPrompt(session);
    EXPECT_EQ(c.seen, session.promptSeen);
    EXPECT_EQ(c.prompt, session.prompt);
    EXPECT_EQ(c.answer, session.buffer);
  }
}

TEST_F(DslsSession, CopyConnectsWithTheServerAndPasswordOfTheOriginal) {
  Session original;
  configure(original);
  Session copy(original);
  ASSERT_TRUE(copy.buildDataStructure());
  copy.poll(true);
  EXPECT_FALSE(copy.hasStatusFailed());
  EXPECT_EQ(3u, copy.entries());
  EXPECT_EQ(dialogue("gli").front(), toolInput().front());
  EXPECT_EQ(kPassword, toolInput()[1]);
}

}  // namespace
