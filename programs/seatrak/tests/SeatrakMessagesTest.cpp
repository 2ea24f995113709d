// What the built seatrak prints on standard error about a start that fails, a block of the
// configuration left open and entries it polled in vain: the reason that matters, named where
// the administrator can act on it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corelib/crypto/Crypto.h"
#include "seatrak/datalog/Crypto.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/RunOutcome.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::entry;
using SeatrakTest::kRlmDown;
using SeatrakTest::kRunNotStarted;
using SeatrakTest::lines;
using SeatrakTest::reportPath;
using SeatrakTest::SeatrakRun;
using SeatrakTest::startsWith;

class SeatrakMessages : public SeatrakTest::RunOutcome {
 protected:
  // An active entry of RLM whose status command is command, run with arguments.
  static std::string toolEntry(const std::string& name, const std::string& command,
                               const std::string& arguments) {
    return entry(name, "RLM",
                 "      active (Bool) = \"true\" { }\n"
                 "      status-command (FileName) = \"" +
                     command + "\" {\n        arguments (String) = \"" + arguments +
                     "\" { }\n      }\n");
  }
  // A status tool that prints nothing and ends with exit status 3, every time.
  SeatrakTest::ToolRun exitsWithThree() {
#ifdef _WIN32
    return {SeatrakTest::toolCommand(), "exit_with 3"};
#else
    const std::string path = file("bin/exit3", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return {path, ""};
#endif
  }
  // Runs seatrak, which must not start: standard error names the '{' never closed on the line
  // of the configuration file, and no data log is written.
  void expectNeverClosedAt(int line) {
    SeatrakRun run(install_, {"-#", "1", "-?", "0"});
    EXPECT_EQ(kRunNotStarted, run.wait(60));
    EXPECT_EQ(install_.path("Configuration/seatrak.conf") + ":" + std::to_string(line) +
                  ": Missing '}': the '{' on this line is never closed.",
              lines(run.err()).at(0));
    EXPECT_TRUE(install_.files("Data", "").empty());
  }
  // The first line of the configuration file that holds text, looked for from the first line
  // that holds after on; counted from 1.
  int lineOf(const std::string& after, const std::string& text) {
    const std::vector<std::string> all =
        lines(ZorvatTest::readFile(install_.path("Configuration/seatrak.conf")));
    bool passed = false;
    for (std::size_t at = 0; at < all.size(); ++at) {
      passed = passed || all[at].find(after) != std::string::npos;
      if (passed && all[at].find(text) != std::string::npos) return static_cast<int>(at) + 1;
    }
    ADD_FAILURE() << "no line holds " << text << " after " << after;
    return 0;
  }
};

// When every entry was skipped, standard error used to say only that no licence type was
// left: why each entry went was in the log alone.
TEST_F(SeatrakMessages, EveryEntrySkippedIsNamedBeforeTheFailedStart) {
  configure(sequenceEntry("typo", "Rlm", {reportPath("rlm", "pools.txt")}) +
            entry("notool", "RLM",
                  "      active (Bool) = \"true\" { }\n"
                  "      status-command (FileName) = \"@ROOT@bin/missing\" { }\n"));
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(kRunNotStarted, run.wait(60));
  const std::vector<std::string> expected = {
      "Entry typo is skipped: unknown licence type \"Rlm\".",
      "Entry notool is skipped: its status command \"" + install_.path("bin/missing") +
          "\" does not exist.",
      "No valid license types defined.",
      "",
  };
  EXPECT_EQ(expected, lines(run.err()));
  EXPECT_TRUE(install_.files("Data", "").empty());
}

// The settings store as the messages name it, and the names of its types.
#ifdef _WIN32
const std::string kTextType = "REG_SZ";
const std::string kNumberType = "REG_DWORD";
std::string storeName(const std::string& path) { return "HKEY_LOCAL_MACHINE\\" + path; }
#else
const std::string kTextType = "string";
const std::string kNumberType = "long";
std::string storeName(const std::string& path) { return path; }
#endif

// A store that ZORVAT_ENV names but that is not there, one that cannot be read, and settings of
// another type than their own were passed over in silence, and the defaults used: another
// seatrak.conf may be read. Each is named on standard error (and in the log) with what is used
// instead; the defaults here lead to the same installation, so the run goes on.
TEST_F(SeatrakMessages, SettingsStoreThatCannotBeUsedAsWrittenIsNamed) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
  const std::string root = install_.root();
  const std::string store = storeName(install_.settingsFile());
  const std::string usual = "InstallDir:string=" + root + "\nConfigurationDir:string=" + root +
                            "Configuration/\nStartupLogDir:string=" + root + "Log/\n";
#ifdef _WIN32
  const std::string missing = install_.settingsFile() + "\\missing";
  const std::string runFolder = std::filesystem::path(root).make_preferred().string();
#else
  const std::string missing = install_.path("missing.conf");
  const std::string runFolder = root;
#endif
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> environment;
    // The line of standard error; a line that ends in "; " is the start of one.
    std::string line;
  };
  const Case cases[] = {
      {"ZORVAT_ENV names no store",
       usual,
       {"ZORVAT_ENV=" + missing},
       "The settings store " + storeName(missing) +
           " cannot be used (ZORVAT_ENV names it, but it does not exist); "},
#ifndef _WIN32
      {"a line of another form",
       usual + "StartupDebugLevel=2\n",
       {},
       "The settings store " + store +
           " cannot be used (a line of it is not of the form key:type=value); every setting "
           "takes its default, and the installation is the folder seatrak runs in, " +
           runFolder + "."},
#endif
      {"ConfigurationDir of another type",
       "InstallDir:string=" + root + "\nConfigurationDir:long=5\nStartupLogDir:string=" + root +
           "Log/\n",
       {},
       "Setting ConfigurationDir of the settings store " + store + " is not of type " + kTextType +
           "; " + root + "Configuration is used instead."},
      {"InstallDir of another type",
       "InstallDir:long=1\nConfigurationDir:string=" + root + "Configuration/\n",
       {},
       "Setting InstallDir of the settings store " + store + " is not of type " + kTextType + "; " +
           runFolder + " is used instead."},
      {"StartupDebugLevel of another type",
       usual + "StartupDebugLevel:string=2\n",
       {},
       "Setting StartupDebugLevel of the settings store " + store + " is not of type " +
           kNumberType + "; 0 is used instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install_.setSettings(c.settings);
    for (const std::string& path : install_.files("Data", "")) std::filesystem::remove(path);
    std::filesystem::remove_all(install_.path("Log"));
    std::filesystem::create_directories(install_.path("Log"));
    SeatrakRun run(install_, {"-#", "1", "-?", "0"}, c.environment);
    EXPECT_EQ(0, run.wait(60)) << run.err();
    const std::vector<std::string> err = lines(run.err());
    ASSERT_FALSE(err.empty());
    const bool whole = c.line.size() < 2 || c.line.compare(c.line.size() - 2, 2, "; ") != 0;
    if (whole) {
      EXPECT_EQ(c.line, err[0]);
    } else {
      EXPECT_TRUE(startsWith(err[0], c.line)) << err[0];
    }
    EXPECT_EQ(1u, install_.files("Data", ".data").size());
    // Logged with its text, though the store is read before the log is open.
    const std::string log = install_.logText();
    EXPECT_NE(std::string::npos, log.find(whole ? c.line : err[0])) << log;
    EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
  }
}

