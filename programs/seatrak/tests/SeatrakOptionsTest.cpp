#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/OptionList.h"
#include "common/TimeSpan.h"
#include "seatrak/LicenseTypeRegistry.h"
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
  // Two values of the option's form, one given apart and one attached.
  const char* separate;
  const char* attached;
};

const LetterCase kLetters[] = {
    {"s", Seatrak::kServerName, "value1", "value2"},
    {"X", Seatrak::kSelectEntry, "value1", "value2"},
    {"L", Seatrak::kLicenseFile, "value1", "value2"},
    {"a", Seatrak::kAgentName, "value1", "value2"},
    {"d", Seatrak::kDebugLevel, "3", "4"},
    {"l", Seatrak::kLogSeverity, "value1", "value2"},
    {"D", Seatrak::kDataDir, "value1", "value2"},
    {"P", Seatrak::kPrimeTimeFile, "value1", "value2"},
    {"i", Seatrak::kInterval, "300", "P5M"},
    {"I", Seatrak::kServerIp, "value1", "value2"},
    {"M", Seatrak::kServerMac, "value1", "value2"},
    {"T", Seatrak::kTempFile, "value1", "value2"},
    {"t", Seatrak::kTimeout, "P30S", "30"},
    {"f", Seatrak::kFileBaseName, "value1", "value2"},
    {"p", Seatrak::kPeriod, "P1H30M", "5400"},
    {"o", Seatrak::kOffset, "P5M", "0"},
    {"x", Seatrak::kIncludeExclude, "value1", "value2"},
    {"m", Seatrak::kAbaqusMapFile, "value1", "value2"},
    {"c", Seatrak::kConfigurationFile, "value1", "value2"},
    {"v", Seatrak::kDataLogVersion, "21", "25"},
    {"#", Seatrak::kTestPolls, "3", "0"},
    {"?", Seatrak::kTestInterval, "2", "0"},
};

TEST(SeatrakCommandLine, StoresEveryLetterUnderItsIdentifierAttachedOrSeparate) {
  for (const LetterCase& c : kLetters) {
    SCOPED_TRACE(c.letter);
    OptionProbe separate(std::string("-") + c.letter + " " + c.separate);
    EXPECT_TRUE(separate.ok()) << separate.errors();
    EXPECT_EQ(c.separate, separate.option(c.id));
    OptionProbe attached(std::string("-") + c.letter + c.attached);
    EXPECT_TRUE(attached.ok()) << attached.errors();
    EXPECT_EQ(c.attached, attached.option(c.id));
  }
}

TEST(SeatrakCommandLine, FirstOccurrenceWinsAndRepeatsAreSilent) {
  OptionProbe probe("-s a -s b -p 600 -p 900");
  EXPECT_TRUE(probe.ok());
  EXPECT_EQ("a", probe.option(Seatrak::kServerName));
  EXPECT_EQ("600", probe.option(Seatrak::kPeriod));
}

// -F takes exactly the types the factory makes objects of; each is stored as "1" under an
// identifier of its own, which names it back to the factory.
TEST(SeatrakCommandLine, EveryTypeOfTheFactoryCanBeForcedUnderItsOwnIdentifier) {
  std::vector<std::string> made;
  for (const Zorvat::LicenseTypeClass& row : Zorvat::LicenseTypeRegistry::table()) {
    if (row.create != nullptr) made.emplace_back(row.name);
  }
  const std::vector<std::string> forced = Seatrak::forcedTypeNames();
  EXPECT_EQ(made, forced);
  std::vector<int> ids = {Seatrak::kForceFlex};
  for (int id = Seatrak::kForceAbaqus; id <= Seatrak::kForceLast; ++id) ids.push_back(id);
  for (const std::string& name : forced) {
    SCOPED_TRACE(name);
    OptionProbe probe("-F " + name);
    EXPECT_TRUE(probe.ok()) << probe.errors();
    std::vector<int> stored;
    for (int id : ids) {
      if (probe.option(id) == "1") stored.push_back(id);
    }
    ASSERT_EQ(1u, stored.size());
    EXPECT_STREQ(name.c_str(), Seatrak::forcedTypeName(stored[0]));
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
  const std::string end =
      "Command line arguments override configuration values.\n\n"
      "Check debug log for messages.\n";
  ASSERT_GE(usage.size(), end.size());
  EXPECT_EQ(end, usage.substr(usage.size() - end.size()));
}

// The -F list of the usage text is made from the factory's table, so it cannot name a type
// the program refuses (it once offered "GNS-Animator") or leave out one it takes.
TEST(SeatrakUsageText, ListsTheForcedTypesOfTheFactoryWithinEightyColumns) {
  const std::string usage = Seatrak::getUsageText();
  std::istringstream lines(usage);
  std::vector<std::string> listed;
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 80u) << line;
    if (line.rfind("  -F <type>", 0) == 0) {
      inList = true;
      continue;
    }
    if (!inList) continue;
    if (line.rfind("  -", 0) == 0) break;
    std::istringstream words(line);
    for (std::string word; words >> word;) listed.push_back(word.substr(0, word.size() - 1));
  }
  EXPECT_EQ(Seatrak::forcedTypeNames(), listed);
}

