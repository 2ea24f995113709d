/*
 * Checks the PathTools functions that take paths apart by text alone: roots, parent and base name,
 * suffixes, splitting and joining, first and last elements, cleaning of slashes, legal names and
 * platform forms. A root is /, //server, or letters ending in a colon followed by a slash or by
 * nothing; any other colon leaves the path relative. Most checks are case tables run under
 * SCOPED_TRACE, so a failure names its path. The get forms return a new string, while the remove,
 * replace, chop and make forms change their argument and return false where the cases show no
 * change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelib/PathTools.h"

namespace {

using ZorvatFilelib::PathTools;

struct RootCase {
  const char* path;
  const char* root;
  bool isRoot;
  const char* rootRemoved;
};

// //srv/ and C:/ are not roots themselves because of the trailing slash, though removing their
// root leaves nothing. C:x and a:b/c have no root.
const RootCase kRoots[] = {
    {"/usr", "/", false, "usr"},
    {"/usr/bin", "/", false, "usr/bin"},
    {"//srv/share", "//srv", false, "share"},
    {"//srv/share/a", "//srv", false, "share/a"},
    {"//srv", "//srv", true, ""},
    {"//", "//", true, ""},
    {"//srv/", "//srv", false, ""},
    {"C:/x", "C:", false, "x"},
    {"abc:/x", "abc:", false, "x"},
    {"C:", "C:", true, ""},
    {"C:/", "C:", false, ""},
    {"C:x", "", false, "C:x"},
    {"a:b/c", "", false, "a:b/c"},
    {"a/b", "", false, "a/b"},
    {"/", "/", true, ""},
    {"", "", false, ""},
};

TEST(PathToolsRoots, FindsSlashNetworkAndDriveRootsButNoneInRelativePaths) {
  for (const RootCase& c : kRoots) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.root, PathTools::getRoot(c.path));
    EXPECT_EQ(c.isRoot, PathTools::isRoot(c.path));
    EXPECT_EQ(c.rootRemoved, PathTools::getRootRemoved(c.path));
  }
  // The quick test counts a colon in second place as a root where getRoot finds none.
  EXPECT_TRUE(PathTools::haveRoot("C:x"));
}

struct PartsCase {
  const char* path;
  const char* parent;
  const char* base;
  const char* baseRemoved;
  bool haveBase;
};

// The parent of /usr keeps the root /, but getBaseRemoved gives an empty string. A trailing slash
// means there is no base, so a/b/ keeps its whole text in getBaseRemoved.
const PartsCase kParts[] = {
    {"/usr/bin", "/usr", "bin", "/usr", true},
    {"/usr", "/", "usr", "", true},
    {"a/b/", "a/b", "", "a/b/", false},
    {"a/b", "a", "b", "a", true},
    {"b", "", "b", "", true},
    {"C:/x", "C:", "x", "C:", true},
    {"", "", "", "", false},
};

TEST(PathToolsParts, ParentBaseAndBaseRemovedDifferAtTheRoot) {
  for (const PartsCase& c : kParts) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.parent, PathTools::getParent(c.path));
    EXPECT_EQ(c.base, PathTools::getBase(c.path));
    EXPECT_EQ(c.baseRemoved, PathTools::getBaseRemoved(c.path));
    EXPECT_EQ(c.haveBase, PathTools::haveBase(c.path));
  }
  // removeParent cuts /usr/bin to bin, and returns false for b, which has no parent, and for a/,
  // which has no base.
  std::string path = "/usr/bin";
  EXPECT_TRUE(PathTools::removeParent(path));
  EXPECT_EQ("bin", path);
  path = "b";
  EXPECT_FALSE(PathTools::removeParent(path));
  EXPECT_FALSE(PathTools::removeBase(path = "a/"));
}

struct SuffixCase {
  const char* path;
  bool haveSuffix;
  const char* suffix;
  const char* removed;
  const char* baseWithout;
};

const SuffixCase kSuffixes[] = {
    {"a.tar.gz", true, "gz", "a.tar", "a.tar"},
    {".profile", true, "profile", "", ""},
    {"dir.d/file", false, "", "dir.d/file", "file"},
    {"name.", true, "", "name.", "name."},
    {"d/a.txt", true, "txt", "d/a", "a"},
    {"a.b/", false, "", "a.b/", ""},
    {"", false, "", "", ""},
};

TEST(PathToolsSuffixes, SuffixLivesInTheBaseNameOnly) {
  for (const SuffixCase& c : kSuffixes) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.haveSuffix, PathTools::haveSuffix(c.path));
    EXPECT_EQ(c.suffix, PathTools::getSuffix(c.path));
    EXPECT_EQ(c.removed, PathTools::getSuffixRemoved(c.path));
    EXPECT_EQ(c.baseWithout, PathTools::getBaseWithoutSuffix(c.path));
  }
}

TEST(PathToolsSuffixes, ReplacingKeepsADotThatHadNoSuffix) {
  EXPECT_EQ("a.csv", PathTools::getReplaceSuffix("a.txt", "csv"));
  EXPECT_EQ("a", PathTools::getReplaceSuffix("a.txt", ""));
  // The empty suffix of name. left its dot in place, so replacing appends a second dot; d/ has no
  // base and stays.
  EXPECT_EQ("name..txt", PathTools::getReplaceSuffix("name.", "txt"));
  EXPECT_EQ("d/", PathTools::getReplaceSuffix("d/", "txt"));
  std::string path = "a";
  // Replacing the missing suffix of a with an empty one changes nothing, while x appends .x.
  EXPECT_FALSE(PathTools::replaceSuffix(path, ""));
  EXPECT_TRUE(PathTools::replaceSuffix(path, "x"));
  EXPECT_EQ("a.x", path);
}

struct SplitCase {
  const char* path;
  std::vector<std::string> elements;
};

// Empty elements from doubled or trailing slashes vanish, a . stays as an element, and / and //srv
// stay whole.
const SplitCase kSplits[] = {
    {"/usr//lib/", {"/", "usr", "lib"}},
    {"//srv/share//x/", {"//srv", "share", "x"}},
    {"C:/x", {"C:", "x"}},
    {"a/./b", {"a", ".", "b"}},
    {"/", {"/"}},
    {"", {}},
};

TEST(PathToolsElements, SplitKeepsSlashAndNetworkRootsAndDropsEmptyElements) {
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.elements, PathTools::split(c.path));
  }
}

TEST(PathToolsElements, JoinTurnsALeadingEmptyElementIntoTheRoot) {
  // A leading empty element stands for /, an empty element in the middle gives a doubled slash,
  // and a / element is not doubled.
  EXPECT_EQ("/usr/bin", PathTools::join({"", "usr", "bin"}));
  EXPECT_EQ("a//b", PathTools::join({"a", "", "b"}));
  EXPECT_EQ("/", PathTools::join({""}));
  EXPECT_EQ("", PathTools::join({}));
  EXPECT_EQ("/usr", PathTools::join({"/", "usr"}));
}

struct FirstLastCase {
  const char* path;
  const char* first;
  const char* firstChopped;
  const char* last;
  const char* lastChopped;
};

// The first element of C:/x keeps its slash, unlike split's C:. In a//b, chopping the first leaves
// /b and chopping the last leaves a/.
const FirstLastCase kFirstLast[] = {
    {"/usr/bin", "/", "usr/bin", "bin", "/usr"},
    {"//srv/share/a", "//srv", "share/a", "a", "//srv/share"},
    {"C:/x", "C:/", "x", "x", "C:/"},
    {"a/b", "a", "b", "b", "a"},
    {"a//b", "a", "/b", "b", "a/"},
    {"abc", "abc", "", "abc", ""},
    {"/usr", "/", "usr", "usr", "/"},
    {"/", "/", "", "", ""},
    {"//srv", "//srv", "", "//srv", ""},
};

TEST(PathToolsElements, FirstAndLastElementsTreatRootsAsWholes) {
  for (const FirstLastCase& c : kFirstLast) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.first, PathTools::getFirstElement(c.path));
    EXPECT_EQ(c.firstChopped, PathTools::getFirstChopped(c.path));
    EXPECT_EQ(c.last, PathTools::getLastElement(c.path));
    EXPECT_EQ(c.lastChopped, PathTools::getLastChopped(c.path));
  }
  std::string empty;
  EXPECT_FALSE(PathTools::chopFirst(empty));
  EXPECT_FALSE(PathTools::chopLast(empty));
}

TEST(PathToolsCleaning, KeepsALeadingDoubleSlashOnly) {
  // Runs of slashes collapse to one except at the start, where two are kept; a trailing slash
  // stays.
  EXPECT_EQ("//a/b", PathTools::getClean("///a//b"));
  EXPECT_EQ("a/b/", PathTools::getClean("a//b//"));
  EXPECT_EQ("a~b", PathTools::getClean("a~b"));
  EXPECT_TRUE(PathTools::isClean("//a"));
  EXPECT_TRUE(PathTools::isClean("//srv/a"));
  EXPECT_TRUE(PathTools::isClean(""));
  EXPECT_FALSE(PathTools::isClean("a//b"));
  EXPECT_FALSE(PathTools::isClean("///a"));
  EXPECT_FALSE(PathTools::isClean("a~b"));
  std::string path = "a//b";
  // Returns true on the change and false once the path is clean.
  EXPECT_TRUE(PathTools::makeClean(path));
  EXPECT_FALSE(PathTools::makeClean(path));
}

TEST(PathToolsLegalNames, EncodesControlAndReservedCharactersAsDecimalCodes) {
  // Each reserved or control character becomes #, its decimal code and ;, so a tab gives #9;.
  EXPECT_EQ("a#58;b#63;c", PathTools::getLegalName("a:b?c"));
  EXPECT_EQ("#9;", PathTools::getLegalName("\t"));
  EXPECT_TRUE(PathTools::isLegalName("caf\xC3\xA9"));
  EXPECT_FALSE(PathTools::isLegalName(""));
  EXPECT_FALSE(PathTools::isLegalName("a*"));
  // isLegal rejects a root, and getLegal encodes the root slash as #47; while keeping later
  // slashes.
  EXPECT_FALSE(PathTools::isLegal("/usr"));
  EXPECT_TRUE(PathTools::isLegal("usr/bin"));
  EXPECT_FALSE(PathTools::isLegal(""));
  EXPECT_EQ("#47;/a", PathTools::getLegal("/a"));
  EXPECT_EQ("#47;/usr/a#58;b", PathTools::getLegal("/usr/a:b"));
}

TEST(PathToolsForms, WindowsFormsOnlySwapSeparators) {
  // isValid rejects a backslash and a leading ~.
  EXPECT_TRUE(PathTools::isValid("a/b"));
  EXPECT_FALSE(PathTools::isValid("a\\b"));
  EXPECT_FALSE(PathTools::isValid("~/a"));
  EXPECT_TRUE(PathTools::isWindowsPath("a\\b"));
  EXPECT_FALSE(PathTools::isWindowsPath("a/b"));
  // getWindowsPath only swaps each slash for a backslash.
  EXPECT_EQ("a\\b\\c", PathTools::getWindowsPath("a/b/c"));
  // Windows paths ignore case and take backslashes.
#ifdef _WIN32
  EXPECT_EQ("a/b", PathTools::getStandard("A/b"));
  EXPECT_EQ("A\\b", PathTools::getPlatformPath("A/b"));
#else
  // Off Windows, the standard and platform forms keep both case and slashes.
  EXPECT_EQ("A/b", PathTools::getStandard("A/b"));
  EXPECT_EQ("A/b", PathTools::getPlatformPath("A/b"));
#endif
}

}  // namespace