// "No valid license types defined." used to follow every failed start, as if the entries were
// to blame for a broken file or key. A start that fails before the entries are read names its
// own reason alone, on standard error and, with the catalogue's text, in the log.
TEST_F(SeatrakMessages, StartThatFailsBeforeTheEntriesNamesOnlyItsReason) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> arguments;
    // The start of the first line on standard error.
    std::string reason;
  };
  const std::string conf = install_.path("Configuration/seatrak.conf");
  // Notepad's "Unicode" used to stop the run with "seatrak.conf:1: Missing '('.".
  const auto savedAsUtf16 = [conf](bool marked) {
    return [conf, marked] {
      std::string text = marked ? "\xFF\xFE" : "";
      for (const char c : ZorvatTest::readFile(conf)) text += std::string{c, '\0'};
      ASSERT_TRUE(ZorvatTest::writeFile(conf, text));
    };
  };
  const std::string inUtf16 =
      conf + ": The file is in UTF-16; save it as UTF-8 or in the system's code page.";
  const Case cases[] = {
      {"syntax error",
       [this] {
         configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}) +
                   "    broken (String) \"value\" { }\n");
       },
       {},
       conf + ":"},
      {"configuration file of the command line missing",
       [] {},
       {"-c", install_.path("missing.conf")},
       "Configuration file given at command line could not be found."},
      {"configuration in UTF-16", savedAsUtf16(true), {}, inUtf16},
      {"configuration in UTF-16 without byte-order mark", savedAsUtf16(false), {}, inUtf16},
      // Last: the key file stays named in the store.
      {"key file missing",
       [this] { install_.addSetting("SignatureKeyFile:string=" + install_.path("no.keys")); },
       {},
       "Signature key file \"" + install_.path("no.keys") + "\" does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
    c.make();
    std::filesystem::remove_all(install_.path("Log"));
    std::filesystem::create_directories(install_.path("Log"));
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-#", "1", "-?", "0"});
    SeatrakRun run(install_, arguments);
    EXPECT_EQ(kRunNotStarted, run.wait(60));
    const std::string err = run.err();
    EXPECT_TRUE(startsWith(err, c.reason)) << err;
    EXPECT_EQ(std::string::npos, err.find("No valid license types defined.")) << err;
    const std::string log = install_.logText();
    EXPECT_NE(std::string::npos, log.find("Seatrak could not start: " + c.reason)) << log;
    EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
  }
}

