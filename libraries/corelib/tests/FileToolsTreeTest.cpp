#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::record;
using FileToolsTest::Report;
using FileToolsTest::reports;
using ZorvatCorelib::FileTools;
using ZorvatTest::writeFile;

constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Two trees a and b that start out equal: f, sub/g.
class FileToolsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    reports().clear();
    for (const std::string& root : {a_, b_}) {
      ASSERT_EQ(0, ::mkdir(root.c_str(), 0755));
      ASSERT_EQ(0, ::mkdir((root + "/sub").c_str(), 0755));
      ASSERT_TRUE(writeFile(root + "/f", "same"));
      ASSERT_TRUE(writeFile(root + "/sub/g", "same"));
    }
  }

  // The differences as "first|second|kind" lines, paths relative to the folder.
  std::vector<std::string> differences(const std::string& first, const std::string& second,
                                       bool& same) {
    std::list<FileTools::DiffDef> diffs;
    same = FileTools::compareDirs(first, second, &diffs);
    EXPECT_EQ(same, FileTools::compareDirs(first, second, nullptr));
    std::vector<std::string> lines;
    const std::size_t cut = dir_.path().size() + 1;
    for (const auto& d : diffs) {
      lines.push_back(d.first.substr(cut) + "|" + d.second.substr(cut) + "|" +
                      std::to_string(d.kind));
    }
    return lines;
  }

  ZorvatTest::TempDir dir_;
  const std::string a_ = dir_.file("a");
  const std::string b_ = dir_.file("b");
};

TEST_F(FileToolsTree, EqualTreesHaveNoDifferences) {
  bool same = false;
  EXPECT_EQ(std::vector<std::string>{}, differences(a_, b_, same));
  EXPECT_TRUE(same);
  EXPECT_TRUE(FileTools::compareDirs(dir_.file("none1"), dir_.file("none2"), nullptr));
}

