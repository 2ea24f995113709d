/*
 * Tests FileTools' path-name handling: in-place edits that cut a path into parts, read-only
 * queries and position finders, escaping of illegal characters, and normalisation. Normalisation
 * covers contracting dot parts, making paths complete or relative, mapping environment variables
 * and changing the working directory. Table paths and expectations all go through native() before
 * they are compared. Edits run from a table of function pointers, so each case checks both the
 * text left in its argument and the text returned. The normalisation fixture saves and restores
 * the working directory because some tests change it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::native;
using FileToolsTest::onThisSystem;
using ZorvatCorelib::FileTools;
const std::size_t npos = std::string::npos;

// An operation that changes a path in place, with the text it leaves and the text it returns.
struct EditCase {
  const char* name;
  // The path is taken by reference so a case can check what the edit leaves in it.
  std::string (*op)(std::string&);
  const char* path;
  const char* left;
  const char* returned;
};

// Each wrapper has exactly the signature op expects, which picks the narrow overload of a
// FileTools edit that also has a wide form.
std::string runCorrect(std::string& p) { return FileTools::correctSeparation(p); }
std::string runTrim(std::string& p) { return FileTools::trimDir(p); }
std::string runComplete(std::string& p) { return FileTools::completeDir(p); }
std::string runRemoveSuffix(std::string& p) { return FileTools::removeSuffix(p); }
std::string runSplitSuffix(std::string& p) { return FileTools::splitSuffix(p); }
std::string runRemoveBase(std::string& p) { return FileTools::removeBase(p); }
std::string runSplitBase(std::string& p) { return FileTools::splitBase(p); }
std::string runSplitDrive(std::string& p) { return FileTools::splitDrive(p); }
std::string runSplitDir(std::string& p) { return FileTools::splitDir(p); }

// A suffix counts only after the last separator and only when something follows the dot, so "c."
// and "a.b/c" stay as they are. removeBase leaves a path that ends in a separator unchanged.
// splitDrive returns a drive letter or a //server prefix and leaves the rest without its leading
// separator. splitDir returns what lies between the drive and the base, and "/c" has nothing
// there.
const EditCase kEdits[] = {
    {"correct", runCorrect, "a\\b\\c", "a/b/c", "a/b/c"},
    {"trim runs", runTrim, "/a/b///", "/a/b", "/a/b"},
    {"trim root", runTrim, "/", "", ""},
    {"trim corrects", runTrim, "a\\", "a", "a"},
    {"complete adds", runComplete, "a", "a/", "a/"},
    {"complete keeps slash", runComplete, "a/", "a/", "a/"},
    {"complete keeps backslash", runComplete, "a\\", "a\\", "a\\"},
    {"complete empty", runComplete, "", "", ""},
    {"remove suffix", runRemoveSuffix, "a/b.txt", "a/b", "a/b"},
    {"remove suffix of dot end", runRemoveSuffix, "c.", "c.", "c."},
    {"remove suffix of dir dot", runRemoveSuffix, "a.b/c", "a.b/c", "a.b/c"},
    {"split suffix", runSplitSuffix, "a/b.txt", "a/b.", "txt"},
    {"split suffix none", runSplitSuffix, "a\\b", "a/b", ""},
    {"remove base", runRemoveBase, "a/b/c", "a/b", "a/b"},
    {"remove lone base", runRemoveBase, "c", "", ""},
    {"remove base of dir", runRemoveBase, "a/", "a/", "a/"},
    {"split base", runSplitBase, "a/b/c", "a/b/", "c"},
    {"split lone base", runSplitBase, "c", "", "c"},
    {"split drive letter", runSplitDrive, "C:/x/y", "x/y", "C:"},
    {"split drive share", runSplitDrive, "//srv/share/f", "share/f", "//srv"},
    {"split no drive", runSplitDrive, "/x/y", "/x/y", ""},
    {"split dir", runSplitDir, "/a/b/c", "c", "/a/b"},
    {"split dir of drive", runSplitDir, "C:/x/y/f", "f", "x/y"},
    {"split dir below root", runSplitDir, "/c", "/c", ""},
};

// The returned text is checked first; the second expectation reads path, so it must follow the
// call that edits it.
TEST(FileToolsPathNames, InPlaceEditsLeaveAndReturnTheRightParts) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.name);
    std::string path = native(c.path);
    EXPECT_EQ(native(c.returned), c.op(path));
    EXPECT_EQ(native(c.left), path);
  }
}

// One path and what each query returns for it; the two base columns are getBase with trailing
// separators trimmed and not trimmed.
struct QueryCase {
  const char* path;
  std::string suffix;
  std::string baseTrimmed;
  std::string baseUntrimmed;
  std::string parent;
  std::string drive;
  std::string dir;
};

// For "/a/b/" the trailing separator matters: getDir keeps "/a/b", the untrimmed base is empty,
// yet getParent still gives "/a". getSuffix returns the part after the last dot with no dot
// ("gz"). getDir leaves out a drive or share ("x/y", "share").
const QueryCase kQueries[] = {
    {"/a/b/", "", "b", "", "/a", "", "/a/b"},
    {"/a/b", "", "b", "b", "/a", "", "/a"},
    {"/a", "", "a", "a", "", "", ""},
    {"/", "", "", "", "", "", ""},
    {"c.tar.gz", "gz", "c.tar.gz", "c.tar.gz", "", "", ""},
    {"a.b/c", "", "c", "c", "a.b", "", "a.b"},
    {"C:/x/y/f.txt", "txt", "f.txt", "f.txt", "C:/x/y", "C:", "x/y"},
    {"//srv/share/f", "", "f", "f", "//srv/share", "//srv", "share"},
    {"a\\b\\c", "", "c", "c", "a/b", "", "a/b"},
};

TEST(FileToolsPathNames, QueriesTakeThePathApart) {
  for (const QueryCase& c : kQueries) {
    SCOPED_TRACE(c.path);
    const std::string path = native(c.path);
    EXPECT_EQ(c.suffix, FileTools::getSuffix(path));
    EXPECT_EQ(native(c.baseTrimmed), FileTools::getBase(path, true));
    EXPECT_EQ(native(c.baseUntrimmed), FileTools::getBase(path, false));
    EXPECT_EQ(native(c.parent), FileTools::getParent(path));
    EXPECT_EQ(native(c.drive), FileTools::getDrive(path));
    EXPECT_EQ(native(c.dir), FileTools::getDir(path));
  }
}

// findBaseStart is 0 when there is no separator and one past the last separator otherwise, so
// "a/bc" gives 2. findDirStart skips a drive and its separator, so "C:/x/y" gives 3. findSuffixEnd
// gives the length 3 for "a/b" but npos for "a.b/c".
TEST(FileToolsPathNames, PositionsSayNoneWhereThereIsNoPart) {
  EXPECT_EQ(3u, FileTools::findSuffixEnd(native("a/b")));
  EXPECT_EQ(npos, FileTools::findSuffixStart(native("a/b")));
  EXPECT_EQ(npos, FileTools::findSuffixEnd(native("a.b/c")));
  EXPECT_EQ(2u, FileTools::findSuffixStart(std::string("c.d")));
  EXPECT_EQ(npos, FileTools::findDirEnd(std::string("abc")));
  EXPECT_EQ(0u, FileTools::findBaseStart(std::string("abc")));
  EXPECT_EQ(2u, FileTools::findBaseStart(native("a/bc")));
  EXPECT_EQ(npos, FileTools::findDriveStart(native("/x")));
  EXPECT_EQ(npos, FileTools::findDirStart(std::string("x")));
  EXPECT_EQ(0u, FileTools::findDirStart(native("x/y")));
  EXPECT_EQ(3u, FileTools::findDirStart(native("C:/x/y")));
  EXPECT_FALSE(FileTools::isComplete(native("/")));
  EXPECT_FALSE(FileTools::isComplete(native("x/y")));
  // A rooted path without a drive or share is not complete on Windows.
  EXPECT_EQ(onThisSystem(true, false), FileTools::isComplete(native("/x")));
  EXPECT_EQ(native("a/b/"), FileTools::prepDir(native("a\\b")));
}

// The wide overloads give the same results as the narrow table cases for splitSuffix, getParent,
// getDir and trimDir.
TEST(FileToolsPathNames, WideFormsFollowTheSameRules) {
  std::wstring path = native(L"a\\b\\c.txt");
  EXPECT_EQ(L"txt", FileTools::splitSuffix(path));
  EXPECT_EQ(native(L"a/b/c."), path);
  EXPECT_EQ(native(L"/a"), FileTools::getParent(native(L"/a/b/")));
  EXPECT_EQ(native(L"x/y"), FileTools::getDir(native(L"C:/x/y/f")));
  std::wstring dir = native(L"/a/b///");
  EXPECT_EQ(native(L"/a/b"), FileTools::trimDir(dir));
}

// With replacement 0, an illegal or control character becomes '#', its decimal code and ';', so
// ':' gives 58, '/' 47 and tab 9. Otherwise the given character replaces it. Bytes above 0x7F pass
// through, and '%' is replaced only in the wide form.
TEST(FileToolsPathNames, ValidNamesReplaceIllegalAndControlCharacters) {
  EXPECT_EQ("a#58;b", FileTools::getValidName("a:b", 0));
  EXPECT_EQ("a_b", FileTools::getValidName("a:b", '_'));
  EXPECT_EQ("#47;#9;", FileTools::getValidName("/\t", 0));
  EXPECT_EQ("caf\xE9", FileTools::getValidName("caf\xE9", 0));
  EXPECT_EQ("100%", FileTools::getValidName("100%", 0));
  EXPECT_EQ(L"100#37;", FileTools::getValidName(std::wstring(L"100%"), 0));
  EXPECT_EQ(L"a_b_", FileTools::getValidName(std::wstring(L"a*b?"), L'_'));
  EXPECT_EQ("", FileTools::getValidName("", 0));
}

// ------------------------------------------------------------------------- normalisation

// Each test starts and ends in the same working directory.
class FileToolsNormalise : public ::testing::Test {
 protected:
  // The directory is read before each test, and a failed restore in TearDown fails that test.
  void SetUp() override { saved_ = FileTools::getCurrentDir(); }
  void TearDown() override { ASSERT_TRUE(FileTools::setCurrentDir(saved_)); }

  std::string saved_;
  ZorvatTest::TempDir dir_;
};

struct ContractCase {
  const char* path;
  const char* contracted;
};

// A ".." that would climb above a root stays: "/.." and "/a/b/../../.." both give "/..". Leading
// ".." parts of a relative path are kept, so "../x/../.." gives "../..". A relative path that
// contracts to nothing becomes empty, while a rooted one keeps its "/". Doubled separators
// collapse except in a leading "//host".
const ContractCase kContractions[] = {
    {"/a/./b//c/", "/a/b/c/"},
    {"a/b/../../c", "c"},
    {"../x/../..", "../.."},
    {"//host/a/../b", "//host/b"},
    {"/..", "/.."},
    {"/a/b/../../..", "/.."},
    {"a/./b/../..", ""},
    {"a/..", ""},
    {"/", "/"},
    {"a\\b\\..\\c", "a/c"},
    {"", ""},
    {"/a/..", "/"},
    {"/a/../", "/"},
    {"a/../", ""},
    {"../../a", "../../a"},
    {"a/../..", ".."},
};

// contractPath both returns the result and leaves it in its argument, so both are checked.
TEST_F(FileToolsNormalise, ContractResolvesDotsAndKeepsWhatCannotBeResolved) {
  for (const ContractCase& c : kContractions) {
    SCOPED_TRACE(c.path);
    std::string path = native(c.path);
    EXPECT_EQ(native(c.contracted), FileTools::contractPath(path));
    EXPECT_EQ(native(c.contracted), path);
  }
}

// In the narrow form, a lone "." or "./" contracts to the working directory. In the wide form, "."
// gives the empty string and only "./" gives the directory. A leading "//" is reduced to a single
// separator there.
TEST_F(FileToolsNormalise, DotIsTheCurrentDirectory) {
  ASSERT_TRUE(FileTools::setCurrentDir(dir_.path()));
  const std::string here = FileTools::getCurrentDir();
  ASSERT_FALSE(here.empty());
  std::string dot = ".";
  std::string dotSlash = native("./");
  EXPECT_EQ(here, FileTools::contractPath(dot));
  EXPECT_EQ(here, FileTools::contractPath(dotSlash));

  std::wstring wideDot = L".";
  std::wstring wideDotSlash = native(L"./");
  EXPECT_EQ(L"", FileTools::contractPath(wideDot));
  EXPECT_EQ(std::wstring(here.begin(), here.end()), FileTools::contractPath(wideDotSlash));
  std::wstring wideDouble = native(L"//host/a");
  EXPECT_EQ(native(L"/host/a"), FileTools::contractPath(wideDouble));
}

// makeComplete joins a relative path onto base and contracts it, so "../y" on "/r/s" gives "/r/y".
// An empty path or "/" gives the base with a separator added.
TEST_F(FileToolsNormalise, MakeCompleteJoinsOnlyRelativePaths) {
  // A path rooted without a drive or share is not complete on Windows: it is joined too.
  struct Case {
    const char* path;
    const char* base;
    const char* posix;
    const char* windows;
  } const cases[] = {
      {"x/y", "/r", "/r/x/y", "/r/x/y"}, {"/x/y", "/r", "/x/y", "/r/x/y"},
      {"../y", "/r/s", "/r/y", "/r/y"},  {"", "/r", "/r/", "/r/"},
      {"/", "/r", "/r/", "/r/"},         {"x\\y", "/r\\", "/r/x/y", "/r/x/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = native(c.path);
    EXPECT_EQ(native(onThisSystem(c.posix, c.windows)),
              FileTools::makeComplete(path, native(c.base)));
  }
}

// mapSymbolic replaces %NAME% anywhere but $NAME only at the start of the path, and only for a
// variable that is set. Unset names, and lone or doubled '%' signs, stay as written. A value
// beginning with $HOME is mapped in turn, so "%ZORVAT_T_N%x" gives "/home/u/x". processPath maps
// and then contracts.
TEST_F(FileToolsNormalise, MapSymbolicReplacesOnlySetNames) {
  ZorvatTest::ScopedEnv home("HOME", native("/home/u"));
  ZorvatTest::ScopedEnv a("ZORVAT_T_A", "x");
  ZorvatTest::ScopedEnv b("ZORVAT_T_B", "y");
  ZorvatTest::ScopedEnv nested("ZORVAT_T_N", native("$HOME/"));
  ZorvatTest::ScopedEnv nope("ZORVAT_T_NOPE", std::nullopt);
  struct Case {
    const char* path;
    const char* mapped;
  } const cases[] = {
      {"%HOME%/x", "/home/u/x"},
      {"$HOME/x", "/home/u/x"},
      {"x/$HOME", "x/$HOME"},
      {"%ZORVAT_T_A%%ZORVAT_T_B%", "xy"},
      {"100%/a%b", "100%/a%b"},
      {"%ZORVAT_T_NOPE%/x", "%ZORVAT_T_NOPE%/x"},
      {"$ZORVAT_T_NOPE/x", "$ZORVAT_T_NOPE/x"},
      {"%ZORVAT_T_N%x", "/home/u/x"},
      {"%%/x", "%%/x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = native(c.path);
    EXPECT_EQ(native(c.mapped), FileTools::mapSymbolic(path));
  }
  std::string path = native("$HOME/./a/../b");
  EXPECT_EQ(native("/home/u/b"), FileTools::processPath(path));
}

// A path equal to the base comes back unchanged. The final separator on the base changes the
// count: "/a/x" from "/a/b/c/" is "../../x", but from "/a/b/c" it is "../x". Likewise "/a/bc" from
// "/a/b" is "bc", but from "/a/b/" it is "../bc".
TEST_F(FileToolsNormalise, MakeRelativeCountsTheBaseDirectoriesLeft) {
  struct Case {
    const char* path;
    const char* base;
    const char* result;
  } const cases[] = {
      {"/a/b", "/a/b", "/a/b"},       {"/a/b/c", "/a/b", "c"},    {"/a/b/c", "/a/b/", "c"},
      {"/a/x", "/a/b/c/", "../../x"}, {"/a/x", "/a/b/c", "../x"}, {"/a/bc", "/a/b", "bc"},
      {"/a/bc", "/a/b/", "../bc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " from " + c.base);
    std::string path = native(c.path);
    EXPECT_EQ(native(c.result), FileTools::makeRelative(path, native(c.base)));
  }
}

// After a change, getCurrentDir must equal std::filesystem::current_path, and the wide form must
// equal that string widened byte by byte. Setting a missing directory returns false.
TEST_F(FileToolsNormalise, CurrentDirectoryCanBeChangedAndRead) {
  ASSERT_TRUE(FileTools::setCurrentDir(dir_.path()));
  const std::string real = std::filesystem::current_path().string();
  EXPECT_EQ(real, FileTools::getCurrentDir());
  EXPECT_EQ(std::wstring(real.begin(), real.end()), FileTools::getCurrentDirW());
  EXPECT_FALSE(FileTools::setCurrentDir(dir_.file("missing")));
  EXPECT_TRUE(FileTools::checkStatus("x", 0));
  EXPECT_FALSE(FileTools::checkStatus(std::string(), 0));
}

}  // namespace