// An empty working-dir used to let the run poll and end with 0, writing no data log at all; a
// blank one made it write its logs into "/"; one naming a file let it start and end with 3.
// The run does not start, names the key and the reason, and writes no log of its own.
TEST_F(SeatrakMessages, WorkingFolderThatIsEmptyBlankOrAFileStopsTheStart) {
  const std::string plainFile = file("afile", "a file\n");
  struct Case {
    const char* value;
    std::string reason;
  };
  const Case cases[] = {
      {"", "seatrak.working-dir is empty"},
      {"   ", "seatrak.working-dir is blank"},
      {"@ROOT@afile", "seatrak.working-dir \"" + plainFile + "\" is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    install_.writeConfiguration(SeatrakTest::withWorkingDir(
        SeatrakTest::configuration(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}),
                                   "  status-logging (Bool) = \"true\" { }\n"),
        c.value));
    SeatrakRun run(install_, {"-#", "1", "-?", "0"});
    EXPECT_EQ(kRunNotStarted, run.wait(60));
    std::vector<std::string> err = lines(run.err());
    // The lines of the message carry a line end of their own, which Windows writes as "\r\r\n".
    for (std::string& line : err) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    ASSERT_LE(2u, err.size()) << run.err();
    EXPECT_EQ("Seatrak: Working dir does not exist or cannot be accessed. (Code: 12.9)", err[0]);
    EXPECT_EQ("  >  (" + c.reason + ")", err[1]);
    for (const char* folder : {"", "Data"}) {
      for (const std::string& path : install_.files(folder, "")) {
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_FALSE(startsWith(name, "Seatrak.") || startsWith(name, "status-")) << path;
      }
    }
  }
}

