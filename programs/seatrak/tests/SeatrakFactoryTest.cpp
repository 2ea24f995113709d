/*
 * Tests the licence-type registry and the factory that turns configuration entries into polling
 * objects. Each fixture test writes a configuration, builds a SeatrakProbe from a command line,
 * and checks several results: the probe objects it made, its startup error, its notes, and the log
 * text read after the app is destroyed. The fixture installs probe classes under eight type names
 * before each test and resets the registry afterwards. The table-driven tests start a fresh app
 * for every case on the same installation, so each case reads only the configuration written for
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::Probe;
using SeatrakTest::SeatrakProbe;

// Keys of an entry whose status arguments name it, so that its objects can be told apart.
std::string keys(const std::string& arguments, bool active = true, const std::string& more = "") {
  // The active line is left out entirely for an inactive entry. The entry name goes into the
  // status arguments, and any extra keys follow the status-command block. For example, keys("b",
  // false) yields just the status-command block with arguments "b".
  return std::string(active ? "      active (Bool) = \"true\" { }\n" : "") +
         "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" {\n"
         "        arguments (String) = \"" +
         arguments + "\" { }\n      }\n" + more;
}

// The licence-type factory over probe classes standing in for the real ones.
class SeatrakFactory : public testing::Test {
 protected:
  // Members are built in declaration order, so install_ already exists when settingsFile() is
  // called for env_. Declaring env_ before install_ would read from an unbuilt object.
  SeatrakFactory() : env_("ZORVAT_ENV", install_.settingsFile()) {
    SeatrakTest::ProbeRecord::reset();
    SeatrakTest::installProbe<"Flex">();
    SeatrakTest::installProbe<"SelectiveFlex">();
    SeatrakTest::installProbe<"Abaqus">();
    SeatrakTest::installProbe<"RLM">();
    SeatrakTest::installProbe<"MathLM">();
    SeatrakTest::installProbe<"LUM">(true);
    SeatrakTest::installProbe<"Vector">();
    SeatrakTest::installProbe<"LS-DYNA">();
  }
  // The registry is reset after every test so that the probe classes installed by the constructor
  // do not carry over into other tests.
  ~SeatrakFactory() override { Zorvat::LicenseTypeRegistry::reset(); }

  // Every call rewrites the configuration file, so a second start in one test sees only its own
  // entries. An empty word list runs the app with no options.
  std::unique_ptr<SeatrakProbe> start(const std::string& entries,
                                      std::vector<std::string> words = {},
                                      const std::string& seatrakKeys = "") {
    install_.writeConfiguration(configuration(entries, seatrakKeys));
    SeatrakTest::CommandLine line(std::move(words));
    return std::make_unique<SeatrakProbe>(line.argc(), line.argv());
  }
  // The app is destroyed before the log is read, so the text includes everything it wrote up to
  // its destruction. The caller's pointer is null afterwards.
  std::string logAfter(std::unique_ptr<SeatrakProbe>& app) {
    app.reset();
    return install_.logText();
  }
  // The status arguments of the objects, in creation order.
  static std::vector<std::string> arguments(const SeatrakProbe& app) {
    std::vector<std::string> found;
    for (Probe* probe : app.probes()) found.push_back(probe->statusArguments_);
    return found;
  }

  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
};

// All 23 type names are checked by both registry tests below.
const char* const kTypeNames[] = {
    "Flex",     "Abaqus",    "LUM",     "SimpleFlex",     "ClearCase",     "SelectiveFlex",
    "Sentinel", "RLM",       "EOD",     "MathLM",         "LM-X",          "GreenHill",
    "STI",      "SlickEdit", "LS-DYNA", "GenericLicense", "DSLS",          "EasyCopy",
    "Beta",     "SPLM",      "GNS",     "Altair",         "TerminalServer"};

// Keys are the lower-cased type names, with three exceptions. For example, "LM-X" lower-cases to
// "lm-x" and is then expected as "lmx"; "Abaqus" becomes "elan" rather than "abaqus".
TEST(LicenseTypeRegistry, TypeKeysAreLowerCaseNamesExceptThreeOfThem) {
  for (const char* name : kTypeNames) {
    SCOPED_TRACE(name);
    std::string expected = name;
    // std::tolower is called through unsigned char because a negative char argument is undefined
    // behaviour.
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (expected == "abaqus") expected = "elan";
    if (expected == "lm-x") expected = "lmx";
    if (expected == "ls-dyna") expected = "lsdyna";
    EXPECT_EQ(expected, Zorvat::LicenseTypeRegistry::keyOf(name));
  }
  // keyOf takes a type name, not a key, and matches it case-sensitively. So "flex", which is only
  // a key, gives an empty string.
  EXPECT_EQ("", Zorvat::LicenseTypeRegistry::keyOf("flex"));
}

// Both the object made by create and its copy must report the type name they were registered
// under.
TEST(LicenseTypeRegistry, EveryRegisteredClassMakesObjectsOfItsTypeName) {
  for (const char* name : kTypeNames) {
    SCOPED_TRACE(name);
    const Zorvat::LicenseTypeClass* row = Zorvat::LicenseTypeRegistry::find(name);
    ASSERT_NE(nullptr, row);
    // A row without a create function cannot make objects on this build. Its copy function is then
    // not checked either.
    if (row->create == nullptr) continue;
    Zorvat::SmartPointer<Zorvat::LicenseType> object(row->create());
    EXPECT_EQ(name, object.get()->getType());
    ASSERT_NE(nullptr, row->copy);
    Zorvat::SmartPointer<Zorvat::LicenseType> copy(row->copy(*object.get()));
    EXPECT_EQ(name, copy.get()->getType());
  }
}

// words is the command line. made holds the expected status arguments, in creation order; an empty
// list means the choice selects nothing.
struct SelectionCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> made;
};

// Entries a, c and d are active; b, e, f and g are not. This mix lets each case show whether a
// choice ignores the active flag.
const std::string kMixedEntries =
    entry("a", "Flex", keys("a")) + entry("b", "RLM", keys("b", false)) +
    entry("c", "RLM", keys("c")) + entry("d", "Abaqus", keys("d")) +
    entry("e", "Flex", keys("e", false)) + entry("f", "Vector", keys("f", false)) +
    entry("g", "LS-DYNA", keys("g", false));

// Traces against kMixedEntries: with no options only the active entries a, c and d are made. "-F
// RLM" takes both RLM entries, including the inactive b. "-X rlm|b" pairs a type key with an entry
// name. "Abaqus|d" finds nothing because the type part must be the key "elan". "-L" selects both
// Flex entries.
const SelectionCase kSelections[] = {
    {"active entries", {}, {"a", "c", "d"}},
    {"forced type takes inactive entries", {"-F", "RLM"}, {"b", "c"}},
    {"forced entry", {"-X", "rlm|b"}, {"b"}},
    {"type key alone", {"-X", "rlm"}, {"b", "c"}},
    {"Abaqus forced by its key", {"-F", "Abaqus"}, {"d"}},
    {"Abaqus selected by its key", {"-X", "elan|d"}, {"d"}},
    {"Abaqus not selected by its name", {"-X", "Abaqus|d"}, {}},
    {"licence file forces Flex", {"-L", "@LICENSE@"}, {"a", "e"}},
    {"later forced type wins", {"-F", "RLM", "-F", "Abaqus"}, {"b", "c"}},
    // Vector comes after LS-DYNA in the order of precedence, whatever the command line's.
    {"Vector wins over LS-DYNA", {"-F", "Vector", "-F", "LS-DYNA"}, {"f"}},
    {"LS-DYNA selected by its key", {"-X", "lsdyna"}, {"g"}},
    {"forced type wins over the entry's key", {"-X", "flex|a", "-F", "Abaqus"}, {}},
};

TEST_F(SeatrakFactory, SelectsEntriesByActiveFlagForcedTypeAndEntryName) {
  // The licence file path is known only at run time, so "@LICENSE@" in the table is replaced with
  // it before the app is started.
  const std::string license = install_.addLicenseFile("main");
  for (const SelectionCase& c : kSelections) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = c.words;
    for (std::string& word : words) {
      if (word == "@LICENSE@") word = license;
    }
    auto app = start(kMixedEntries, words);
    EXPECT_EQ(c.made, arguments(*app));
    // A choice that selects nothing is named in a line of its own before this one.
    const std::string error = app->getStartupError();
    // An empty selection makes startup fail, and the error's last line is the generic one. A
    // selection that makes objects leaves the error empty.
    if (c.made.empty()) {
      EXPECT_TRUE(SeatrakTest::endsWith(error, "\nNo valid license types defined.\n")) << error;
    } else {
      EXPECT_EQ("", error);
    }
  }
}

// With -L only the Flex entry is selected, and its servers are exactly the given licence file.
// Without -L, the Flex entry has no servers, while the RLM entry gets its entry name as the first
// server.
TEST_F(SeatrakFactory, ObjectsOfOtherTypesCarryTheEntryNameAsFirstServer) {
  const std::string license = install_.addLicenseFile("main");
  auto app = start(entry("flexentry", "Flex", keys("a")) + entry("rlmentry", "RLM", keys("b")),
                   {"-L", license});
  ASSERT_EQ(1u, app->probes().size());
  EXPECT_EQ((std::vector<std::string>{license}), app->probes()[0]->servers_);
  auto all = start(entry("flexentry", "Flex", keys("a")) + entry("rlmentry", "RLM", keys("b")));
  ASSERT_EQ(2u, all->probes().size());
  EXPECT_TRUE(all->probes()[0]->servers_.empty());
  EXPECT_EQ((std::vector<std::string>{"rlmentry"}), all->probes()[1]->servers_);
}

TEST_F(SeatrakFactory, UnknownTypeNamesAreRefused) {
  // The terminal-session type is made only by the Windows build.
#ifdef _WIN32
  const std::string unknownHere;
#else
  const std::string unknownHere = entry("t", "TerminalServer", keys("t"));
#endif
  // Unknown types are only logged: entry a, listed after them, is still made. The log names the
  // key path of each refused type.
  auto app = start(entry("x", "Nope", keys("x")) + unknownHere + entry("a", "RLM", keys("a")));
  EXPECT_EQ((std::vector<std::string>{"a"}), arguments(*app));
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos,
            log.find("Unknown licence type \"Nope\" in seatrak.license-types.x.type;"))
      << log;
#ifndef _WIN32
  EXPECT_NE(std::string::npos,
            log.find("Unknown licence type \"TerminalServer\" in seatrak.license-types.t.type;"));
#endif
}

// An entry of an unknown type is named under -F too, but it is not of the type chosen: the
// choice still selects nothing, and says so, where only "No valid license types defined."
// was printed.
TEST_F(SeatrakFactory, ForcedTypeNamesEntriesOfUnknownTypesButSelectsNoneOfThem) {
  // Neither entry is RLM, so -F RLM selects nothing. The note records that x was skipped for its
  // type, not for failing the choice.
  auto app = start(entry("x", "Nope", keys("x")) + entry("a", "Abaqus", keys("a")), {"-F", "RLM"});
  EXPECT_EQ(
      "No entry of the configuration is selected by -F RLM: none is of type RLM.\n"
      "No valid license types defined.\n",
      app->getStartupError());
  EXPECT_EQ(std::vector<std::string>{"Entry x is skipped: unknown licence type \"Nope\"."},
            app->takeNotes());
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos, log.find("Unknown licence type \"Nope\"")) << log;
}

// entryKeys go inside the entry and runKeys at the seatrak level. interval and offset are the
// expected values in seconds.
struct IntervalCase {
  const char* name;
  std::vector<std::string> words;
  const char* entryKeys;
  const char* runKeys;
  std::int64_t interval;
  std::int64_t offset;
};

// Traces: P0S falls back to the default of 300. P10M and P2M give 600 and 120. "-i 600" overrides
// the entry's P1M. The global P1M gives an offset of 60. A zero entry offset takes the global P3M,
// giving 180. The test run's "-? 4" overrides the entry's P10M.
const IntervalCase kIntervals[] = {
    {"defaults", {}, "", "", 300, 0},
    {"zero interval", {}, "      interval (TimeSpan) = \"P0S\" { }\n", "", 300, 0},
    {"entry keys",
     {},
     "      interval (TimeSpan) = \"P10M\" { }\n      offset (TimeSpan) = \"P2M\" { }\n",
     "",
     600,
     120},
    {"option in seconds", {"-i", "600"}, "      interval (TimeSpan) = \"P1M\" { }\n", "", 600, 0},
    {"option as duration text", {"-i", "P2M"}, "", "", 120, 0},
    {"global offset", {}, "", "  global () = \"\" { offset (TimeSpan) = \"P1M\" { } }\n", 300, 60},
    {"zero offset takes the global one",
     {},
     "      offset (TimeSpan) = \"P0S\" { }\n",
     "  global () = \"\" { offset (TimeSpan) = \"P3M\" { } }\n",
     300,
     180},
    {"test run", {"-#", "2", "-?", "4"}, "      interval (TimeSpan) = \"P10M\" { }\n", "", 4, 0},
    // A negative interval polled at every turn of the loop; one past the 32-bit range wrapped
    // round to a negative one. Either is warned about, and the default is used.
    {"negative interval", {}, "      interval (TimeSpan) = \"P-5M\" { }\n", "", 300, 0},
    {"interval past the range", {}, "      interval (TimeSpan) = \"P24856D\" { }\n", "", 300, 0},
    {"interval in seconds past the range",
     {},
     "      interval (TimeSpan) = \"P2147483648S\" { }\n",
     "",
     300,
     0},
    {"negative offset", {}, "      offset (TimeSpan) = \"P-1M\" { }\n", "", 300, -60},
    // An offset past the 32-bit range wrapped round to some other one: it is warned about,
    // and the entry's default (the global offset) or the global one's (none) is used.
    {"entry offset past the range",
     {},
     "      offset (TimeSpan) = \"P24856D\" { }\n",
     "  global () = \"\" { offset (TimeSpan) = \"P3M\" { } }\n",
     300,
     180},
    {"global offset past the range",
     {},
     "",
     "  global () = \"\" { offset (TimeSpan) = \"P-2147483648S\" { } }\n",
     300,
     0},
};

// Each case runs a single active RLM entry, so exactly one object carries the resulting interval
// and offset.
TEST_F(SeatrakFactory, IntervalAndOffsetFollowOptionsEntryAndGlobalKeys) {
  for (const IntervalCase& c : kIntervals) {
    SCOPED_TRACE(c.name);
    auto app = start(entry("a", "RLM", keys("a", true, c.entryKeys)), c.words, c.runKeys);
    ASSERT_EQ(1u, app->probes().size());
    EXPECT_EQ(c.interval, app->probes()[0]->interval_.getSeconds());
    EXPECT_EQ(c.offset, app->probes()[0]->offset_.getSeconds());
  }
}

// -t 45, -# 1 and the global status-logging key are run settings that reach every object. The
// token-based keys and the feature increments belong to entry a only; "f1;f2" yields two items.
TEST_F(SeatrakFactory, EveryObjectTakesTheRunSettings) {
  auto app = start(entry("a", "RLM",
                         keys("a", true,
                              "      token-based (Bool) = \"true\" {\n"
                              "        max-licenses-token-based (Bool) = \"true\" { }\n      }\n"
                              "      features-as-increments (String) = \"f1;f2\" { }\n")) +
                       entry("b", "RLM", keys("b")),
                   {"-t", "45", "-#", "1"}, "  status-logging (Bool) = \"true\" { }\n");
  ASSERT_EQ(2u, app->probes().size());
  const char* names[] = {"a", "b"};
  for (Probe* probe : app->probes()) {
    // Each object's status log base is Data/status- followed by its own entry name.
    EXPECT_EQ(45, probe->timeout_.getSeconds());
    // Every entry has status logs of its own.
    EXPECT_EQ(install_.path("Data/status-") + names[probe == app->probes()[0] ? 0 : 1],
              probe->statusLogBase_);
    EXPECT_FALSE(probe->writer_.isNull());
    EXPECT_TRUE(probe->testRun_);
  }
  EXPECT_TRUE(app->probes()[0]->tokenBased_);
  EXPECT_TRUE(app->probes()[0]->maxLicensesTokenBased_);
  EXPECT_EQ(2u, app->probes()[0]->featuresAsIncrements_.size());
  EXPECT_FALSE(app->probes()[1]->tokenBased_);
}

// Entry nokey has no status-command key, and entry missing points at a file that does not exist.
// Both are dropped with their own log line, and entry good is still made.
TEST_F(SeatrakFactory, EntryWithoutUsableStatusCommandIsDropped) {
  auto app = start(entry("nokey", "RLM", "      active (Bool) = \"true\" { }\n") +
                   entry("missing", "RLM",
                         "      active (Bool) = \"true\" { }\n"
                         "      status-command (FileName) = \"@ROOT@bin/nothing\" { }\n") +
                   entry("good", "RLM", keys("good")));
  EXPECT_EQ((std::vector<std::string>{"good"}), arguments(*app));
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos,
            log.find("Configuration key \"seatrak.license-types.nokey.status-command\" is missing"))
      << log;
  EXPECT_NE(std::string::npos,
            log.find("Status command \"" + install_.path("bin/nothing") +
                     "\" of seatrak.license-types.missing.status-command does not exist"));
}

// A licence-file or licence-file-dir key naming nothing that exists removes the entry. Entry good,
// whose keys exist, gets its entry name as the first server, followed by the licence file.
TEST_F(SeatrakFactory, LicenseFileKeysThatFindNothingDropTheEntry) {
  const std::string license = install_.addLicenseFile("main");
  auto app = start(
      // Only a type without the entry name among its servers can end up without any.
      entry("nofile", "Flex",
            keys("nofile", true,
                 "      license-file (FileName) = \"@ROOT@licenses/none.dat\" { }\n")) +
      entry(
          "nodir", "RLM",
          keys("nodir", true, "      license-file-dir (DirName) = \"@ROOT@licenses/none\" { }\n")) +
      entry("good", "RLM",
            keys("good", true,
                 "      license-file (FileName) = \"" + license +
                     "\" { }\n"
                     "      license-file-dir (DirName) = \"@ROOT@licenses/main\" { }\n")));
  ASSERT_EQ((std::vector<std::string>{"good"}), arguments(*app));
  EXPECT_EQ((std::vector<std::string>{"good", license}), app->probes()[0]->servers_);
}

// first and second have the same arguments and licence file, so second is skipped. third differs
// only in its status arguments and is kept, so arguments count toward what makes two Flex entries
// duplicates.
TEST_F(SeatrakFactory, DuplicateFlexEntriesGiveOneObject) {
  const std::string license = install_.addLicenseFile("main");
  const std::string file = "      license-file (FileName) = \"" + license + "\" { }\n";
  auto app = start(entry("first", "Flex", keys("lmstat -a", true, file)) +
                   entry("second", "Flex", keys("lmstat -a", true, file)) +
                   entry("third", "Flex", keys("lmstat -a -v", true, file)));
  EXPECT_EQ((std::vector<std::string>{"lmstat -a", "lmstat -a -v"}), arguments(*app));
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos,
            log.find("Flex entry seatrak.license-types.second polls the same licence servers as "
                     "entry seatrak.license-types.first; it is skipped."))
      << log;
}

// A second entry of one name used to poll the first entry's tools once more, and its own
// never, without a word: keys are found by name, and a name finds the first entry. Each later
// entry of the name is skipped and named, active or not (its own keys cannot be read), also
// when the command line selects that name.
TEST_F(SeatrakFactory, EntryNamedLikeAnEarlierOneIsSkippedAndNamed) {
  // Both later entries named a are skipped, including the inactive third one and the one of
  // another type. This gives exactly two notes in each case.
  const std::string entries = entry("a", "RLM", keys("first")) + entry("b", "RLM", keys("b")) +
                              entry("a", "Abaqus", keys("second")) +
                              entry("a", "RLM", keys("third", false));
  const std::string skipped = "Entry a is skipped: an earlier entry has the same name.";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {"every active entry", {}, {"first", "b"}},
      {"the name selected", {"-X", "rlm|a"}, {"first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = start(entries, c.words);
    EXPECT_EQ("", app->getStartupError());
    EXPECT_EQ(c.made, arguments(*app));
    EXPECT_EQ((std::vector<std::string>{skipped, skipped}), app->takeNotes());
    const std::string log = logAfter(app);
    EXPECT_NE(std::string::npos, log.find("Entry seatrak.license-types.a has the name of an "
                                          "earlier entry; it is skipped."))
        << log;
  }
}

// The list file has three lines, so $featureMYLIST is replaced by each feature in turn, giving
// three objects. $license is left as written. Every object shares the entry's licence file as its
// only server.
TEST_F(SeatrakFactory, FeatureListGivesOneSelectiveFlexPerFeature) {
  const std::string license = install_.addLicenseFile("main");
  ASSERT_TRUE(
      ZorvatTest::writeFile(install_.path("Configuration/three.list"), "alpha\nbeta\ngamma\n"));
  // The key name MYLIST is what the $feature prefix in the status arguments refers to.
  const std::string lists =
      "  selected-features () = \"\" {\n"
      "    MYLIST (FileName) = \"@ROOT@Configuration/three.list\" { }\n  }\n";
  const std::string file = "      license-file (FileName) = \"" + license + "\" { }\n";
  auto app = start(entry("sel", "SelectiveFlex", keys("-c $license -f $featureMYLIST", true, file)),
                   {}, lists);
  EXPECT_EQ((std::vector<std::string>{"-c $license -f alpha", "-c $license -f beta",
                                      "-c $license -f gamma"}),
            arguments(*app));
  for (Probe* probe : app->probes()) {
    EXPECT_FALSE(probe->writer_.isNull());
    EXPECT_EQ((std::vector<std::string>{license}), probe->servers_);
  }
}

TEST_F(SeatrakFactory, SelectiveFlexWithoutUsableFeatureListAddsNothing) {
  const std::string lists =
      "  selected-features () = \"\" {\n"
      "    MYLIST (FileName) = \"@ROOT@Configuration/none.list\" { }\n  }\n";
  // plain names no $feature list, and unknown names a list that is not defined; both add nothing.
  // The MYLIST file does not exist, but no entry refers to it, so it causes no message.
  auto app = start(entry("plain", "SelectiveFlex", keys("-c $license")) +
                       entry("unknown", "SelectiveFlex", keys("-f $featureOTHER -c $license")) +
                       entry("good", "RLM", keys("good")),
                   {}, lists);
  EXPECT_EQ((std::vector<std::string>{"good"}), arguments(*app));
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos, log.find("name no $feature list")) << log;
  EXPECT_NE(std::string::npos, log.find("There is no selected-feature list \"OTHER\"."));
}

// perFile lists the objects made for each licence file; LUM makes an online and an offline object
// for one file.
struct LicenseDirCase {
  const char* type;
  std::string arguments;
  std::string moreKeys;
  // Status arguments and offline flag of the objects made for one licence file.
  std::vector<std::pair<std::string, bool>> perFile;
};

// The directory holds two licence files, an empty subdirectory and a text file. Only the two
// licence files give objects, so each case expects 2 × perFile objects; for example, SelectiveFlex
// with two features gives 4.
TEST_F(SeatrakFactory, LicenseDirGivesEveryCopyItsOwnLicenseFileAndDataLog) {
  const std::string first = install_.addLicenseFile("dir/a");
  const std::string second = install_.addLicenseFile("dir/b");
  std::filesystem::create_directories(install_.path("licenses/dir/empty"));
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("licenses/dir/notes.txt"), "x\n"));
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("Configuration/two.list"), "f1\nf2\n"));
  const std::string lists =
      "  selected-features () = \"\" {\n"
      "    TWO (FileName) = \"@ROOT@Configuration/two.list\" { }\n  }\n"
      "  status-logging (Bool) = \"true\" { }\n";
  const std::string dirKey = "      license-dir (DirName) = \"@ROOT@licenses/dir\" { }\n";
  const LicenseDirCase cases[] = {
      {"Abaqus", "status", "", {{"status", false}}},
      {"MathLM", "status", "", {{"status", false}}},
      {"Flex", "lmstat -a", "", {{"lmstat -a", false}}},
      {"LUM",
       "online",
       "      offline-status (Bool) = \"true\" {\n"
       "        arguments (String) = \"offline\" { }\n      }\n",
       {{"online", false}, {"offline", true}}},
      {"SelectiveFlex", "-f $featureTWO", "", {{"-f f1", false}, {"-f f2", false}}},
  };
  for (const LicenseDirCase& c : cases) {
    SCOPED_TRACE(c.type);
    auto app =
        start(entry("dirs", c.type, keys(c.arguments, true, dirKey + c.moreKeys)), {}, lists);
    EXPECT_EQ("", app->getStartupError());
    // The objects of one entry are no entries of the same name.
    EXPECT_TRUE(app->takeNotes().empty());
    const std::vector<Probe*> probes = app->probes();
    ASSERT_EQ(2 * c.perFile.size(), probes.size());
    // Directory order is the file system's: sort the objects by their licence file.
    std::vector<std::tuple<std::string, std::string, bool>> made;
    // No two objects of the entry write one status log.
    std::set<std::string> statusLogs;
    for (Probe* probe : probes) {
      ASSERT_FALSE(probe->servers_.empty());
      EXPECT_FALSE(probe->writer_.isNull());
      // The last server of each object is the licence file it was made for.
      made.emplace_back(probe->servers_.back(), probe->statusArguments_, probe->offline);
      EXPECT_TRUE(
          SeatrakTest::startsWith(probe->statusLogBase_, install_.path("Data/status-dirs.")))
          << probe->statusLogBase_;
      statusLogs.insert(probe->statusLogBase_);
    }
    EXPECT_EQ(probes.size(), statusLogs.size());
    // stable_sort keeps creation order among the objects of one file. This lets
    // online-before-offline and f1-before-f2 be checked in table order.
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& x, const auto& y) { return std::get<0>(x) < std::get<0>(y); });
    std::size_t i = 0;
    // first sorts before second because the two paths differ only in "a" versus "b".
    for (const std::string& file : {first, second}) {
      for (const auto& [arguments, offline] : c.perFile) {
        EXPECT_EQ(file, std::get<0>(made[i]));
        EXPECT_EQ(arguments, std::get<1>(made[i]));
        EXPECT_EQ(offline, std::get<2>(made[i]));
        ++i;
      }
    }
  }
}

// A missing licence-dir fails the whole factory, not just its own entry: the valid entry good is
// not made either. The log shows the directory with a trailing slash.
TEST_F(SeatrakFactory, MissingLicenseDirStopsTheWholeFactory) {
  auto app = start(
      entry("good", "RLM", keys("good")) +
      entry("dirs", "RLM",
            keys("dirs", true, "      license-dir (DirName) = \"@ROOT@licenses/none\" { }\n")));
  EXPECT_EQ("No valid license types defined.\n", app->getStartupError());
  EXPECT_TRUE(app->getLicenseTypes().empty());
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos, log.find("RLM: licence directory \"" +
                                        install_.path("licenses/none/") + "\" does not exist"))
      << log;
}

// The directory holds only an empty subdirectory, so it gives no licence files and the entry falls
// back to its license-file key. The result is one object whose servers are the entry name and the
// licence file.
TEST_F(SeatrakFactory, LicenseDirWithoutLicenseFilesFallsBackToTheLicenseFileKey) {
  const std::string license = install_.addLicenseFile("main");
  std::filesystem::create_directories(install_.path("licenses/dir/empty"));
  auto app = start(entry("dirs", "RLM",
                         keys("dirs", true,
                              "      license-dir (DirName) = \"@ROOT@licenses/dir\" { }\n"
                              "      license-file (FileName) = \"" +
                                  license + "\" { }\n")));
  ASSERT_EQ(1u, app->probes().size());
  EXPECT_EQ((std::vector<std::string>{"dirs", license}), app->probes()[0]->servers_);
}

#ifndef _WIN32
// Only the Windows build looks FlexNet servers up in the registry
// (tests/win32/FlexDiscoveryTest.cpp); here "registry" is a licence file like any other and
// the entry's "registry" key means nothing.
TEST_F(SeatrakFactory, RegistryIsAnOrdinaryLicenseFileOnLinux) {
  // The registry key has no effect here. The Flex object's only server is the licence file it
  // names.
  const std::string license = install_.addLicenseFile("own");
  auto app = start(entry("a", "Flex",
                         keys("a", true,
                              "      registry (Bool) = \"true\" { }\n"
                              "      license-file (FileName) = \"" +
                                  license + "\" { }\n")));
  ASSERT_EQ(1u, app->probes().size());
  EXPECT_EQ((std::vector<std::string>{license}), app->probes()[0]->servers_);
  // "-L registry" is taken as a file path. It does not exist, so entry a is skipped, with both a
  // note and a log line.
  auto fromOption = start(entry("a", "Flex", keys("a")), {"-L", "registry"});
  EXPECT_TRUE(fromOption->probes().empty());
  EXPECT_EQ(std::vector<std::string>{"Entry a is skipped: none of the licence files \"registry\" "
                                     "of -L exists."},
            fromOption->takeNotes());
  const std::string log = logAfter(fromOption);
  EXPECT_NE(std::string::npos, log.find("licence file \"registry\" does not exist.")) << log;
}
#endif

// An empty configuration fails startup with the generic error. The log gives the more specific
// reason that nothing active is configured.
TEST_F(SeatrakFactory, NoEntriesAtAllIsFatal) {
  auto app = start("");
  EXPECT_EQ("No valid license types defined.\n", app->getStartupError());
  const std::string log = logAfter(app);
  EXPECT_NE(std::string::npos, log.find("No active licence types are configured.")) << log;
}

}  // namespace