TEST_F(FileToolsTree, DifferencesAreListedInWalkOrder) {
  struct Case {
    const char* name;
    void (*change)(const std::string& a, const std::string& b);
    std::vector<std::string> lines;
  } const cases[] = {
      {"file only in a", [](auto& a, auto&) { writeFile(a + "/x", "x"); }, {"a/x|b|1"}},
      {"file only in b", [](auto&, auto& b) { writeFile(b + "/x", "x"); }, {"a|b/x|2"}},
      {"differing file", [](auto& a, auto&) { writeFile(a + "/f", "other"); }, {"a/f|b/f|3"}},
      {"subdirectory only in b",
       [](auto&, auto& b) { ::mkdir((b + "/new").c_str(), 0755); },
       {"a|b/new|2"}},
      {"subdirectory only in a is not entered",
       [](auto& a, auto&) {
         ::mkdir((a + "/new").c_str(), 0755);
         writeFile(a + "/new/inner", "x");
       },
       {"a/new|b|1"}},
      {"difference below a common subdirectory",
       [](auto&, auto& b) { writeFile(b + "/sub/g", "other"); },
       {"a/sub/g|b/sub/g|3", "a/sub|b/sub|3"}},
      {"file on one side, directory on the other",
       [](auto& a, auto& b) {
         writeFile(a + "/both", "x");
         ::mkdir((b + "/both").c_str(), 0755);
       },
       {"a/both|b|1", "a|b/both|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string a = dir_.file("a");
    const std::string b = dir_.file("b");
    FileTools::removeDir(a, true, true, nullptr);
    FileTools::removeDir(b, true, true, nullptr);
    SetUp();
    c.change(a, b);
    bool same = true;
    EXPECT_EQ(c.lines, differences(a, b, same));
    EXPECT_FALSE(same);
  }
}

TEST_F(FileToolsTree, MissingSideIsOneDifference) {
  bool same = true;
  EXPECT_EQ(std::vector<std::string>{"none|b|2"}, differences(dir_.file("none"), b_, same));
  EXPECT_FALSE(same);
  EXPECT_EQ(std::vector<std::string>{"a|none|1"}, differences(a_, dir_.file("none"), same));
  std::list<FileTools::DiffDefW> wideDiffs;
  EXPECT_FALSE(FileTools::compareDirs(wide(a_), wide(dir_.file("none")), &wideDiffs));
  ASSERT_EQ(1u, wideDiffs.size());
  EXPECT_EQ(1, wideDiffs.front().kind);
}

TEST_F(FileToolsTree, DirTreeHoldsMatchingFilesAndEverySubdirectory) {
  ASSERT_TRUE(writeFile(a_ + "/notes.txt", "x"));
  ASSERT_TRUE(writeFile(a_ + "/sub/deep.txt", "x"));
  ASSERT_EQ(0, ::mkdir((a_ + "/sub/inner").c_str(), 0755));
  FileTools::DirItem item;
  EXPECT_TRUE(FileTools::getDirTree(a_ + "//", "*", "*.txt", item, record));
  EXPECT_EQ(a_, item.path);
  EXPECT_EQ(std::set<std::string>{"notes.txt"}, item.files);
  ASSERT_EQ(1u, item.dirs.size());
  const FileTools::DirItem& sub = *item.dirs.begin();
  EXPECT_EQ(a_ + "/sub", sub.path);
  EXPECT_EQ(std::set<std::string>{"deep.txt"}, sub.files);
  ASSERT_EQ(1u, sub.dirs.size());
  EXPECT_EQ(a_ + "/sub/inner", sub.dirs.begin()->path);
  const std::vector<Report> expected{{a_ + "/sub/inner", 1, 1, 0}, {a_ + "/sub", 1, 1, 0}};
  EXPECT_EQ(expected, reports());

  FileTools::DirItemW wideItem;
  EXPECT_TRUE(FileTools::getDirTree(wide(a_), L"x*", L"*", wideItem, nullptr));
  EXPECT_TRUE(wideItem.dirs.empty());
  EXPECT_EQ(2u, wideItem.files.size());
}

TEST_F(FileToolsTree, DirTreeOfWhatIsNoDirectoryLeavesTheItemAlone) {
  FileTools::DirItem item;
  item.path = "kept";
  for (const std::string& path : {a_ + "/f", dir_.file("missing"), std::string()}) {
    EXPECT_FALSE(FileTools::getDirTree(path, "*", "*", item, nullptr));
    EXPECT_EQ("kept", item.path);
  }
}

TEST_F(FileToolsTree, TimesAreTheEntrysOwnInWholeSeconds) {
  const std::string file = a_ + "/f";
  const std::string link = dir_.file("link");
  ASSERT_EQ(0, ::symlink(file.c_str(), link.c_str()));
  const struct timespec fileTimes[2] = {{1100000000, 0}, {1000000000, 500}};
  const struct timespec linkTimes[2] = {{1300000000, 0}, {1200000000, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.c_str(), fileTimes, 0));
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, link.c_str(), linkTimes, AT_SYMLINK_NOFOLLOW));

  EXPECT_EQ(1000000000ULL * 1000 + kUnixEpochMs, FileTools::lastModified(file));
  EXPECT_EQ(1100000000ULL * 1000 + kUnixEpochMs, FileTools::lastAccessed(wide(file)));
  EXPECT_EQ(1200000000ULL * 1000 + kUnixEpochMs, FileTools::lastModified(link));
  EXPECT_GT(FileTools::firstCreated(file), 1600000000ULL * 1000 + kUnixEpochMs);
  EXPECT_EQ(FileTools::lastModified(a_ + "/sub"), FileTools::lastModified(a_ + "/sub/./"));
  EXPECT_EQ(0u, FileTools::lastModified(dir_.file("missing")));
  EXPECT_EQ(0u, FileTools::lastModified(std::string()));
  EXPECT_GT(FileTools::lastModified(std::string("/")), 0u);
}

}  // namespace