// An entry whose status could not be read was built again at every poll time; when that
// never worked, or every poll failed, the run ended with 0 and a data log of failed polls,
// and only the log said why. The run names each such entry at its end, with the reason of
// its last failure, and still ends with 0. An entry that got one report is not named.
TEST_F(SeatrakMessages, EntryThatGotNoReportInTheWholeRunIsNamedAtTheEnd) {
  const std::string down = file("rlm-down.txt", kRlmDown);
  const std::string pools = reportPath("rlm", "pools.txt");
  const SeatrakTest::ToolRun broken = exitsWithThree();
  configure(
      sequenceEntry("down", "RLM", {down}) + toolEntry("broken", broken.command, broken.arguments) +
      // Built from its first report, it never gets another.
      sequenceEntry("gone", "RLM", {pools, down}) +
      sequenceEntry("late", "RLM", {down, down, pools}) + sequenceEntry("good", "RLM", {pools}));
  SeatrakRun run(install_, {"-#", "2", "-?", "0"});
  ASSERT_EQ(0, run.wait(120)) << run.err();
  const std::vector<std::string> err = lines(run.err());
  ASSERT_EQ(3u, err.size()) << run.err();
  const std::string unreachable =
      "its last poll failed: The licence server could not be reached: Error connecting to "
      "\"rlm\" server: Communications error with license server (-17).";
  EXPECT_EQ("Entry down (RLM) got no status report in this run; " + unreachable, err[0]);
  EXPECT_TRUE(startsWith(err[1],
                         "Entry broken (RLM) got no status report in this run; its last "
                         "poll failed: \""))
      << err[1];
  EXPECT_TRUE(SeatrakTest::endsWith(err[1], "\" ended with exit status 3.")) << err[1];
  EXPECT_EQ("Entry gone (RLM) got no status report in this run; " + unreachable, err[2]);
}

// A run whose every entry was dropped when its data structure was to be built, or whose -L
// names no licence file that exists, ended with 0 and wrote nothing: as a run that polled
// its period. It fails as a start that found no licence type, after the reason each entry
// went for. An entry kept to be built again at its poll times is still one to poll.
TEST_F(SeatrakMessages, RunLeftWithNothingToPollFailsAfterTheReasons) {
  const std::string missing = install_.path("no/such/license.dat");
  const std::string busy = reportPath("flex", "busy.txt");
  const std::string flex = sequenceEntry("flex", "Flex", {busy}, licenseFileKey(missing));
  struct Case {
    const char* name;
    std::string entries;
    std::vector<std::string> arguments;
    int status;
    // Standard error, line by line; none checked for a run that polls.
    std::vector<std::string> err;
  };
  const std::string noFile =
      "Entry flex is skipped: none of the licence files \"" + missing + "\" of -L exists.";
  const Case cases[] = {
      {"-L names a file that does not exist",
       flex,
       {"-L", missing},
       kRunNotStarted,
       {noFile, "No valid license types defined.", ""}},
      {"-F Flex -L names a file that does not exist",
       flex,
       {"-F", "Flex", "-L", missing},
       kRunNotStarted,
       {noFile, "No valid license types defined.", ""}},
      {"the configuration names a file that does not exist",
       flex,
       {},
       kRunNotStarted,
       {"Entry flex is skipped: none of its licence files \"" + missing + "\" exists.",
        "No valid license types defined.", ""}},
      {"SimpleFlex without licence server or licence file",
       sequenceEntry("sf", "SimpleFlex", {reportPath("simpleflex", "two-vendors.txt")}),
       {},
       kRunNotStarted,
       // It used to give no reason: "(see the log)".
       {"Entry sf is not polled: the data structure of SimpleFlex could not be built: the entry "
        "has neither license-server nor license-file.",
        "No valid license types defined.", ""}},
      {"a server that is down is asked again",
       sequenceEntry("down", "RLM", {file("down.txt", kRlmDown)}),
       {},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configure(c.entries);
    std::filesystem::remove_all(install_.path("counts"));
    std::filesystem::create_directories(install_.path("counts"));
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-#", "1", "-?", "0"});
    SeatrakRun run(install_, arguments);
    EXPECT_EQ(c.status, run.wait(60)) << run.err();
    if (c.status == 0) {
      EXPECT_EQ(1u, install_.files("Data", ".data").size());
    } else {
      EXPECT_EQ(c.err, lines(run.err()));
      EXPECT_TRUE(install_.files("Data", "").empty());
    }
    for (const std::string& path : install_.files("Data", "")) std::filesystem::remove(path);
  }
}

// An earlier run's data log that cannot be finished was named in the log file alone, which
// nobody reads unless told to. No collector takes such a log, so standard error names it at
// the end of the run; the exit status stays. A complete one is finished without a word there.
// Both log lines carry their catalogue texts.
TEST_F(SeatrakMessages, LogThatAnEarlierRunLeftUnfinishedIsNamedAtTheEnd) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
  const std::string body = "@seatrak.log.version=2.5\n\n@polling.start=1700000000\n0\n";
  // Both written by a process that runs no more, two hours ago; the first was killed in the
  // middle of its second block, the second between its check line and its new name.
  const std::string cut = install_.path("Data/Seatrak.1700000000.RLM.2147483646.1.make");
  const std::string complete = install_.path("Data/Seatrak.1700000000.RLM.2147483646.2.make");
  ASSERT_TRUE(ZorvatTest::writeFile(cut, body + "\n@polling.start="));
  ASSERT_TRUE(ZorvatTest::writeFile(complete, body + SeatrakTest::checkLineOf(body) + "\n"));
  for (const std::string& path : {cut, complete}) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  }
  SeatrakRun run(install_, {"-#", "1", "-?", "0"});
  EXPECT_EQ(0, run.wait(60)) << run.err();
  const std::string reason = "it ends in no check line that verifies";
  EXPECT_EQ(std::vector<std::string>{"Data log " + cut +
                                     ", left open by an earlier run, could not be finished (" +
                                     reason + "); it is left as it is."},
            lines(run.err()));
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("Usage data log \"" + cut +
                                        "\", left open by an earlier run, cannot be finished (" +
                                        reason + "); it is left as it is."))
      << log;
  const std::string finished = complete.substr(0, complete.size() - 4) + "data";
  EXPECT_NE(std::string::npos, log.find("Usage data log \"" + complete +
                                        "\", left open by an earlier run, is complete and now "
                                        "named \"" +
                                        finished + "\"."))
      << log;
  EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
  EXPECT_TRUE(ZorvatTest::pathExists(cut));
  EXPECT_TRUE(ZorvatTest::pathExists(finished));
}