struct DurationCase {
  const char* text;
  std::int64_t seconds;
};

const DurationCase kDurations[] = {
    {"600", 600},
    {"P10M", 600},
    {"P1H", 3600},
    {"P1D1H1M1S", 90061},
    {"P-1H", -3600},
    {"0", 0},
    {"PT5M", 300},
    {"P1H30M", 5400},
    {"007", 7},
    {"P0S", 0},
    {"2147483647", 2147483647},
    {"P2147483647S", 2147483647},
    {"P-2147483647S", -2147483647},
};

// Text that once read as some other span: "5m" as 5 seconds, "xyz" and "P5X" as none, and
// "P2147483648S" as the longest span that fits (each part stopped at the largest int).
const char* const kNoDurations[] = {
    "",        "5m",           "xyz",           "90s",           "P5X",
    "P",       "P5m",          "-300",          "+300",          " 300",
    "300 ",    "1.5",          "1e3",           "2147483648",    "99999999999999999999",
    "P24856D", "P2147483648S", "P-2147483648S", "P99999999999S", "P1H2147483647S",
};

TEST(SeatrakCommandLine, ReadsDurationsAsSecondsOrSpanTextAndRefusesOtherText) {
  for (const DurationCase& c : kDurations) {
    SCOPED_TRACE(c.text);
    Zorvat::TimeSpan span;
    EXPECT_TRUE(Seatrak::readDuration(c.text, span));
    EXPECT_EQ(c.seconds, span.getSeconds());
    EXPECT_EQ(c.seconds, Seatrak::toDuration(c.text).getSeconds());
  }
  for (const char* text : kNoDurations) {
    SCOPED_TRACE(text);
    Zorvat::TimeSpan span(std::int64_t{42});
    EXPECT_FALSE(Seatrak::readDuration(text, span));
    EXPECT_EQ(42, span.getSeconds());
    EXPECT_THROW(Seatrak::toDuration(text), Zorvat::TimeException);
  }
}

struct RefusalCase {
  const char* commandLine;
  const char* errors;
};

// Each value an option cannot read is refused with its own line; the parsing goes on.
const RefusalCase kBadValues[] = {
    {"-i 5m",
     "Invalid value '5m' of option -i: not a time span such as P5M or a number of "
     "seconds.\n"},
    {"-t xyz",
     "Invalid value 'xyz' of option -t: not a time span such as P5M or a number of "
     "seconds.\n"},
    {"-p abc -o P5X",
     "Invalid value 'abc' of option -p: not a time span such as P5M or a number of seconds.\n"
     "Invalid value 'P5X' of option -o: not a time span such as P5M or a number of seconds.\n"},
    {"-t", "Option -t needs a value: a time span such as P5M or a number of seconds.\n"},
    // A value never begins with a hyphen: "-5" is an option letter 5.
    {"-o -5",
     "Option -o needs a value: a time span such as P5M or a number of seconds.\n"
     "Invalid command line option '5'.\n"},
    {"-d high", "Invalid value 'high' of option -d: not a whole number.\n"},
    {"-# x", "Invalid value 'x' of option -#: not a whole number.\n"},
    {"-# 3 -? 0.5", "Invalid value '0.5' of option -?: not a whole number of seconds.\n"},
    {"-v 2.5", "Invalid value '2.5' of option -v: not a data-log version from 21 to 25.\n"},
    {"-v 20", "Invalid value '20' of option -v: not a data-log version from 21 to 25.\n"},
    {"-v 26", "Invalid value '26' of option -v: not a data-log version from 21 to 25.\n"},
    // A repeat is ignored, but a mistake in it is still a mistake.
    {"-t 60 -t 6O",
     "Invalid value '6O' of option -t: not a time span such as P5M or a number "
     "of seconds.\n"},
    {"-F abaqus", "Invalid value 'abaqus' of option -F: not one of the licence types "},
    {"-F GNS-Animator", "Invalid value 'GNS-Animator' of option -F: not one of the licence types "},
    {"-F", "Option -F needs a value: one of the licence types "},
    // A negative interval polled at every turn of the loop, a negative time-out failed every
    // poll, and a span past the 32-bit range wrapped round to a negative one.
    {"-i P-5M", "Invalid value 'P-5M' of option -i: not a span from 0 to 2147483647 seconds.\n"},
    {"-t P-5M", "Invalid value 'P-5M' of option -t: not a span from 0 to 2147483647 seconds.\n"},
    {"-p P-1H", "Invalid value 'P-1H' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    {"-p P24856D",
     "Invalid value 'P24856D' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    {"-i P99999999999D",
     "Invalid value 'P99999999999D' of option -i: not a span from 0 to 2147483647 seconds.\n"},
    {"-t P30000D",
     "Invalid value 'P30000D' of option -t: not a span from 0 to 2147483647 seconds.\n"},
    {"-p 2147483648",
     "Invalid value '2147483648' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    {"-o P-24856D",
     "Invalid value 'P-24856D' of option -o: not a span from -2147483647 to 2147483647 "
     "seconds.\n"},
    // Spans written in seconds were clamped to the largest that fits.
    {"-t P2147483648S",
     "Invalid value 'P2147483648S' of option -t: not a span from 0 to 2147483647 seconds.\n"},
    {"-p P99999999999S",
     "Invalid value 'P99999999999S' of option -p: not a span from 0 to 2147483647 seconds.\n"},
    {"-i P1H2147483647S",
     "Invalid value 'P1H2147483647S' of option -i: not a span from 0 to 2147483647 "
     "seconds.\n"},
    {"-o P2147483648S",
     "Invalid value 'P2147483648S' of option -o: not a span from -2147483647 to 2147483647 "
     "seconds.\n"},
    // An option of any kind given as the last word used to run as if it had not been given.
    {"-s", "Option -s needs a value: a licence-server name.\n"},
    {"-a", "Option -a needs a value: an agent name.\n"},
    {"-X", "Option -X needs a value: a type key, or a type key, '|' and an entry name.\n"},
    {"-L", "Option -L needs a value: licence files, ';'-separated.\n"},
    {"-c", "Option -c needs a value: a configuration file.\n"},
    {"-P", "Option -P needs a value: a file.\n"},
};

