// The settings store where only POSIX systems have the case: one text file of "key:type=value"
// lines, its line rules, its lock file and its temporary file. On Windows the store is the
// registry (win32/SystemInfoTest.cpp); the rules both share are in SystemInfoTest.cpp.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/SystemInfo.h"
#include "common/tests/LockHolder.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::SystemInfo;
using ZorvatTest::pathExists;
using ZorvatTest::writeFile;

// A store file in a fresh folder that ZORVAT_ENV points at.
class SystemInfoUnixTest : public testing::Test {
 protected:
  // Members are built in declaration order, not initializer order. dir_ must come before store_,
  // which names a file in it, and store_ before env_, which points ZORVAT_ENV at that path.
  SystemInfoUnixTest() : store_(dir_.file("zorvat.conf")), env_("ZORVAT_ENV", store_) {}

  // EXPECT rather than ASSERT lets a failed write be reported with the path while the test
  // continues.
  void writeStore(const std::string& bytes) const {
    EXPECT_TRUE(writeFile(store_, bytes)) << store_;
  }
  // At most 64 KiB, so that a store replaced by a device cannot make the test hang.
  std::string readStore() const {
    // Binary mode, so CR bytes and a missing final LF come back exactly as stored.
    std::ifstream in(store_, std::ios::binary);
    std::string bytes(kMaxStoreBytes, '\0');
    in.read(bytes.data(), kMaxStoreBytes);
    // Shrinks the buffer to the bytes actually read; a missing store gives an empty string.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  }
  static constexpr std::streamsize kMaxStoreBytes = 65536;

  ZorvatTest::TempDir dir_;
  std::string store_;
  ZorvatTest::ScopedEnv env_;
};

// One key per line rule. Blanks around the whole line and around the value are trimmed. The key
// runs to the first ':' and keeps a blank before it, so "Key " exists and "Key" does not. The
// value keeps later ':' and '=' bytes. A repeated key gives its first value. A CR before the LF is
// dropped, and the last line needs no LF. A long takes its leading digits ("12abc" gives 12).
TEST_F(SystemInfoUnixTest, ReadsEntriesWithTheStoreLineRules) {
  writeStore(
      "# comment\n"
      "\n"
      "  Padded:string=  a b  \n"
      "Key : string=x\n"
      "Colons:string=a:b=c\n"
      "Twice:string=first\n"
      "Twice:string=second\n"
      "Number:long=12abc\n"
      "Negative:long=-7\n"
      "Crlf:string=v\r\n"
      "Last:string=no line end");
  struct TextCase {
    const char* key;
    int32_t result;
    const char* value;
  };
  const TextCase kTexts[] = {
      {"Padded", 0, "a b"},       {"Key ", 0, "x"},      {"Key", 2, "old"},
      {"Colons", 0, "a:b=c"},     {"Twice", 0, "first"}, {"Crlf", 0, "v"},
      {"Last", 0, "no line end"}, {"Number", 3, "old"},  {"# comment", 2, "old"},
  };
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.key);
    std::string value = "old";
    EXPECT_EQ(c.result, SystemInfo::getSystemInfo(c.key, value));
    EXPECT_EQ(c.value, value);
  }
  struct LongCase {
    const char* key;
    int32_t result;
    long value;
  };
  const LongCase kLongs[] = {
      {"Number", 0, 12}, {"Negative", 0, -7}, {"Padded", 3, 99}, {"Missing", 2, 99}};
  for (const auto& c : kLongs) {
    SCOPED_TRACE(c.key);
    long value = 99;
    EXPECT_EQ(c.result, SystemInfo::getSystemInfo(c.key, value));
    EXPECT_EQ(c.value, value);
  }
  // Reads must leave the shared ValueMap empty again after each call.
  EXPECT_TRUE(Zorvat::ValueMap.empty());
}