// A negative time-out failed every poll, and a negative period (or one past the 32-bit range,
// which wrapped round to a negative span) made a run that polled nothing, all without a word.
// Such values are named on standard error like values of the wrong form, and the defaults
// are used: the polls read their reports.
TEST_F(SeatrakMessages, SpansThatCannotWorkAreNamedAndTheDefaultsUsed) {
  configure(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}),
            "  period (TimeSpan) = \"P24856D\" { }\n  timeout (TimeSpan) = \"P-1M\" { }\n");
  SeatrakRun run(install_, {"-#", "2", "-?", "0"});
  ASSERT_EQ(0, run.wait(60)) << run.err();
  const std::string form = "which is not a time span from 0 to 2147483647 seconds, such as \"P5M\"";
  EXPECT_EQ(
      (std::vector<std::string>{"Configuration key \"seatrak.period\" has the value \"P24856D\", " +
                                    form + "; P1H is used instead.",
                                "Configuration key \"seatrak.timeout\" has the value \"P-1M\", " +
                                    form + "; P5M is used instead."}),
      lines(run.err()));
  const std::vector<std::string> blocks = SeatrakTest::pollBlockTexts(dataLogOf("RLM"));
  ASSERT_EQ(2u, blocks.size());
  // A failed poll's block holds the line 9 alone.
  for (const std::string& block : blocks) EXPECT_NE("9\n", block);
}

// A '{' never closed inside the second of three entries used to be reported at the line of
// the block around all entries: the braces after it close the blocks around it one by one.
// The line named is the one whose '{' lacks its '}', as docs/configuration.md shows.
TEST_F(SeatrakMessages, BlockLeftOpenInsideAnEntryIsReportedAtItsLine) {
  const std::string pools = reportPath("rlm", "pools.txt");
  std::string second = sequenceEntry("second", "RLM", {pools});
  const std::string closing = "      }\n";
  second.erase(second.find(closing), closing.size());
  configure(sequenceEntry("first", "RLM", {pools}) + second +
            sequenceEntry("third", "RLM", {pools}));
  expectNeverClosedAt(lineOf("second () = \"\" {", "status-command (FileName)"));
}

