/*
 * Tests the command-line parser: the usage text it builds from its option definitions, how parse
 * sorts words into options, values and errors, and which definitions it refuses. Most tests start
 * from makeParser, which adds options of each kind to the standard ones, and pass words that begin
 * with the program name. parse reports both errors and the help, version or revision text through
 * its text argument, so the tests check that text as well as the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/base/CmdParser.h"
#include "corelib/ims/Logger.h"

namespace {

using ZorvatCorelib::CmdParser;

// The program "prog" with the standard options and a few of its own, as an application sets
// them up.
CmdParser makeParser(bool lenient = false) {
  // The second init argument adds the standard options and the third turns on lenient parsing; the
  // fourth stays false in every test here.
  CmdParser parser;
  parser.init("prog", true, lenient, false);
  parser.specifyOptionWithValueArg("File", 'f', "file", {});
  parser.specifyOptionOnlyArg("Save", 's', "save");
  parser.specifyOptionOnlyArg("Extra", 'e', "extra");
  // parse rejects any value for this option other than these two.
  parser.specifyRequiredOptionWithFixedValuesArg("Mode", 'm', "mode", {"fast", "slow"});
  // Accepted only in the form level=value, written without dashes.
  parser.specifyOptionEqualsValue("Level", "level");
  // Takes every word after --exec as a single value.
  parser.specifyRemainder("Command", "exec");
  return parser;
}

std::vector<std::string> words(std::initializer_list<const char*> list) {
  // The program name goes first because parse takes the first word as the executable; with no
  // words at all it reports a missing executable.
  std::vector<std::string> result{"prog"};
  for (const char* w : list) result.emplace_back(w);
  return result;
}

TEST(CmdParserUsage, StandardOptionsOfProgGiveTheSevenLineText) {
  // With only the standard options, the expected text fixes their order, wording and column
  // layout.
  CmdParser parser("prog", true);
  EXPECT_EQ(
      "Usage: prog [options]\n"
      "Options:\n"
      "  -?\n"
      "    --help           : Display this help text\n"
      "  --version          : Display version information\n"
      "  --revision         : Display SVN revision information\n"
      "  --debug <arg>      : Set debug level\n",
      parser.getUsageText());
}

TEST(CmdParserUsage, LongNamesWidenTheColumnAndFixedValuesLineUpUnderTheText) {
  CmdParser parser;
  parser.init("p", false, false, false);
  parser.specifyRequiredOptionWithFixedValuesArg(
      "Colour", 'c', "twenty-characters-xx",
      {"amber", "blue", "crimson", "daffodil", "emerald", "fuchsia", "green"});
  // A value argument appears in the usage line after [options], as <input>.
  parser.specifyValueArg("input");
  // optionColumn is 24: the entry is padded to 33, the doc text starts at column 35, and the
  // value list is cut into pieces of at most 45 characters indented by 35 blanks.
  const std::string indent(35, ' ');
  EXPECT_EQ(
      "Usage: p [options] <input>\n"
      "Options:\n"
      "  -c <arg>\n"
      "    --twenty-characters-xx <arg> : Colour\n" +
          indent + "(One of: amber, blue, crimson, daffodil,\n" + indent +
          "emerald, fuchsia, green)\n",
      parser.getUsageText());
}

TEST(CmdParserUsage, DocLinesFollowAfterAnEmptyLineAndWrapWithTheirIndent) {
  CmdParser parser;
  parser.init("p", false, false, false);
  // An empty long name gives an entry with only the short form.
  parser.specifyOptionOnlyArg("Flag", 'x', "");
  parser.addDocLine("--x");
  // This line is longer than the wrap width, so it breaks at a blank and the continuation keeps
  // the line's two leading blanks.
  parser.addDocLine(
      "  - Accepts single argument. Directory where handle files are stored to be checked for "
      "duplicate name");
  // Seventy characters whose only blank is at position 20: no break between 31 and 60.
  parser.addDocLine(std::string(20, 'a') + " " + std::string(49, 'b'));
  // This line is expected to break after a backslash rather than at a blank.
  parser.addDocLine("  - E.g. --dir C:\\Program Files\\Zorvat\\Client\\Configuration\\seatpruner");
  EXPECT_EQ(
      "Usage: p [options]\n"
      "Options:\n"
      "  -x         : Flag\n"
      "\n"
      "--x\n"
      "  - Accepts single argument. Directory where handle files\n"
      "  are stored to be checked for duplicate name\n" +
          std::string(20, 'a') + " " + std::string(49, 'b') +
          "\n"
          "  - E.g. --dir C:\\Program Files\\Zorvat\\Client\\Configuration\\\n"
          "  seatpruner\n",
      parser.getUsageText());
}

struct ParseCase {
  const char* name;
  std::vector<std::string> words;
  bool ok;
  const char* text;  // the error, or the information text; "-" when left alone
};

TEST(CmdParserParse, ReportsEachErrorWithItsText) {
  // The cases show that help wins over version, that any word after -- counts as a plain value,
  // and that empty and lone "-" words pass without error.
  const ParseCase kCases[] = {
      {"no words at all", {}, false, "Missing executable argument"},
      {"unknown short option", words({"-x"}), false, "Unknown option 'x'"},
      {"unknown long option", words({"--nope"}), false, "Unknown option 'nope'"},
      {"name=value form carries no dashes", words({"--file=x.conf"}), false,
       "Unknown option 'file=x.conf'"},
      {"unknown name=value", words({"size=3"}), false, "Unknown option 'size'"},
      {"name=value of a valued option", words({"file=x"}), false,
       "Option 'file' must be option=value"},
      {"valued option inside a cluster", words({"-fs", "x"}), false,
       "Option 'f' requires argument but is located inside an options token"},
      {"short option without its value", words({"-f"}), false, "Missing argument to 'f' option"},
      {"long option without its value", words({"--file"}), false,
       "Missing argument to 'file' option"},
      {"value outside the fixed values", words({"--mode", "medium"}), false,
       "Invalid argument to 'mode' option"},
      {"surplus plain word", words({"plain"}), false, "Too many arguments"},
      {"option word after -- is plain", words({"--", "-s"}), false, "Too many arguments"},
      {"a second -- is a plain word", words({"--", "--"}), false, "Too many arguments"},
      {"help gives the usage", words({"-?"}), true, "usage"},
      {"help by name gives the usage", words({"--help"}), true, "usage"},
      {"help wins over version", words({"--help", "--version"}), true, "usage"},
      {"version text", words({"--version"}), true, "version"},
      {"revision text", words({"--revision"}), true, "revision"},
      {"plain options leave the text alone", words({"-s", "", "-", "-e"}), true, "-"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CmdParser parser = makeParser();
    // Preset to "-" so a case can check that parse left the text alone.
    std::string text = "-";
    EXPECT_EQ(c.ok, parser.parse(c.words, text, ""));
    // The names "usage", "version" and "revision" stand for the texts of the same parser; anything
    // else is the literal expected text.
    const std::string expected = std::string(c.text) == "usage"      ? parser.getUsageText()
                                 : std::string(c.text) == "version"  ? parser.getVersionText()
                                 : std::string(c.text) == "revision" ? parser.getRevisionText()
                                                                     : std::string(c.text);
    EXPECT_EQ(expected, text);
  }
}

TEST(CmdParserParse, ClustersAndValuesAreTakenApartLikeSeparateOptions) {
  CmdParser parser = makeParser();
  std::string text;
  // -se sets two flags. In -sf, f ends the cluster and takes the next word as its value, whereas
  // -fs fails.
  ASSERT_TRUE(
      parser.parse(words({"-se", "--mode", "slow", "level=\"3\"", "-sf", "\"a b\""}), text, ""));
  EXPECT_TRUE(parser.haveOption('s'));
  EXPECT_TRUE(parser.haveOption("extra"));
  std::string value;
  EXPECT_TRUE(parser.getOptionValue("file", value));
  EXPECT_EQ("a b", value);  // the enclosing quotes go
  EXPECT_TRUE(parser.getOptionValue('m', value));
  EXPECT_EQ("slow", value);
  EXPECT_TRUE(parser.getOptionValue("level", value));
  EXPECT_EQ("\"3\"", value);  // name=value keeps its quotes
  // A flag is there but carries no value.
  value = "old";
  EXPECT_FALSE(parser.getOptionValue('s', value));
  EXPECT_EQ("", value);
  // f holds a value, but x was never defined, so haveOption('x') is false.
  EXPECT_FALSE(parser.getOptionValue('f', value) && parser.haveOption('x'));
}

TEST(CmdParserParse, TheValueIsTheNextWordWhateverItLooksLike) {
  CmdParser parser = makeParser();
  std::string text;
  ASSERT_TRUE(parser.parse(words({"-f", "-s", "--file", "second"}), text, ""));
  std::string value;
  EXPECT_TRUE(parser.getOptionValue('f', value));
  EXPECT_EQ("-s", value);  // and the repeated option keeps its first value
  // -s was consumed as f's value, so it never counts as a flag.
  EXPECT_FALSE(parser.haveOption('s'));
}

TEST(CmdParserParse, RemainderTakesEveryFollowingWordWithItsQuotes) {
  CmdParser parser = makeParser();
  std::string text;
  // The remainder keeps quotes, takes option-like words and -- as plain text, and joins them with
  // single blanks.
  ASSERT_TRUE(parser.parse(words({"--exec", "\"run\"", "-s", "--", "x"}), text, ""));
  std::string value;
  EXPECT_TRUE(parser.getOptionValue("exec", value));
  EXPECT_EQ("\"run\" -s -- x", value);
  EXPECT_FALSE(parser.haveOption('s'));
}

TEST(CmdParserParse, BackslashesOfArgumentsArriveUnchanged) {
  CmdParser parser = makeParser();
  const char* argv[] = {"C:\\bin\\prog", "--file", "\\\\srv\\share", "-m", "fast"};
  std::string text;
  // In the argc/argv form, the first word becomes the executable word.
  ASSERT_TRUE(parser.parse(5, argv, text, ""));
  std::string value;
  EXPECT_TRUE(parser.getOptionValue('f', value));
  EXPECT_EQ("\\\\srv\\share", value);
  EXPECT_EQ("C:\\bin\\prog", parser.getExeWord());
  // convert copies each C string as it is; a backslash before a quote is not taken as an escape.
  const std::vector<std::string> converted =
      CmdParser::convert(3, std::vector<const char*>{"a\\'b", "c\\\\d", "e\\\"f"}.data());
  EXPECT_EQ((std::vector<std::string>{"a\\'b", "c\\\\d", "e\\\"f"}), converted);
}

TEST(CmdParserParse, ValueArgumentsComeBackInCommandLineOrder) {
  CmdParser parser;
  parser.init("prog", false, false, false);
  parser.specifyValueArg("first");
  parser.specifyValueArg("second");
  parser.specifyOptionOnlyArg("Quiet", 'q', "");
  std::string text;
  // SKIP, listed in the third argument, never reaches the value arguments, so exactly the two
  // expected values remain.
  ASSERT_TRUE(parser.parse(words({"one", "SKIP", "-q", "two"}), text, " SKIP , other"));
  std::string value;
  // getNextValueArg hands out the values in command-line order and returns false once they run
  // out.
  ASSERT_TRUE(parser.getNextValueArg(value));
  EXPECT_EQ("one", value);
  ASSERT_TRUE(parser.getNextValueArg(value));
  EXPECT_EQ("two", value);
  EXPECT_FALSE(parser.getNextValueArg(value));
  EXPECT_TRUE(parser.haveOption('q'));
}

TEST(CmdParserParse, LenientParsingTurnsUnknownWordsIntoValues) {
  CmdParser parser = makeParser(true);
  std::string text;
  // In lenient mode, unknown options and surplus words become value arguments in order, while
  // known options still count.
  ASSERT_TRUE(parser.parse(words({"--unknown", "plain", "-s"}), text, ""));
  std::string value;
  ASSERT_TRUE(parser.getNextValueArg(value));
  EXPECT_EQ("--unknown", value);
  ASSERT_TRUE(parser.getNextValueArg(value));
  EXPECT_EQ("plain", value);
  EXPECT_TRUE(parser.haveOption("save"));
}

TEST(CmdParserParse, DebugOptionSetsTheMainLogLevel) {
  // The log level is global, so it is saved and restored to leave other tests unaffected.
  const int saved = ZorvatCorelib::Logger::MainLevel;
  struct Case {
    const char* value;
    int level;
  };
  // The test expects these levels for these names, accepts lower- and upper-case names, and
  // expects 0 for an unknown name.
  for (const Case c : {Case{"trace", 7}, Case{"ERROR", 2}, Case{"anything-else", 0}}) {
    SCOPED_TRACE(c.value);
    ZorvatCorelib::Logger::MainLevel = 5;
    CmdParser parser("prog", true);
    std::string text;
    ASSERT_TRUE(parser.parse(words({"--debug", c.value}), text, ""));
    EXPECT_EQ(c.level, ZorvatCorelib::Logger::MainLevel);
  }
  // Help leaves the level alone.
  ZorvatCorelib::Logger::MainLevel = 5;
  CmdParser parser("prog", true);
  std::string text;
  // When help is among the words, the debug value is not applied.
  ASSERT_TRUE(parser.parse(words({"--debug", "trace", "-?"}), text, ""));
  EXPECT_EQ(5, ZorvatCorelib::Logger::MainLevel);
  ZorvatCorelib::Logger::MainLevel = saved;
}

// Each refusal returns false: a repeated character and name within the same kind, neither
// character nor name, fixed values with an empty list, a value argument given a name, and an
// unknown kind number.
TEST(CmdParserSpecify, RefusesIncompleteContradictoryAndRepeatedDefinitions) {
  CmdParser parser;
  EXPECT_TRUE(parser.specifyOptionOnlyArg("a", 'a', "alpha"));
  EXPECT_FALSE(parser.specifyOptionOnlyArg("again", 'a', "alpha"));
  EXPECT_FALSE(parser.specifyOptionOnlyArg("nameless", 0, ""));
  EXPECT_FALSE(parser.specifyRequiredOptionWithFixedValuesArg("no values", 'v', "values", {}));
  EXPECT_FALSE(parser.specify("value with a name", CmdParser::ValueArg, 0, "name", {}));
  EXPECT_FALSE(parser.specify("unknown kind", 9, 'k', "kind", {}));
  // Same character and name, another kind: a different option.
  EXPECT_TRUE(parser.specifyOptionWithValueArg("a with value", 'a', "alpha", {}));
}

TEST(CmdParserSpecify, OrdersByKindThenCharacterThenName) {
  // Builds a bare spec with only the fields that compare reads.
  auto spec = [](int type, char c, const char* name) {
    CmdParser::ArgumentSpec s;
    s.argType = type;
    s.shortOpt = c;
    s.longName = name;
    return s;
  };
  // Kind decides first; within a kind, a character sorts before no character, then characters
  // compare, then names, where a shorter prefix comes first and a name sorts before an empty name.
  EXPECT_LT(spec(1, 'z', "z").compare(spec(2, 'a', "a")), 0);
  EXPECT_LT(spec(1, 'b', "").compare(spec(1, 0, "a")), 0);
  EXPECT_LT(spec(1, 'a', "z").compare(spec(1, 'b', "a")), 0);
  EXPECT_LT(spec(1, 0, "ab").compare(spec(1, 0, "abc")), 0);
  EXPECT_LT(spec(1, 'a', "x").compare(spec(1, 'a', "")), 0);
  EXPECT_EQ(0, spec(2, 'q', "q").compare(spec(2, 'q', "q")));
}

}  // namespace