// A store saved by a Windows editor: the byte-order mark made the first comment a bad line,
// and with it the whole store unreadable.
TEST_F(SystemInfoUnixTest, ByteOrderMarkBeforeTheFirstLineIsPassedOver) {
  // The mark comes right before a comment line, the case that used to make the store unreadable.
  writeStore("\xEF\xBB\xBF# settings\nKey:string=x\n");
  std::string value;
  EXPECT_EQ(0, SystemInfo::getSystemInfo("Key", value));
  EXPECT_EQ("x", value);
}

// Each case is one bad line between two good ones: a blank before '=', an unknown type, no ':' at
// all, no '=', '=' before ':', and a lone ':'. Any single one makes reads of the good keys and any
// set fail as unreadable, and the file's bytes must stay unchanged.
TEST_F(SystemInfoUnixTest, BadLineMakesWholeStoreUnreadableAndUnchangeable) {
  const char* kBadLines[] = {"Key:string =x", "Key:int=1",    "no colon at all",
                             "Key:string",    "Key=string:x", ":"};
  for (const char* bad : kBadLines) {
    SCOPED_TRACE(bad);
    const std::string bytes = std::string("Good:string=g\n") + bad + "\nLater:long=1\n";
    writeStore(bytes);
    std::string text;
    long number = 0;
    EXPECT_EQ(SystemInfo::kUnreadable, SystemInfo::getSystemInfo("Good", text));
    EXPECT_EQ(SystemInfo::kUnreadable, SystemInfo::getSystemInfo("Later", number));
    EXPECT_EQ(SystemInfo::kUnreadable, SystemInfo::setSystemInfo("New", "n"));
    EXPECT_EQ(bytes, readStore());
    EXPECT_TRUE(Zorvat::ValueMap.empty());
  }
}

// A set rewrites the whole file sorted by key. It drops comments and blank lines, keeps only the
// first of repeated keys ("alpha:long=1"), and writes values trimmed.
TEST_F(SystemInfoUnixTest, SetRewritesSortedStoreWithoutCommentsOrRepeats) {
  writeStore(
      "# comment\n"
      "zeta:string=z\n"
      "\n"
      "alpha:long=1\n"
      "alpha:long=2\n"
      "mid:string=  m  \n");
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("beta", "b b"));
  EXPECT_EQ(
      "alpha:long=1\n"
      "beta:string=b b\n"
      "mid:string=m\n"
      "zeta:string=z\n",
      readStore());
  // After a save the temporary file is gone, while the lock file beside the store remains.
  EXPECT_FALSE(pathExists(store_ + ".temp"));
  EXPECT_TRUE(pathExists(store_ + ".lock"));
  EXPECT_TRUE(Zorvat::ValueMap.empty());
}

// A set on a missing store fails like a read. It creates neither the store nor a temporary file.
TEST_F(SystemInfoUnixTest, SetOnMissingStoreFailsAndCreatesNoStore) {
  std::string value;
  EXPECT_EQ(SystemInfo::kUnreadable, SystemInfo::getSystemInfo("Key", value));
  EXPECT_EQ(SystemInfo::kUnreadable, SystemInfo::setSystemInfo("Key", "v"));
  EXPECT_FALSE(pathExists(store_));
  EXPECT_FALSE(pathExists(store_ + ".temp"));
}

// LockHolder takes the lock file's lock here, so the set must fail at once rather than wait. Reads
// still succeed because they take no lock. After the lock is released, the same set goes through.
TEST_F(SystemInfoUnixTest, SetIsRefusedAtOnceWhileAnotherProcessHoldsTheLock) {
  const std::string bytes = "Key:string=old\n";
  writeStore(bytes);
  ZorvatTest::LockHolder other(store_ + ".lock");
  ASSERT_TRUE(other.took());
  EXPECT_EQ(SystemInfo::kLocked, SystemInfo::setSystemInfo("Key", "new"));
  EXPECT_EQ(bytes, readStore());
  std::string value;
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Key", value)) << "readers take no lock";
  ASSERT_TRUE(other.relax());
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("Key", "new"));
}