TEST(SeatrakCommandLine, RefusesValuesItCannotReadAndGoesOn) {
  for (const RefusalCase& c : kBadValues) {
    SCOPED_TRACE(c.commandLine);
    OptionProbe probe(std::string(c.commandLine) + " -s after");
    EXPECT_FALSE(probe.ok());
    // The -F lines end in the list of types, which is checked on its own.
    const std::string errors = c.errors;
    if (errors.back() == '\n') {
      EXPECT_EQ(errors, probe.errors());
    } else {
      EXPECT_EQ(0u, probe.errors().find(errors)) << probe.errors();
    }
    const bool stopped = std::string(c.errors).find("option '5'") != std::string::npos;
    EXPECT_EQ(stopped ? "<none>" : "after", probe.option(Seatrak::kServerName));
  }
}

TEST(SeatrakCommandLine, RefusedValueIsNotStored) {
  OptionProbe probe("-i 5m -t 60 -t xyz -p P5X -F Nope -v 30");
  EXPECT_EQ("<none>", probe.option(Seatrak::kInterval));
  EXPECT_EQ("60", probe.option(Seatrak::kTimeout));
  EXPECT_EQ("<none>", probe.option(Seatrak::kPeriod));
  EXPECT_EQ("<none>", probe.option(Seatrak::kDataLogVersion));
  for (int id = Seatrak::kForceAbaqus; id <= Seatrak::kForceLast; ++id) {
    EXPECT_EQ("<none>", probe.option(id)) << id;
  }
}

// Values the run reads as they are meant stay accepted, also where the value has no effect
// beyond the documented one (a debug level above 5 leaves the level as it is).
TEST(SeatrakCommandLine, AcceptsEveryReadableValue) {
  for (const char* line : {"-i 300", "-i P5M", "-o P-5M", "-t 0", "-i 0", "-d 7", "-d 0", "-v 21",
                           "-# 0", "-# 3 -? 0", "-F Flex", "-F LS-DYNA -F LM-X", "-p 2147483647",
                           "-p P24855DT3H14M7S", "-o P-24855DT3H14M7S"}) {
    SCOPED_TRACE(line);
    OptionProbe probe(line);
    EXPECT_TRUE(probe.ok()) << probe.errors();
  }
}

// Long options other than --help, and words that no option takes, used to be skipped, and the
// run went on as if nothing had been given: a full live run. They end the parsing as an
// unknown letter does.
const RefusalCase kNoOptions[] = {
    {"--version", "Invalid command line option '--version'.\n"},
    {"--foo -s x", "Invalid command line option '--foo'.\n"},
    {"-s x --interval 300 -t 60", "Invalid command line option '--interval'.\n"},
    {"stray",
     "Invalid command line argument 'stray': it is neither an option nor the value of "
     "one.\n"},
    {"-F RLM Vector -t 60",
     "Invalid command line argument 'Vector': it is neither an option nor "
     "the value of one.\n"},
    {"-i 300 5",
     "Invalid command line argument '5': it is neither an option nor the value of "
     "one.\n"},
};

TEST(SeatrakCommandLine, RefusesLongOptionsAndStrayWordsAndStops) {
  for (const RefusalCase& c : kNoOptions) {
    SCOPED_TRACE(c.commandLine);
    OptionProbe probe(c.commandLine);
    EXPECT_FALSE(probe.ok());
    EXPECT_FALSE(probe.helpRequested());
    EXPECT_EQ(c.errors, probe.errors());
    EXPECT_EQ("<none>", probe.option(Seatrak::kTimeout));
  }
}

TEST(SeatrakCommandLine, HelpInEitherFormIsNoMistake) {
  for (const char* line : {"-h", "--help", "-s x -h", "--help -s x"}) {
    SCOPED_TRACE(line);
    OptionProbe probe(line);
    EXPECT_TRUE(probe.ok()) << probe.errors();
    EXPECT_TRUE(probe.helpRequested());
  }
}

}  // namespace
