/*
 * Tests the FileTools folder-tree tools: comparing two folders, building a tree of matching files
 * and subfolders, and reading entry times. The fixture builds two equal trees a and b in a
 * temporary folder, and each test changes one of them before checking the result. differences()
 * turns each reported difference into a short "first|second|kind" line, with paths relative to the
 * temporary folder. In the expectations, kind 1 marks an entry that exists only on the first side,
 * 2 one that exists only on the second, and 3 a file or subfolder whose content differs.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::below;
using FileToolsTest::makeDir;
using FileToolsTest::native;
using FileToolsTest::record;
using FileToolsTest::Report;
using FileToolsTest::reports;
using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::writeFile;

// Two trees a and b that start out equal: f, sub/g.
class FileToolsTree : public ::testing::Test {
 protected:
  // DifferencesAreListedInWalkOrder calls this again after removing both trees, so the old reports
  // are cleared and both roots are made from scratch. Giving both files the same content "same" is
  // what makes a and b compare equal.
  void SetUp() override {
    reports().clear();
    for (const std::string& root : {a_, b_}) {
      ASSERT_TRUE(makeDir(root));
      ASSERT_TRUE(makeDir(below(root, "sub")));
      ASSERT_TRUE(writeFile(below(root, "f"), "same"));
      ASSERT_TRUE(writeFile(below(root, "sub/g"), "same"));
    }
  }

  // The differences as "first|second|kind" lines, paths relative to the folder.
  std::vector<std::string> differences(const std::string& first, const std::string& second,
                                       bool& same) {
    std::list<FileTools::DiffDef> diffs;
    // The list form and the nullptr form must give the same verdict, so each comparison runs both
    // ways.
    same = FileTools::compareDirs(first, second, &diffs);
    EXPECT_EQ(same, FileTools::compareDirs(first, second, nullptr));
    std::vector<std::string> lines;
    // This is the length of the temporary folder plus one separator, so "<tmp>/a/f" becomes "a/f".
    // Every reported path is expected to start with dir_.path().
    const std::size_t cut = dir_.path().size() + 1;
    for (const auto& d : diffs) {
      lines.push_back(d.first.substr(cut) + "|" + d.second.substr(cut) + "|" +
                      std::to_string(d.kind));
    }
    return lines;
  }

  ZorvatTest::TempDir dir_;
  // Members initialise in declaration order, so dir_ must be declared before a_ and b_, whose
  // values use dir_.path().
  const std::string a_ = below(dir_.path(), "a");
  const std::string b_ = below(dir_.path(), "b");
};

TEST_F(FileToolsTree, EqualTreesHaveNoDifferences) {
  bool same = false;
  EXPECT_EQ(std::vector<std::string>{}, differences(a_, b_, same));
  EXPECT_TRUE(same);
  // Two folders that are both missing compare as having no differences.
  EXPECT_TRUE(
      FileTools::compareDirs(below(dir_.path(), "none1"), below(dir_.path(), "none2"), nullptr));
}

// When a file below a common subfolder differs, the file comes first and the subfolder is then
// listed as kind 3. A folder found only in a is reported once, and its contents are not listed. A
// name that is a file in a and a folder in b gives two lines: kind 1 against b's root, then kind 2
// against a's root.
TEST_F(FileToolsTree, DifferencesAreListedInWalkOrder) {
  struct Case {
    const char* name;
    void (*change)(const std::string& a, const std::string& b);
    std::vector<std::string> lines;
  } const cases[] = {
      {"file only in a", [](auto& a, auto&) { writeFile(below(a, "x"), "x"); }, {"a/x|b|1"}},
      {"file only in b", [](auto&, auto& b) { writeFile(below(b, "x"), "x"); }, {"a|b/x|2"}},
      {"differing file", [](auto& a, auto&) { writeFile(below(a, "f"), "other"); }, {"a/f|b/f|3"}},
      {"subdirectory only in b", [](auto&, auto& b) { makeDir(below(b, "new")); }, {"a|b/new|2"}},
      {"subdirectory only in a is not entered",
       [](auto& a, auto&) {
         makeDir(below(a, "new"));
         writeFile(below(a, "new/inner"), "x");
       },
       {"a/new|b|1"}},
      {"difference below a common subdirectory",
       [](auto&, auto& b) { writeFile(below(b, "sub/g"), "other"); },
       {"a/sub/g|b/sub/g|3", "a/sub|b/sub|3"}},
      {"file on one side, directory on the other",
       [](auto& a, auto& b) {
         writeFile(below(a, "both"), "x");
         makeDir(below(b, "both"));
       },
       {"a/both|b|1", "a|b/both|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = below(dir_.path(), "a");
    const std::string b = below(dir_.path(), "b");
    // Both trees are removed and rebuilt so that each case starts from equal trees, whatever the
    // previous case changed.
    FileTools::removeDir(a, true, true, nullptr);
    FileTools::removeDir(b, true, true, nullptr);
    SetUp();
    c.change(a, b);
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(native(line));
    bool same = true;
    EXPECT_EQ(expected, differences(a, b, same));
    EXPECT_FALSE(same);
  }
}

// When one side is missing, the comparison gives a single difference, with the other side's root
// as its partner. The wide form is checked for the same kind.
TEST_F(FileToolsTree, MissingSideIsOneDifference) {
  bool same = true;
  EXPECT_EQ(std::vector<std::string>{"none|b|2"},
            differences(below(dir_.path(), "none"), b_, same));
  EXPECT_FALSE(same);
  EXPECT_EQ(std::vector<std::string>{"a|none|1"},
            differences(a_, below(dir_.path(), "none"), same));
  std::list<FileTools::DiffDefW> wideDiffs;
  EXPECT_FALSE(FileTools::compareDirs(wide(a_), wide(below(dir_.path(), "none")), &wideDiffs));
  ASSERT_EQ(1u, wideDiffs.size());
  EXPECT_EQ(1, wideDiffs.front().kind);
}

TEST_F(FileToolsTree, DirTreeHoldsMatchingFilesAndEverySubdirectory) {
  ASSERT_TRUE(writeFile(below(a_, "notes.txt"), "x"));
  ASSERT_TRUE(writeFile(below(a_, "sub/deep.txt"), "x"));
  ASSERT_TRUE(makeDir(below(a_, "sub/inner")));
  FileTools::DirItem item;
  // The trailing separator is dropped from item.path. The second argument filters subfolders and
  // the third filters files, so f and sub/g are left out here. Each subfolder is reported with
  // code 1, index 1 and total 0, deepest first. The root itself is not reported.
  EXPECT_TRUE(FileTools::getDirTree(below(a_, "/"), "*", "*.txt", item, record));
  EXPECT_EQ(a_, item.path);
  EXPECT_EQ(std::set<std::string>{"notes.txt"}, item.files);
  ASSERT_EQ(1u, item.dirs.size());
  const FileTools::DirItem& sub = *item.dirs.begin();
  EXPECT_EQ(below(a_, "sub"), sub.path);
  EXPECT_EQ(std::set<std::string>{"deep.txt"}, sub.files);
  ASSERT_EQ(1u, sub.dirs.size());
  EXPECT_EQ(below(a_, "sub/inner"), sub.dirs.begin()->path);
  const std::vector<Report> expected{{below(a_, "sub/inner"), 1, 1, 0},
                                     {below(a_, "sub"), 1, 1, 0}};
  EXPECT_EQ(expected, reports());

  FileTools::DirItemW wideItem;
  // "x*" matches no subfolder name, so dirs stays empty, while "*" keeps both files of a: f and
  // notes.txt.
  EXPECT_TRUE(FileTools::getDirTree(wide(a_), L"x*", L"*", wideItem, nullptr));
  EXPECT_TRUE(wideItem.dirs.empty());
  EXPECT_EQ(2u, wideItem.files.size());
}

TEST_F(FileToolsTree, DirTreeOfWhatIsNoDirectoryLeavesTheItemAlone) {
  FileTools::DirItem item;
  item.path = "kept";
  // None of a file, a missing path or an empty path makes the call succeed, and in each case the
  // item keeps its earlier path.
  for (const std::string& path : {below(a_, "f"), below(dir_.path(), "missing"), std::string()}) {
    EXPECT_FALSE(FileTools::getDirTree(path, "*", "*", item, nullptr));
    EXPECT_EQ("kept", item.path);
  }
}

TEST_F(FileToolsTree, TimesOfWhatIsMissingAreZero) {
  // A trailing "./" names the same folder, so it gives the same time. A missing or empty path
  // gives 0.
  EXPECT_EQ(FileTools::lastModified(below(a_, "sub")),
            FileTools::lastModified(below(a_, "sub/./")));
  EXPECT_EQ(0u, FileTools::lastModified(below(dir_.path(), "missing")));
  EXPECT_EQ(0u, FileTools::lastModified(std::string()));
  EXPECT_GT(FileTools::lastModified(native("/")), 0u);
}

}  // namespace