// A key with ':', '=', CR or LF, or a value with CR or LF, would read back as a different entry or
// break the line rules. Each is refused, and the file stays byte for byte the same.
TEST_F(SystemInfoUnixTest, EntryThatWouldNotReadBackIsRefused) {
  const std::string bytes = "Key:string=v\n";
  writeStore(bytes);
  struct Case {
    const char* name;
    std::string key;
    std::string value;
  };
  const Case kCases[] = {
      {"colon in key", "a:b", "v"},
      {"equals in key", "a=b", "v"},
      {"LF in key", "a\nb", "v"},
      {"CR in key", "a\rb", "v"},
      {"LF in value", "k", "x\ny:string=z"},
      {"CR in value", "k", "x\r"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemInfo::kBadEntry, SystemInfo::setSystemInfo(c.key, c.value));
    EXPECT_EQ(bytes, readStore());
  }
  // The composed key "a:" plus "b" carries a ':' too, so it is refused just like a whole key.
  EXPECT_EQ(SystemInfo::kBadEntry, SystemInfo::setSystemInfo("a:", "b", "v", false));
  std::string value;
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Key", value));
}

// A directory under the temporary name makes the save fail before writing. The store must keep its
// old bytes and ValueMap must end empty.
TEST_F(SystemInfoUnixTest, FailedSaveIsReportedAndLeavesStoreAsItWas) {
  const std::string bytes = "Key:string=old\n";
  writeStore(bytes);
  // A folder in the way of the temporary file: it cannot even be opened.
  ASSERT_EQ(0, ::mkdir((store_ + ".temp").c_str(), 0755));
  EXPECT_EQ(SystemInfo::kNotSaved, SystemInfo::setSystemInfo("Key", "new"));
  EXPECT_EQ(bytes, readStore());
  EXPECT_TRUE(Zorvat::ValueMap.empty());
}

// The temporary name is a symlink to /dev/full, so opening succeeds but every write fails for lack
// of space. The failure must be reported, the store left unchanged, and the link removed
// afterwards.
TEST_F(SystemInfoUnixTest, FailedWriteRemovesTheTemporaryFile) {
  if (!pathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string bytes = "Key:string=old\n";
  writeStore(bytes);
  // Every write through the temporary name fails for want of space.
  ASSERT_EQ(0, ::symlink("/dev/full", (store_ + ".temp").c_str()));
  EXPECT_EQ(SystemInfo::kNotSaved, SystemInfo::setSystemInfo("Key", "new"));
  EXPECT_EQ(bytes, readStore());
  EXPECT_FALSE(pathExists(store_ + ".temp"));
}

// The four-argument set writes key and name joined with nothing between them ("DirName",
// "LevelMax"). Both new entries sort into place around the existing "Key".
TEST_F(SystemInfoUnixTest, ComposedKeyJoinsKeyAndName) {
  writeStore("Key:string=v\n");
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("Dir", "Name", "x", true));
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::setSystemInfo("Level", "Max", 3L, false));
  EXPECT_EQ("DirName:string=x\nKey:string=v\nLevelMax:long=3\n", readStore());
  long level = 0;
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Level", "Max", level, false));
  EXPECT_EQ(3, level);
}

// The store path is kept in ConfigFile after the first use. Once ZORVAT_ENV is unset, reads still
// use the remembered path instead of failing.
TEST_F(SystemInfoUnixTest, StorePathKeepsLastValueOfVariable) {
  writeStore("Key:string=v\n");
  std::string value;
  ASSERT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Key", value));
  EXPECT_EQ(store_, Zorvat::ConfigFile);
  ZorvatTest::ScopedEnv unset("ZORVAT_ENV", std::nullopt);
  EXPECT_EQ(SystemInfo::kDone, SystemInfo::getSystemInfo("Key", value));
  EXPECT_EQ(store_, Zorvat::ConfigFile);
}

}  // namespace
