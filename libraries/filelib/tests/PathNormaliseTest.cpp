/*
 * Checks the PathTools functions that rewrite a whole path. getContracted resolves . and .., while
 * getRelative and getComplete convert a path against a base. getExpanded replaces $NAME and %NAME%
 * variables and folder names, getLinkTrace replaces symbolic links element by element, and
 * getValid applies chosen steps in a fixed order. Failures are caught with thrown, which gives the
 * error's name and text. The make and contract forms change a string in place.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "FileLibTestSupport.h"
#include "filelib/PathTools.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::thrown;
using ZorvatFilelib::PathTools;
using ZorvatTest::ScopedEnv;

struct ContractCase {
  const char* path;
  const char* contracted;  // nullptr: Contract_InvalidPath
};

// A .. removes the element before it, but a relative path can never lose its first element, so
// a/.. fails. Leading .. elements count as kept, so ../a/../.. becomes ../... A root survives, so
// /a/.. gives /, and C:/a/.. gives C:.
const ContractCase kContractions[] = {
    {"a/./b/../c", "a/c"},   {"a/./b", "a/b"},
    {"a/b/../c", "a/c"},     {"/a/..", "/"},
    {"C:/a/..", "C:"},       {"../../a", "../../a"},
    {"./a", "./a"},          {"a/b/", "a/b"},
    {"a//b", "a/b"},         {"//srv/x/../y", "//srv/y"},
    {"../a/../..", "../.."}, {"/", "/"},
    {"a/..", nullptr},       {"a/../b", nullptr},
    {"/..", nullptr},        {"a/../../b", nullptr},
    {"/a/../..", nullptr},
};

TEST(PathContraction, ResolvesDotsAndRefusesToClimbAboveTheFirstElement) {
  for (const ContractCase& c : kContractions) {
    SCOPED_TRACE(c.path);
    if (c.contracted != nullptr) {
      EXPECT_EQ(c.contracted, PathTools::getContracted(c.path));
      continue;
    }
    const auto failure = thrown([&] { PathTools::getContracted(c.path); });
    EXPECT_EQ("Contract_InvalidPath", failure.name);
    EXPECT_EQ(std::string("Trying to contract \"") + c.path + "\" - which is an invalid path",
              failure.text);
  }
}

TEST(PathContraction, InPlaceFormReportsNoChangeForRootsAndKeepsTextOnFailure) {
  std::string root = "/";
  // Returns false for /, which is already contracted; on failure the string keeps its text.
  EXPECT_FALSE(PathTools::contract(root));
  std::string bad = "a/..";
  EXPECT_EQ("Contract_InvalidPath", thrown([&] { PathTools::contract(bad); }).name);
  EXPECT_EQ("a/..", bad);
}

struct RelativeCase {
  const char* path;
  const char* base;
  const char* relative;
};

// /a/b/c against /a/x climbs once to /a, then goes down b/c. A path above its base gives only ../
// steps, ending in a slash. Different roots return the path unchanged. An empty path gives the
// base, and an empty base gives the path.
const RelativeCase kRelatives[] = {
    {"/a/b/c", "/a/x", "../b/c"},
    {"a/b", "a", "b"},
    {"/a", "/a/b/c", "../../"},
    {"/a/b", "/a/b", ""},
    {"/a", "C:/a", "/a"},
    {"", "/a", "/a"},
    {"/a", "", "/a"},
};

TEST(PathRelative, CountsStepsUpFromTheBaseAndLeavesForeignRootsAlone) {
  for (const RelativeCase& c : kRelatives) {
    SCOPED_TRACE(std::string(c.path) + " against " + c.base);
    EXPECT_EQ(c.relative, PathTools::getRelative(c.path, c.base));
  }
  // A base of / or a base ending in a slash throws MakeRelative_InvalidRoot.
  EXPECT_EQ("MakeRelative_InvalidRoot", thrown([] { PathTools::getRelative("/a", "/"); }).name);
  EXPECT_EQ("MakeRelative_InvalidRoot", thrown([] { PathTools::getRelative("/a", "/b/"); }).name);
}

TEST(PathComplete, PutsRelativePathsBehindTheBaseAndContracts) {
  // b/../c behind /a contracts to /a/c, while a path with a root is returned as it is,
  // uncontracted.
  EXPECT_EQ("/a/c", PathTools::getComplete("b/../c", "/a"));
  EXPECT_EQ("/x/../y", PathTools::getComplete("/x/../y", "/a"));
  EXPECT_EQ("C:x", PathTools::getComplete("C:x", "/a"));
  EXPECT_EQ("b", PathTools::getComplete("b", ""));
  // ../.. behind a joins to a/../.., which climbs above a and throws with the joined text.
  const auto failure = thrown([] { PathTools::getComplete("../..", "a"); });
  EXPECT_EQ("Contract_InvalidPath", failure.name);
  EXPECT_EQ("Trying to contract \"a/../..\" - which is an invalid path", failure.text);
  std::string path = "c";
  EXPECT_TRUE(PathTools::makeComplete(path, "/a/b"));
  EXPECT_EQ("/a/b/c", path);
}

struct ExpandCase {
  const char* path;
  const char* expanded;
};

TEST(PathExpansion, ReplacesDollarAndPercentVariablesAndTheirDoubledMarkers) {
  ScopedEnv home("HOME", "/home/u");
  ScopedEnv missing("ZORVAT_NOSUCH", std::nullopt);
  // Removes any variable literally named {HOME}, so ${HOME} cannot match one.
  ScopedEnv braces("{HOME}", std::nullopt);
  // A doubled marker stands for one marker. A lone % and a % with no closing one stay as they are,
  // and so do unknown names and ${...}. /C: and /c: both become C:.
  const ExpandCase cases[] = {
      {"$HOME/x", "/home/u/x"},
      {"$HOME$HOME", "/home/u/home/u"},
      {"%HOME%/x", "/home/u/x"},
      {"$$x", "$x"},
      {"100%%", "100%"},
      {"50%/x", "50%/x"},
      {"a%HOME", "a%HOME"},
      {"$ZORVAT_NOSUCH/x", "$ZORVAT_NOSUCH/x"},
      {"%ZORVAT_NOSUCH%", "%ZORVAT_NOSUCH%"},
      {"${HOME}/x", "${HOME}/x"},
      {"a$/b$", "a$/b$"},
      {"$sys_temp/a", "/tmp/a"},
      {"%SYS_PROGRAMS%", "/sbin"},
      {"$cur_personal", "/home/u"},
      {"/C:", "C:"},
      {"/c:", "C:"},
      {"/?/?", ""},
      {"", ""},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expanded, PathTools::getExpanded(c.path));
  }
}

TEST(PathExpansion, EnvironmentWinsOverFolderNamesAndValuesAreNotExpandedAgain) {
  // The environment variable sys_temp wins over the folder name, and the value $HOME is inserted
  // as it is.
  ScopedEnv folder("sys_temp", "/mine");
  ScopedEnv nested("ZORVAT_NESTED", "$HOME");
  EXPECT_EQ("/mine/a", PathTools::getExpanded("$sys_temp/a"));
  EXPECT_EQ("$HOME", PathTools::getExpanded("$ZORVAT_NESTED"));
}

TEST(PathExpansion, UserTemporaryFolderOnlyWhereTheHomeHasOne) {
  ZorvatTest::TempDir home;
  ScopedEnv variable("HOME", home.path());
  // cur_temp falls back to /tmp while the home folder has no tmp folder.
  EXPECT_EQ("/tmp", PathTools::getExpanded("$cur_temp"));
  ASSERT_EQ(0, ::mkdir(home.file("tmp").c_str(), 0755));
  EXPECT_EQ(home.file("tmp"), PathTools::getExpanded("$cur_temp"));
}

TEST(PathExpansion, VariableReadersStopOnTheirLastCharacter) {
  const std::string percent = "%AB%/x";
  auto pos = percent.cbegin();
  // The reader starts on the opening % and leaves pos on the closing one, index 3 for %AB%.
  EXPECT_EQ("AB", PathTools::readVariableType1(pos, percent));
  EXPECT_EQ(3, pos - percent.cbegin());
  const std::string open = "%AB/x%";
  pos = open.cbegin();
  // The slash ends the name before any closing %, so it returns empty and pos does not move.
  EXPECT_EQ("", PathTools::readVariableType1(pos, open));
  EXPECT_EQ(0, pos - open.cbegin());
  const std::string dollar = "$$x";
  pos = dollar.cbegin();
  // For $$ it returns $ and stops on the second $ at index 1; for $AB at the end of the string it
  // stops on B, index 2.
  EXPECT_EQ("$", PathTools::readVariableType2(pos, dollar));
  EXPECT_EQ(1, pos - dollar.cbegin());
  const std::string tail = "$AB";
  pos = tail.cbegin();
  EXPECT_EQ("AB", PathTools::readVariableType2(pos, tail));
  EXPECT_EQ(2, pos - tail.cbegin());
  // An unknown name is returned with its marker on both sides.
  EXPECT_EQ("%NOPE_ZORVAT%", PathTools::mapVariable("NOPE_ZORVAT", '%'));
}

TEST(PathLinkTrace, ReplacesEachLinkAlongThePathAndSurvivesLoops) {
  ZorvatTest::TempDir dir;
  ASSERT_EQ(0, ::mkdir(dir.file("real").c_str(), 0755));
  ASSERT_EQ(0, ::symlink("real", dir.file("alias").c_str()));
  ASSERT_EQ(0, ::symlink("loop-b", dir.file("loop-a").c_str()));
  ASSERT_EQ(0, ::symlink("loop-a", dir.file("loop-b").c_str()));
  // alias is replaced by real, and the doubled and trailing slashes disappear.
  EXPECT_EQ(dir.file("real/f"), PathTools::getLinkTrace(dir.file("alias//f/")));
  // Each element is looked at once, so the loop ends after one step.
  EXPECT_EQ(dir.file("loop-b/x"), PathTools::getLinkTrace(dir.file("loop-a/x")));
  EXPECT_EQ("/", PathTools::getLinkTrace("/"));
}

struct ValidCase {
  const char* path;
  int flags;
  const char* valid;
};

TEST(PathValidity, StepsRunInTheirFixedOrderWhateverTheBits) {
  ScopedEnv variable("ZORVAT_UP", "x/..");
  // Backslashes become slashes even with flags 0, and 3 also removes the doubled slash and the ./
  // element. 16, 32 and 48 leave a//b as it is.
  const ValidCase cases[] = {
      {"a\\b//c/./d", 3, "a/b/c/d"},
      {"a\\b//c/./d", 0, "a/b//c/./d"},
      {"a//b", 16, "a//b"},
      {"a//b", 32, "a//b"},
      {"a//b", 48, "a//b"},
      // Contraction runs before expansion, so a ".." that a value brings in stays.
      {"a/$ZORVAT_UP/b", 6, "a/x/../b"},
      {"", 63, ""},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " flags " + std::to_string(c.flags));
    EXPECT_EQ(c.valid, PathTools::getValid(c.path, c.flags));
  }
  std::string path = "a//b";
  // makeValid returns true when it changed the string and false when the string is already valid.
  EXPECT_TRUE(PathTools::makeValid(path, 1));
  EXPECT_FALSE(PathTools::makeValid(path, 1));
}

}  // namespace