// A block closed by a '}' at the margin was named as the one never closed, though the '}'
// missing was the next entry's: the error pointed at a block that is closed.
TEST_F(SeatrakMessages, EntryThatLacksItsBraceIsNamedBehindABlockClosedAtTheMargin) {
  const std::string pools = reportPath("rlm", "pools.txt");
  std::string first = sequenceEntry("first", "RLM", {pools});
  // The status-command block's '}' stands at the margin.
  const std::string closing = "      }\n";
  first.replace(first.find(closing), closing.size(), "}\n");
  std::string second = sequenceEntry("second", "RLM", {pools});
  // The entry's own '}' is missing.
  second.erase(second.rfind("    }\n"));
  configure(first + second);
  expectNeverClosedAt(lineOf("second () = \"\" {", "second () = \"\" {"));
}

// Windows editors save UTF-8 with a byte-order mark. Before the configuration it stopped the
// run ("seatrak.conf:1: Missing '('.") when a comment came first, and read the first object
// under another name when it did not: Zorvat, and with it the message catalogue, went missing
// without a word. Before the key file it stopped the run.
TEST_F(SeatrakMessages, ByteOrderMarksBeforeConfigurationAndKeyFileArePassedOver) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string keys = file("signature.keys", bom + SeatrakTest::kKeyFileText);
#ifdef _WIN32
  ASSERT_TRUE(ZorvatTest::setFileAccess(keys));
#else
  std::filesystem::permissions(
      keys, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  install_.addSetting("SignatureKeyFile:string=" + keys);
  const std::string text =
      SeatrakTest::configuration(sequenceEntry("lic1", "RLM", {reportPath("rlm", "pools.txt")}));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"comment first", bom + "# saved by an editor\n" + text},
      {"Zorvat first", bom + text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"Data", "Log", "counts"}) {
      std::filesystem::remove_all(install_.path(folder));
      std::filesystem::create_directories(install_.path(folder));
    }
    install_.writeConfiguration(c.text);
    SeatrakRun run(install_, {"-#", "1", "-?", "0"});
    ASSERT_EQ(0, run.wait(60)) << run.err();
    EXPECT_EQ("", run.err());
    const std::string log = install_.logText();
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
    // Signed with the keys of the file.
    ZorvatCorelib::Crypto::setKeyMaterial(Zorvat::Crypto::readKeyFile(keys));
    EXPECT_EQ(1u, SeatrakTest::pollBlockTexts(dataLogOf("RLM")).size());
    ZorvatCorelib::Crypto::setKeyMaterial(ZorvatCorelib::Crypto::builtInKeys());
  }
}

// The include/exclude rules and the prime-time schedule saved by Notepad begin with a UTF-8
// byte-order mark. It became part of the first rule, which then matched nothing: mesher was
// logged although "*:mesher exclude" kept it out, and a schedule "*:*:*:*:0-23" wrote no
// @polling.primetime.
TEST_F(SeatrakMessages, ByteOrderMarksBeforeRulesAndScheduleArePassedOver) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string rules = file("include_exclude", bom + "*:mesher exclude\r\n");
  const std::string schedule = file("primetime", bom + "*:*:*:*:0-23\r\n");
  configure(sequenceEntry("flex", "Flex", {reportPath("flex", "busy.txt")},
                          licenseFileKey(reportPath("flex", "site.lic"))));
  SeatrakRun run(install_, {"-#", "1", "-?", "0", "-x", rules, "-P", schedule});
  ASSERT_EQ(0, run.wait(60)) << run.err();
  const std::string log = dataLogOf("Flex");
  EXPECT_NE(std::string::npos, log.find("\n@polling.primetime=1")) << log;
  const std::vector<std::string> blocks = SeatrakTest::pollBlockTexts(log);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_NE(std::string::npos, blocks[0].find(":solver:")) << blocks[0];
  EXPECT_EQ(std::string::npos, blocks[0].find(":mesher:")) << blocks[0];
}

}  // namespace
