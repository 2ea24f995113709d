/*
 * Checks FileTools' queries and attribute setters against a fixed folder of a five-byte file, a
 * directory, a link to each and a dangling link. Table-driven cases use SCOPED_TRACE so that a
 * failure names its row, and failures are read through thrown. Times are milliseconds with the
 * Unix epoch at kUnixEpochMs. Permissions use tool-level bits, as the cases show: read 1, write 2
 * and execute 4, applied to the classes picked by a who mask.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "FileLibTestSupport.h"
#include "filelib/FileTools.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::modeOf;
using FileLibTest::thrown;
using ZorvatFilelib::FileTools;
using ZorvatTest::writeFile;

// A tool time value equals Unix seconds times 1000 plus this offset.
constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;

// A folder holding a file of five bytes, a directory, a link to each and a dangling link.
class FileToolsQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeFile(dir_.file("file"), "hello"));
    ASSERT_EQ(0, ::mkdir(dir_.file("dir").c_str(), 0755));
    ASSERT_EQ(0, ::symlink("file", dir_.file("to-file").c_str()));
    ASSERT_EQ(0, ::symlink("dir", dir_.file("to-dir").c_str()));
    // The links are relative, so to-file and to-dir resolve inside the folder.
    ASSERT_EQ(0, ::symlink("gone", dir_.file("dangling").c_str()));
  }

  ZorvatTest::TempDir dir_;
};

struct KindCase {
  const char* name;
  bool exists;
  bool isFile;
  bool isLink;
  unsigned long long size;
};

TEST_F(FileToolsQueryTest, KindsAreTheEntrysOwnAndSizesFollowLinksToFiles) {
  // Links count as files whatever they point to, while a real directory does not; sizes follow a
  // link only when it reaches a file, so to-dir and dangling give 0.
  const KindCase cases[] = {
      {"file", true, true, false, 5},    {"dir", true, false, false, 0},
      {"to-file", true, true, true, 5},  {"to-dir", true, true, true, 0},
      {"dangling", true, true, true, 0}, {"missing", false, false, false, 0},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    EXPECT_EQ(c.exists, FileTools::exists(path));
    EXPECT_EQ(c.isFile, FileTools::isFile(path));
    EXPECT_EQ(c.isLink, FileTools::isLink(path));
    EXPECT_EQ(c.size, FileTools::getSize(path));
    EXPECT_FALSE(FileTools::isShortcut(path));
  }
  // An empty path is treated as missing rather than throwing.
  EXPECT_FALSE(FileTools::exists(""));
  EXPECT_FALSE(FileTools::isFile(""));
  EXPECT_EQ(0U, FileTools::getSize(""));
}

TEST_F(FileToolsQueryTest, EnumerationFindsTheFirstFreeNumberedName) {
  const std::string d = dir_.path();
  // A free name comes back unchanged; otherwise the number goes before the extension, zero-padded
  // to the given width and starting at 1.
  EXPECT_EQ(d + "/missing.txt", FileTools::getNextEnumeration(d + "/missing.txt", 4));
  ASSERT_TRUE(writeFile(d + "/a.txt", "x"));
  EXPECT_EQ(d + "/a-0001.txt", FileTools::getNextEnumeration(d + "/a.txt", 4));
  ASSERT_TRUE(writeFile(d + "/a-0001.txt", "x"));
  EXPECT_EQ(d + "/a-0002.txt", FileTools::getNextEnumeration(d + "/a.txt", 4));
  // Width 0 means no padding.
  EXPECT_EQ(d + "/a-1.txt", FileTools::getNextEnumeration(d + "/a.txt", 0));
  ASSERT_TRUE(writeFile(d + "/notes", "x"));
  // Without an extension, the number is appended at the end.
  EXPECT_EQ(d + "/notes-0001", FileTools::getNextEnumeration(d + "/notes", 4));
  // A dangling link takes its name as much as a file does.
  EXPECT_EQ(d + "/dangling-01", FileTools::getNextEnumeration(d + "/dangling", 2));
}

TEST_F(FileToolsQueryTest, LinkTargetsAreTakenFromTheLinksDirectory) {
  ASSERT_EQ(0, ::symlink("x/y", dir_.file("rel").c_str()));
  // A relative target is joined to the link's directory, not to the current one.
  EXPECT_EQ(dir_.file("x/y"), FileTools::getLinkTarget(dir_.file("rel")));
  EXPECT_EQ(dir_.file("gone"), FileTools::getLinkTarget(dir_.file("dangling")));
  ASSERT_EQ(0, ::symlink("/abs//p/./q", dir_.file("abs").c_str()));
  // Absolute targets are normalized: doubled slashes and "." parts vanish.
  EXPECT_EQ("/abs/p/q", FileTools::getLinkTarget(dir_.file("abs")));
  const auto regular = thrown([&] { FileTools::getLinkTarget(dir_.file("file")); });
  // A path that is not a link is reported as AccessDenied rather than as a wrong kind.
  EXPECT_EQ("AccessDenied", regular.name);
  EXPECT_EQ("Trying to access \"" + dir_.file("file") + "\", but was denied (getLinkTarget)",
            regular.text);
  const auto missing = thrown([&] { FileTools::getLinkTarget(dir_.file("missing")); });
  EXPECT_EQ("NoSuchFile", missing.name);
  EXPECT_EQ("Trying to access \"" + dir_.file("missing") + "\", but no such file (getLinkTarget)",
            missing.text);
}

TEST_F(FileToolsQueryTest, LongLinkContentIsReadWholeNotCutAt1024Bytes) {
  std::string content;
  while (content.size() < 3000) content += "segment-of-a-long-link/";
  ASSERT_EQ(0, ::symlink(content.c_str(), dir_.file("long").c_str()));
  EXPECT_EQ(content, FileTools::getRawLinkTarget(dir_.file("long")));
  // Dropping that trailing slash shows that getLinkTarget removes it when joining the target to
  // the directory.
  content.pop_back();
  EXPECT_EQ(dir_.file(content), FileTools::getLinkTarget(dir_.file("long")));
}

TEST_F(FileToolsQueryTest, CreateLinkReturnsTheLinkAndRefusesATakenName) {
  // createLink returns the link's own path, and the stored target stays relative, as given.
  EXPECT_EQ(dir_.file("new-link"), FileTools::createLink(dir_.file("new-link"), "file", false));
  EXPECT_EQ("file", FileTools::getRawLinkTarget(dir_.file("new-link")));
  const auto taken = thrown([&] { FileTools::createLink(dir_.file("file"), "x", false); });
  EXPECT_EQ("AccessDenied", taken.name);
  EXPECT_EQ("Trying to access \"" + dir_.file("file") + "\", but was denied (createLink/symlink)",
            taken.text);
}

TEST_F(FileToolsQueryTest, SettingOneTimeKeepsTheOther) {
  const std::string path = dir_.file("file");
  // 978307200 Unix seconds expressed as a tool value.
  const unsigned long long newYear2001 = 978307200ULL * 1000 + kUnixEpochMs;
  const unsigned long long accessBefore = FileTools::getLastAccessTime(path);
  FileTools::setLastModifiedTime(path, newYear2001);
  struct stat st;
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(978307200, st.st_mtime);
  EXPECT_EQ(newYear2001, FileTools::getLastModifiedTime(path));
  // Setting one time must not disturb the other.
  EXPECT_EQ(accessBefore, FileTools::getLastAccessTime(path));
  FileTools::setLastAccessTime(path, newYear2001 + 1999);
  // 1999 ms past the second comes back as 1000, so sub-second parts are dropped, not rounded.
  EXPECT_EQ(newYear2001 + 1000, FileTools::getLastAccessTime(path));
  EXPECT_EQ(newYear2001, FileTools::getLastModifiedTime(path));
  EXPECT_GT(FileTools::getCreationTime(path), kUnixEpochMs);
  // A creation time cannot be set here and is refused as AccessDenied.
  EXPECT_EQ("AccessDenied", thrown([&] { FileTools::setCreationTime(path, newYear2001); }).name);
  // The unary plus turns each captureless lambda into a function pointer, which gives the
  // initializer list one element type.
  for (const auto& call : {+[](const std::string& p) { FileTools::getLastModifiedTime(p); },
                           +[](const std::string& p) { FileTools::setLastAccessTime(p, 0); },
                           +[](const std::string& p) { FileTools::setCreationTime(p, 0); }}) {
    EXPECT_EQ("NoSuchFile", thrown([&] { call(dir_.file("missing")); }).name);
  }
}

struct PermissionCase {
  const char* name;
  unsigned int modeBefore;
  int permission;
  int who;
  unsigned int modeAfter;
};

TEST_F(FileToolsQueryTest, RemovingAPermissionClearsItInEachSelectedClassAlone) {
  // who 1 and who 4 each select the owner alone, 2 the group, and 7 all three classes including
  // others; permission 1 clears read, 2 write and 4 execute. For example, 0754 losing read for all
  // classes becomes 0310.
  const PermissionCase cases[] = {
      {"all classes lose write", 0750, 2, 7, 0550},
      {"all classes lose read", 0754, 1, 7, 0310},
      {"owner loses write, others keep theirs", 0754, 2, 1, 0554},
      {"owner by the other bit", 0700, 4, 4, 0600},
      {"group only", 0770, 2, 2, 0750},
      {"nothing to clear", 0500, 2, 7, 0500},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file("file");
    ASSERT_EQ(0, ::chmod(path.c_str(), c.modeBefore));
    FileTools::removePermission(path, c.permission, c.who);
    EXPECT_EQ(c.modeAfter, modeOf(path));
  }
}

TEST_F(FileToolsQueryTest, SettingAPermissionReplacesTheModeAndOpensDirectories) {
  // Setting replaces the mode; on a directory, read also brings execute, so the result is 0500
  // rather than 0400.
  FileTools::setPermission(dir_.file("dir"), 1, 4);
  EXPECT_EQ(0500U, modeOf(dir_.file("dir")));
  FileTools::setPermission(dir_.file("file"), 1, 4);
  EXPECT_EQ(0400U, modeOf(dir_.file("file")));
  FileTools::setPermission(dir_.file("file"), 3, 3);
  // Read and write (3) for owner and group (3) give 0660.
  EXPECT_EQ(0660U, modeOf(dir_.file("file")));
  EXPECT_EQ("NoSuchFile",
            thrown([&] { FileTools::setPermission(dir_.file("missing"), 1, 1); }).name);
}

TEST_F(FileToolsQueryTest, ReadingPermissionsMergesTheSelectedClasses) {
  const std::string path = dir_.file("file");
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  // With mode 0640, who 2 gives the group's read, 1; who 1 or who 7 yields 3, since the owner's
  // read and write are merged in.
  EXPECT_EQ(1, FileTools::getPermissions(path, 2));
  EXPECT_EQ(3, FileTools::getPermissions(path, 7));
  EXPECT_EQ(3, FileTools::getPermissions(path, 1));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0104));
  // Others count only when all three classes are asked for.
  EXPECT_EQ(4, FileTools::getPermissions(path, 5));
  EXPECT_EQ(5, FileTools::getPermissions(path, 7));
  // havePermission needs every bit asked for: execute alone holds for the owner, but read plus
  // execute does not.
  EXPECT_TRUE(FileTools::havePermission(path, 4, 4));
  EXPECT_FALSE(FileTools::havePermission(path, 5, 4));
  const auto missing = thrown([&] { FileTools::havePermission(dir_.file("missing"), 1, 1); });
  EXPECT_EQ("Trying to access \"" + dir_.file("missing") + "\", but no such file (havePermission)",
            missing.text);
}

TEST_F(FileToolsQueryTest, NoEntryHasStatusFlagsHere) {
  const std::string path = dir_.file("file");
  EXPECT_EQ(0, FileTools::getStatus(path));
  // No status value, not even one with all bits set, is reported.
  for (const int status : {0, 1, 2, 0x7FFFFFFF}) EXPECT_FALSE(FileTools::haveStatus(path, status));
  // Setting and clearing a status are accepted without effect or error.
  FileTools::setStatus(path, 1);
  FileTools::unsetStatus(path, 1);
  const auto missing = thrown([&] { FileTools::getStatus(dir_.file("missing")); });
  EXPECT_EQ("NoSuchFile", missing.name);
  EXPECT_EQ("Trying to access \"" + dir_.file("missing") + "\", but no such file (getStatus)",
            missing.text);
}

}  // namespace
