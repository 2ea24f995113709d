/*
 * Tests FileTools copy, move, copyDir and moveDir on real files in the fixture folder, with
 * reports collected by record or recordWide. changeSource is a progress callback that alters the
 * source during a copy; it reads gSource and gShrink, which each test that uses it sets before the
 * call. The tests check the progress reports, target contents, and modification times read back in
 * Unix seconds. They also check that failed or refused calls leave an existing target and the
 * folder's entries unchanged, and that compareDirs finds no difference.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/tests/FileToolsTestHelpers.h"
#include "testsupport/TestSupport.h"

namespace {

using FileToolsTest::below;
using FileToolsTest::entries;
using FileToolsTest::kUnixEpochMs;
using FileToolsTest::modifiedSeconds;
using FileToolsTest::native;
using FileToolsTest::record;
using FileToolsTest::recordWide;
using FileToolsTest::Report;
using FileToolsTest::reports;
using FileToolsTest::wide;
using ZorvatCorelib::FileTools;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

// A progress function that changes the source after the first chunk.
std::string gSource;
// Chooses between truncating the source and appending to it.
bool gShrink = false;
void changeSource(const std::string&, int, unsigned long long copied, unsigned long long) {
  // Acts only while at most 1024 bytes have been copied, so the source changes once, at the first
  // chunk's report.
  if (copied > 1024) return;
  if (gShrink) {
    std::error_code error;
    // Truncating to zero makes later reads of the source come up short.
    std::filesystem::resize_file(gSource, 0, error);
    ASSERT_FALSE(error) << error.message();
  } else {
    FILE* out = std::fopen(gSource.c_str(), "ab");
    std::fputs("more", out);
    std::fclose(out);
  }
}

// Links, mode bits, read-only files and second file systems: FileToolsCopyUnixTest.cpp.
class FileToolsCopy : public FileToolsTest::FolderTest {
 protected:
  void SetUp() override { reports().clear(); }
};

TEST_F(FileToolsCopy, CopyReportsEveryChunkOfAtLeast1024Bytes) {
  const std::string source = make("source", std::string(3000, 'x'));
  for (const unsigned int buffer : {0u, 100u, 1024u}) {
    SCOPED_TRACE(buffer);
    reports().clear();
    const std::string target = below(dir_.path(), "target" + std::to_string(buffer));
    // Buffers of 0 and 100 give the same reports as 1024: code 0 at 1024 and 2048, then 3000 for
    // the last 952 bytes.
    EXPECT_TRUE(FileTools::copy(source, target, false, buffer, false, record));
    const std::vector<Report> expected{
        {target, 0, 1024, 3000}, {target, 0, 2048, 3000}, {target, 0, 3000, 3000}};
    EXPECT_EQ(expected, reports());
    EXPECT_EQ(std::string(3000, 'x'), readFile(target));
  }
  reports().clear();
  const std::string empty = make("empty", "");
  // An empty file is copied without any report.
  EXPECT_TRUE(FileTools::copy(empty, below(dir_.path(), "empty-copy"), false, 0, true, record));
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ("", readFile(below(dir_.path(), "empty-copy")));
}

TEST_F(FileToolsCopy, CopyRefusesWhatItMayNotTouch) {
  const std::string source = make("source", "new");
  const std::string target = make("target", "old");
  // An existing target without overwrite is refused and keeps its content.
  EXPECT_FALSE(FileTools::copy(source, target, false, 0, false, nullptr));
  EXPECT_EQ("old", readFile(target));
  // A directory as source is refused, as are a missing source, an empty path and a directory as
  // target.
  EXPECT_FALSE(FileTools::copy(dir_.path(), below(dir_.path(), "t2"), true, 0, false, nullptr));
  EXPECT_FALSE(FileTools::copy(below(dir_.path(), "missing"), below(dir_.path(), "t2"), true, 0,
                               false, nullptr));
  EXPECT_FALSE(FileTools::copy(std::string(), below(dir_.path(), "t2"), true, 0, false, nullptr));
  EXPECT_FALSE(FileTools::copy(source, makeDir("dir"), true, 0, false, nullptr));
  EXPECT_TRUE(FileTools::copy(source, target, true, 0, false, nullptr));
  EXPECT_EQ("new", readFile(target));
}

TEST_F(FileToolsCopy, NarrowCopyCarriesTheModificationTimeAndWideCopyDoesNot) {
  const std::string source = make("source", "data");
  // The time is in milliseconds on the corelib scale, so kUnixEpochMs plus 1000000000 seconds
  // times 1000 is Unix second 1000000000.
  ASSERT_TRUE(FileTools::setLastModified(source, kUnixEpochMs + 1000000000ULL * 1000));
  const std::string target = make("target", "old");
  ASSERT_TRUE(FileTools::copy(source, target, true, 0, false, nullptr));
  EXPECT_EQ(1000000000, modifiedSeconds(target));
  ASSERT_TRUE(
      FileTools::copy(wide(source), wide(below(dir_.path(), "wide")), false, 0, false, nullptr));
  // The wide copy's target time is later than 1600000000 seconds, so the source's time was not
  // carried over.
  EXPECT_GT(modifiedSeconds(below(dir_.path(), "wide")), 1600000000);
  EXPECT_EQ("data", readFile(below(dir_.path(), "wide")));
}

// A failed copy used to truncate the target in place, leave the part it had written and give
// it the source's time.
TEST_F(FileToolsCopy, CopyThatFailsHalfwayLeavesTheOldTargetWhole) {
  // Larger than the stream's own buffer, so that the shrinking is seen by a later read.
  gSource = make("source", std::string(20000, 's'));
  gShrink = true;
  const std::string target = make("target", "old target");
  // A known time that must survive the failed copy.
  ASSERT_TRUE(FileTools::setLastModified(target, kUnixEpochMs + 1200000000ULL * 1000));
  const std::set<std::string> before = entries(dir_.path());
  // After the first 1024-byte chunk the source is truncated to zero, so the copy fails; the
  // entries check shows that nothing extra is left in the folder.
  EXPECT_FALSE(FileTools::copy(gSource, target, true, 1024, false, changeSource));
  EXPECT_EQ("old target", readFile(target));
  EXPECT_EQ(1200000000, modifiedSeconds(target));
  EXPECT_EQ(before, entries(dir_.path()));
}

TEST_F(FileToolsCopy, VerifyNoticesASourceThatChangedDuringTheCopy) {
  gSource = make("source", std::string(3000, 's'));
  gShrink = false;
  // After the first chunk "more" is appended, so the verify step sees a change and the call
  // answers false; the target still holds the 3000 bytes copied.
  EXPECT_FALSE(
      FileTools::copy(gSource, below(dir_.path(), "target"), false, 1024, true, changeSource));
  EXPECT_EQ(std::string(3000, 's'), readFile(below(dir_.path(), "target")));
  // With no change during the copy, the overwriting copy passes its verify step.
  EXPECT_TRUE(FileTools::copy(gSource, below(dir_.path(), "target"), true, 1024, true, nullptr));
}

// The target is replaced in one step (on Windows it used to be removed first), and nothing is
// left over beside it.
TEST_F(FileToolsCopy, MoveRenamesAndKeepsAnExistingTargetWithoutOverwrite) {
  const std::string source = make("source", "new");
  const std::string target = make("target", "old");
  // Without overwrite an existing target is kept and the source stays.
  EXPECT_FALSE(FileTools::move(source, target, false, 0, false, nullptr));
  EXPECT_EQ("old", readFile(target));
  EXPECT_TRUE(FileTools::move(source, target, true, 0, false, nullptr));
  EXPECT_EQ("new", readFile(target));
  EXPECT_FALSE(pathExists(source));
  // Only the target remains; no helper file is left beside it.
  EXPECT_EQ(std::set<std::string>{"target"}, entries(dir_.path()));
  // A directory or a missing source cannot be moved as a file.
  EXPECT_FALSE(FileTools::move(dir_.path(), below(dir_.path(), "x"), true, 0, false, nullptr));
  EXPECT_FALSE(FileTools::move(below(dir_.path(), "missing"), below(dir_.path(), "x"), true, 0,
                               false, nullptr));
}

TEST_F(FileToolsCopy, PatternCopyReportsEachName) {
  const std::string from = makeDir("from");
  const std::string to = makeDir("to");
  make("from/a.txt", "a");
  make("from/b.txt", "b");
  make("from/c.dat", "c");
  // The target folder is given with a trailing separator; each copied file is reported by its bare
  // name with code 1.
  EXPECT_TRUE(FileTools::copy(from, "*.txt", to + native("/"), false, 0, true, record));
  EXPECT_EQ((std::vector<Report>{{"a.txt", 1, 1, 2}, {"b.txt", 1, 2, 2}}), reports());
  EXPECT_EQ("b", readFile(below(to, "b.txt")));
  EXPECT_FALSE(pathExists(below(to, "c.dat")));

  reports().clear();
  EXPECT_FALSE(FileTools::copy(from, "*.txt", to, false, 0, false, record));
  // Both targets now exist, so without overwrite each is reported with code 0 and the call answers
  // false.
  EXPECT_EQ((std::vector<Report>{{"a.txt", 0, 1, 2}, {"b.txt", 0, 2, 2}}), reports());
  EXPECT_FALSE(FileTools::copy(from, "*", below(dir_.path(), "missing"), true, 0, false, record));

  reports().clear();
  // The wide move takes only the matching files, leaving c.dat in from.
  EXPECT_TRUE(FileTools::move(wide(from), L"*.txt", wide(to), true, 0, true, recordWide));
  EXPECT_EQ((std::vector<Report>{{"a.txt", 1, 1, 2}, {"b.txt", 1, 2, 2}}), reports());
  EXPECT_EQ((std::set<std::string>{"c.dat"}), entries(from));
}

TEST_F(FileToolsCopy, CopyDirListsTheTreeAndReportsRelativePaths) {
  const std::string a = makeTree("a");
  const std::string b = below(dir_.path(), "b");
  // Directories are reported first with code 2, then files with code 3, as paths relative to the
  // source with a leading separator, numbered out of six.
  EXPECT_TRUE(FileTools::copyDir(a + native("/"), b, false, true, record));
  const std::vector<Report> expected{
      {native("/e"), 2, 1, 6},       {native("/x"), 2, 2, 6},
      {native("/x/z"), 2, 3, 6},     {native("/top.txt"), 3, 4, 6},
      {native("/x/y.txt"), 3, 5, 6}, {native("/x/z/deep.txt"), 3, 6, 6}};
  EXPECT_EQ(expected, reports());
  EXPECT_TRUE(FileTools::compareDirs(a, b, nullptr));

  // The existing b without overwrite is refused.
  EXPECT_FALSE(FileTools::copyDir(a, b, false, false, nullptr));
  make("b/stale", "gone after the copy");
  // Overwriting replaces b entirely, so entries that are only in b, such as stale, are gone.
  EXPECT_TRUE(FileTools::copyDir(wide(a), wide(b), true, false, nullptr));
  EXPECT_FALSE(pathExists(below(b, "stale")));
  EXPECT_TRUE(FileTools::compareDirs(a, b, nullptr));
  // A file as source, or a target whose parent is missing, is refused.
  EXPECT_FALSE(
      FileTools::copyDir(below(a, "top.txt"), below(dir_.path(), "c"), true, false, nullptr));
  EXPECT_FALSE(FileTools::copyDir(a, below(dir_.path(), "missing/c"), true, false, nullptr));
}

// copyDir(a, a, true) removed the tree it was about to copy; a target inside the source (or a
// source inside the target) is lost the same way or copied into itself. (The same through a
// link: FileToolsCopyUnixTest.cpp.)
TEST_F(FileToolsCopy, CopyingATreeIntoItselfIsRefusedAndChangesNothing) {
  const std::string a = makeTree("a");
  const std::string reference = below(dir_.path(), "reference");
  // A copy made before the cases, to compare against a after each refused call.
  ASSERT_TRUE(FileTools::copyDir(a, reference, false, false, nullptr));
  // In each case the target equals the source, lies inside it (with a trailing separator, as a
  // subfolder, or through ".." where x/z/../new means a/new), or holds the source.
  struct Case {
    std::string source;
    std::string target;
    bool overwrite;
  } const cases[] = {
      {a, a, true},
      {a, below(a, ""), true},
      {a, below(a, "x"), true},
      {a, below(a, "new"), false},
      {a, below(a, "x/z/../new"), true},
      {below(a, "x"), a, true},
      {below(a, "x"), dir_.path(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " into " + c.target);
    EXPECT_FALSE(FileTools::copyDir(c.source, c.target, c.overwrite, false, record));
    std::list<FileTools::DiffDef> diffs;
    // Any difference from the reference fails the test and names both paths.
    EXPECT_TRUE(FileTools::compareDirs(a, reference, &diffs));
    for (const auto& diff : diffs) ADD_FAILURE() << diff.first << " " << diff.second;
  }
  // Refused calls report nothing at all.
  EXPECT_TRUE(reports().empty());
}

TEST_F(FileToolsCopy, MoveDirWithinOneFileSystemIsARename) {
  const std::string a = makeTree("a");
  // A rename moves the whole tree at once, so no progress is reported.
  EXPECT_TRUE(FileTools::moveDir(a, below(dir_.path(), "b"), false, false, record));
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(pathExists(a));
  EXPECT_EQ("deep", readFile(below(dir_.path(), "b/x/z/deep.txt")));
  const std::string c = makeTree("c");
  // Onto the existing b the move answers false whichever overwrite value is given, and c keeps its
  // files.
  EXPECT_FALSE(FileTools::moveDir(c, below(dir_.path(), "b"), true, false, nullptr));
  EXPECT_TRUE(pathExists(below(c, "top.txt")));
  EXPECT_FALSE(FileTools::moveDir(c, below(dir_.path(), "b"), false, false, nullptr));
}

}  // namespace
