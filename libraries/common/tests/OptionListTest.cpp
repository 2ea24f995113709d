/*
 * Tests OptionList, which turns command line text or an argv array into a List of name and value
 * pairs, where a word without a prefix becomes a pair with an empty name. Parsing depends on
 * static settings for prefix characters, quote characters and long single-dash names, which the
 * fixture resets before and after each test. Lookups by exact, case-sensitive name read, take or
 * remove pairs, and toString writes a List back as a line that parses to the same List.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/OptionList.h"

namespace {

using Zorvat::OptionList;
using List = OptionList::List;

// The settings are process-wide: every test starts from and returns to the initial ones.
class OptionListTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    OptionList::setLongSingleDash(false);
    OptionList::setPrefixCharacters("-");
    OptionList::setQuoteCharacters("\"'");
  }
  // Each call starts from an empty List because parse appends to the list it is given.
  static List parsed(const std::string& text) {
    List options;
    OptionList::parse(text, options);
    return options;
  }
};

struct ParseCase {
  const char* text;
  List options;
};

// Without long single-dash names, "-port 6200" reads 'p' as the name and "ort" as its value, so
// 6200 becomes an unnamed word. An unclosed quote is kept literally, "-5" is an option named 5,
// and a quote opens a new word.
const ParseCase kParses[] = {
    {"", {}},
    {"   ", {}},
    {"-a -b", {{"a", ""}, {"b", ""}}},
    {"-s server1", {{"s", "server1"}}},
    {"-sserver1", {{"s", "server1"}}},
    {"--port 6200", {{"port", "6200"}}},
    {"--verbose", {{"verbose", ""}}},
    {"--verbose -q", {{"verbose", ""}, {"q", ""}}},
    {"-port 6200", {{"p", "ort"}, {"", "6200"}}},
    {"ab-cd", {{"", "ab"}, {"c", "d"}}},
    {"-x 'a b'", {{"x", "a b"}}},
    {"-x \"abc", {{"x", "\"abc"}}},
    {"-x -5", {{"x", ""}, {"5", ""}}},
    {"prog\t-v\r\n", {{"", "prog"}, {"v", ""}}},
    {"\"/opt/my tools/prog\" -c a.cfg", {{"", "/opt/my tools/prog"}, {"c", "a.cfg"}}},
    {"-s \"\"", {{"s", ""}}},
    {"ab\"c d\"", {{"", "ab"}, {"", "c d"}}},
    // A trailing prefix stands alone instead of repeating the word before it.
    {"ab-", {{"", "ab"}, {"", "-"}}},
    {"x -", {{"", "x"}, {"", "-"}}},
    {"-ab-", {{"a", "b"}, {"", "-"}}},
};

TEST_F(OptionListTest, ParsesNamesValuesAndQuotes) {
  for (const auto& c : kParses) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.options, parsed(c.text));
  }
}

TEST_F(OptionListTest, LongSingleDashReadsAWordAfterOneHyphenAsAName) {
  // Here the whole word after one hyphen is the name, so "-ab" is the single name ab rather than a
  // with value b.
  OptionList::setLongSingleDash(true);
  const ParseCase cases[] = {
      {"-port 6200", {{"port", "6200"}}},         {"-p 6200", {{"p", "6200"}}},
      {"-v -port 1", {{"v", ""}, {"port", "1"}}}, {"-ab", {{"ab", ""}}},
      {"--port 6200", {{"port", "6200"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.options, parsed(c.text));
  }
}

TEST_F(OptionListTest, OtherPrefixAndQuoteCharacters) {
  // addPrefixCharacter appends, so both '-' and '/' start options; in "-a /o" the /o starts a new
  // option, leaving a without a value.
  OptionList::addPrefixCharacter('/');
  EXPECT_EQ("-/", OptionList::getPrefixCharacters());
  EXPECT_EQ((List{{"v", ""}, {"o", "out.txt"}}), parsed("/v /o out.txt"));
  EXPECT_EQ((List{{"a", ""}, {"o", ""}}), parsed("-a /o"));
  // With '|' as the only quote character, a single quote becomes an ordinary byte of the word
  // "'c".
  OptionList::setQuoteCharacters("");
  OptionList::addQuoteCharacter('|');
  EXPECT_EQ("|", OptionList::getQuoteCharacters());
  EXPECT_EQ((List{{"x", "a b"}, {"", "'c"}}), parsed("-x |a b| 'c"));
}

TEST_F(OptionListTest, ParseAppendsToTheList) {
  List options{{"keep", "me"}};
  OptionList::parse("-a 1", options);
  EXPECT_EQ((List{{"keep", "me"}, {"a", "1"}}), options);
}

TEST_F(OptionListTest, ArgumentsKeepTheirBlanksAndTheProgramPath) {
  struct ArgvCase {
    const char* name;
    std::vector<std::string> args;
    List options;
  };
  const ArgvCase cases[] = {
      {"value with blank", {"seatrak", "-s", "my server"}, {{"", "seatrak"}, {"s", "my server"}}},
      {"empty argument", {"seatrak", "-s", ""}, {{"", "seatrak"}, {"s", ""}}},
      {"long option",
       {"seatrak", "--port", "6200", "-v"},
       {{"", "seatrak"}, {"port", "6200"}, {"v", ""}}},
      {"path with blank", {"/opt/a b/seatrak"}, {{"", "/opt/a b/seatrak"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // storage owns copies of the strings because parse takes char* pointers; argv points into
    // storage, which must outlive the call. Each argument stays one value even with blanks, and
    // the first becomes an unnamed pair.
    std::vector<std::string> storage = c.args;
    std::vector<char*> argv;
    for (auto& a : storage) argv.push_back(a.data());
    List options;
    OptionList::parse(static_cast<int>(argv.size()), argv.data(), options);
    EXPECT_EQ(c.options, options);
  }
}

TEST_F(OptionListTest, FirstOfTwoPairsIsFoundAndTaken) {
  List options{{"", "prog"}, {"port", "1"}, {"v", ""}, {"port", "2"}};
  std::string value = "untouched";
  // Names are matched with case, and a failed lookup leaves value as it was.
  EXPECT_FALSE(OptionList::getValue(options, "Port", value));
  EXPECT_FALSE(OptionList::takeValue(options, "x", value));
  EXPECT_EQ("untouched", value);
  EXPECT_TRUE(OptionList::contains(options, "v"));
  EXPECT_FALSE(OptionList::contains(options, "V"));
  EXPECT_TRUE(OptionList::getValue(options, "port", value));
  EXPECT_EQ("1", value);
  // takeValue returns the first match and removes it, so the next getValue finds the second port,
  // "2".
  EXPECT_TRUE(OptionList::takeValue(options, "port", value));
  EXPECT_EQ("1", value);
  EXPECT_TRUE(OptionList::getValue(options, "port", value));
  EXPECT_EQ("2", value);
  EXPECT_TRUE(OptionList::remove(options, "v"));
  EXPECT_FALSE(OptionList::remove(options, "v"));
  EXPECT_EQ((List{{"", "prog"}, {"port", "2"}}), options);
}

TEST_F(OptionListTest, ToStringWritesACommandLineThatParsesBack) {
  const List options{{"s", "server1"}, {"port", "6200"}, {"", "a b"}};
  const std::string line = OptionList::toString(options);
  // One-letter names get one dash and longer names two, a value with a blank is quoted, and a pair
  // with empty name and value is dropped.
  EXPECT_EQ("-s server1 --port 6200 \"a b\"", line);
  EXPECT_EQ(options, parsed(line));
  EXPECT_EQ("", OptionList::toString({}));
  EXPECT_EQ("x --verbose", OptionList::toString({{"", "x"}, {"verbose", ""}, {"", ""}}));
}

}  // namespace
