#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/OptionList.h"
#include "seatrak/Seatrak.h"
#include "seatrak/tests/SeatrakTestSupport.h"

namespace {

using Zorvat::Seatrak;

// An application object without start-up, to drive the command-line step alone.
class OptionProbe : public Seatrak {
 public:
  OptionProbe() : Seatrak(Blank{}) {}
  // The words of commandLine as the program's arguments, as main receives them.
  explicit OptionProbe(const std::string& commandLine) : Seatrak(Blank{}) {
    std::vector<std::string> words;
    std::istringstream split(commandLine);
    for (std::string word; split >> word;) words.push_back(word);
    SeatrakTest::CommandLine line(words);
    Zorvat::OptionList::List list;
    Zorvat::OptionList::parse(line.argc(), line.argv(), list);
    parseOptions(list);
  }
  std::string option(int id) const {
    std::string value = "<none>";
    getOption(id, value);
    return value;
  }
  bool ok() const { return ok_; }
  std::string errors() const { return errors_.str(); }
  void failWithoutLine() { ok_ = false; }
  void parse(const Zorvat::OptionList::List& list) { parseOptions(list); }
  using Seatrak::addError;
};

struct LetterCase {
  const char* letter;
  int id;
};

const LetterCase kLetters[] = {
    {"s", Seatrak::kServerName},
    {"X", Seatrak::kSelectEntry},
    {"L", Seatrak::kLicenseFile},
    {"a", Seatrak::kAgentName},
    {"d", Seatrak::kDebugLevel},
    {"l", Seatrak::kLogSeverity},
    {"D", Seatrak::kDataDir},
    {"P", Seatrak::kPrimeTimeFile},
    {"i", Seatrak::kInterval},
    {"I", Seatrak::kServerIp},
    {"M", Seatrak::kServerMac},
    {"T", Seatrak::kTempFile},
    {"t", Seatrak::kTimeout},
    {"f", Seatrak::kFileBaseName},
    {"p", Seatrak::kPeriod},
    {"o", Seatrak::kOffset},
    {"x", Seatrak::kIncludeExclude},
    {"m", Seatrak::kAbaqusMapFile},
    {"c", Seatrak::kConfigurationFile},
    {"v", Seatrak::kDataLogVersion},
    {"#", Seatrak::kTestPolls},
    {"?", Seatrak::kTestInterval},
};

TEST(SeatrakCommandLine, StoresEveryLetterUnderItsIdentifierAttachedOrSeparate) {
  for (const LetterCase& c : kLetters) {
    SCOPED_TRACE(c.letter);
    OptionProbe separate(std::string("-") + c.letter + " value1");
    EXPECT_TRUE(separate.ok()) << separate.errors();
    EXPECT_EQ("value1", separate.option(c.id));
    OptionProbe attached(std::string("-") + c.letter + "value2");
    EXPECT_EQ("value2", attached.option(c.id));
  }
}

TEST(SeatrakCommandLine, FirstOccurrenceWinsAndRepeatsAreSilent) {
  OptionProbe probe("-s a -s b -p 600 -p 900");
  EXPECT_TRUE(probe.ok());
  EXPECT_EQ("a", probe.option(Seatrak::kServerName));
  EXPECT_EQ("600", probe.option(Seatrak::kPeriod));
}

TEST(SeatrakCommandLine, ForcedTypesAreStoredAsOneUnderTheirOwnIdentifier) {
  const std::vector<std::string> names = {
      "Abaqus",   "LUM",       "SimpleFlex", "ClearCase", "TerminalServer", "SelectiveFlex",
      "Sentinel", "RLM",       "EOD",        "MathLM",    "LM-X",           "GreenHill",
      "STI",      "SlickEdit", "Vector",     "DSLS",      "LS-DYNA",        "GenericLicense",
      "EasyCopy", "Beta",      "SPLM",       "GNS",       "Altair"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    OptionProbe probe("-F " + names[i]);
    const int id = Seatrak::kForceAbaqus + static_cast<int>(i);
    EXPECT_EQ("1", probe.option(id));
    for (int other = Seatrak::kForceAbaqus; other <= Seatrak::kForceLast; ++other) {
      if (other != id) {
        EXPECT_EQ("<none>", probe.option(other)) << other;
      }
    }
  }
}

struct ConflictCase {
  const char* commandLine;
  bool ok;
  const char* errors;
};

const ConflictCase kConflicts[] = {
    {"-F Abaqus -L lic.dat", false, "Cannot use both the -L option and the -A option.\n"},
    {"-F LUM -L lic.dat", false, "Cannot use both the -L option and the -A option.\n"},
    {"-L lic.dat -F Abaqus", false, "Cannot use both the -L option and the -F option.\n"},
    {"-L lic.dat -F RLM", false, "Cannot use both the -L option and the -F option.\n"},
    {"-F RLM -L lic.dat", true, ""},
    {"-F Nope", true, ""},
    {"-F abaqus", true, ""},
    {"-q -F Nope", false, "Invalid command line option 'q'.\n"},
    {"-O dir", false, "Invalid command line option 'O'.\n"},
    {"-# 3 -? 2", true, ""},
    // Both conflicts are reported, and parsing goes on after each.
    {"-F Abaqus -L a -L b -s x", false,
     "Cannot use both the -L option and the -A option.\n"
     "Cannot use both the -L option and the -A option.\n"},
};

TEST(SeatrakCommandLine, ReportsConflictsAndUnknownLetters) {
  for (const ConflictCase& c : kConflicts) {
    SCOPED_TRACE(c.commandLine);
    OptionProbe probe(c.commandLine);
    EXPECT_EQ(c.ok, probe.ok());
    EXPECT_EQ(c.errors, probe.errors());
  }
}

TEST(SeatrakCommandLine, ConflictingOptionIsNotStored) {
  OptionProbe licenseFirst("-L lic.dat -F SelectiveFlex");
  EXPECT_EQ("<none>", licenseFirst.option(Seatrak::kForceAbaqus + 5));
  OptionProbe forcedFirst("-F LUM -L lic.dat -s x");
  EXPECT_EQ("<none>", forcedFirst.option(Seatrak::kLicenseFile));
  EXPECT_EQ("x", forcedFirst.option(Seatrak::kServerName));
}

TEST(SeatrakCommandLine, InvalidLetterStopsParsing) {
  OptionProbe probe("-s first -q -t 60");
  EXPECT_EQ("first", probe.option(Seatrak::kServerName));
  EXPECT_EQ("<none>", probe.option(Seatrak::kTimeout));
}

TEST(SeatrakCommandLine, ProgramPathIsNotAnOption) {
  std::string path = "/opt/zorvat-7/bin/seatrak";
  std::string letter = "-s";
  std::string value = "server1";
  char* argv[] = {path.data(), letter.data(), value.data(), nullptr};
  Zorvat::OptionList::List list;
  Zorvat::OptionList::parse(3, argv, list);
  OptionProbe probe;
  probe.parse(list);
  EXPECT_TRUE(probe.ok()) << probe.errors();
  EXPECT_EQ("server1", probe.option(Seatrak::kServerName));
}

TEST(SeatrakCommandLine, SetOptionIfMissingKeepsAGivenValue) {
  OptionProbe probe("-p 600");
  probe.setOptionIfMissing(Seatrak::kPeriod, "60");
  probe.setOptionIfMissing(Seatrak::kOffset, "30");
  EXPECT_EQ("600", probe.option(Seatrak::kPeriod));
  EXPECT_EQ("30", probe.option(Seatrak::kOffset));
}

TEST(SeatrakStartupError, IsEmptyWhenStartUpSucceeded) {
  OptionProbe probe("-s a");
  EXPECT_EQ("", probe.getStartupError());
}

TEST(SeatrakStartupError, GivesCollectedLinesBeforeTheUsageText) {
  OptionProbe probe;
  probe.addError("First problem.");
  probe.addError("Second problem.");
  EXPECT_EQ("First problem.\nSecond problem.\n", probe.getStartupError());
}

TEST(SeatrakStartupError, GivesTheUsageTextWhenFailedWithoutALine) {
  OptionProbe probe;
  probe.failWithoutLine();
  const std::string usage = probe.getStartupError();
  EXPECT_EQ(Seatrak::getUsageText(), usage);
  EXPECT_EQ(0u, usage.find("Usage: seatrak [Options]\n\nOptions:\n"));
  EXPECT_NE(std::string::npos,
            usage.find("  -F <type>      Force license type. (Abaqus, LUM, SimpleFlex,\n"));
  EXPECT_NE(
      std::string::npos,
      usage.find("                 RLM, LM-X, GreenHill, STI, SlickEdit, LS-DYNA,  Vector,\n"
                 "\t\t\t\t   GenericLicense, EasyCopy, Beta, SPLM, GNS-Animator, Altair )\n"));
  EXPECT_NE(std::string::npos, usage.find("  -O <dir>       Create old style log files also.\n"));
  EXPECT_NE(std::string::npos,
            usage.find("  -v <version>   Set data log version (only 21 (=2.1) or newer).\n\n"
                       "(* = not configurable)\n"));
  EXPECT_EQ(std::string::npos, usage.find("-#"));
  EXPECT_EQ(std::string::npos, usage.find("-?"));
  const std::string end =
      "Command line arguments override configuration values.\n\n"
      "Check debug log for messages.\n";
  ASSERT_GE(usage.size(), end.size());
  EXPECT_EQ(end, usage.substr(usage.size() - end.size()));
  std::size_t lines = 0;
  for (char c : usage) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(43u, lines);
}

struct DurationCase {
  const char* text;
  std::int64_t seconds;
};

const DurationCase kDurations[] = {
    {"600", 600}, {"P10M", 600}, {"P1H", 3600}, {"P1D1H1M1S", 90061},
    {"abc", 0},   {"", 0},       {"90s", 90},   {"P-1H", -3600},
};

TEST(SeatrakCommandLine, ReadsDurationsAsSecondsOrDurationText) {
  for (const DurationCase& c : kDurations) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.seconds, Seatrak::toDuration(c.text).getSeconds());
  }
}

}  // namespace
