/*
 * Exercises FileRegistry, a key-value store in which each key is a directory below a root and each
 * value is a file named after its type inside that directory. The tests check several things: the
 * mapping between type codes and names, the exact bytes on disk including escaping, lenient
 * reading of hand-written files, reads that keep the variable on failure, wrapping arithmetic in
 * modify, sub-key listing, removal, refused keys and each result code. Each TEST_F gets a fresh
 * root through FileRegistryTest. Within one test the cases share that root and run in order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "corelib/tests/FakeCoreClock.h"
#include "filelib/PathTools.h"
#include "services/FileRegistry.h"
#include "services/tests/RegistryTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileRegistry;
using ZorvatCorelibTest::FakeCoreClock;
using ZorvatCorelibTest::FileRegistryTest;
using ZorvatCorelibTest::lockFileOf;
using ZorvatTest::readFile;
using ZorvatTest::writeFile;

// Codes 0..6 map to the lower-case names and back. The name lookup also accepts "INT64" as 3, and
// any unknown or empty name gives 7. A code outside 0..6 gives "[undef]".
TEST(FileRegistryTypes, TypeNamesAndCodes) {
  const char* const kNames[] = {"string", "int32", "uint32", "int64", "uint64", "double", "list"};
  for (int type = 0; type < 7; ++type) {
    EXPECT_EQ(kNames[type], FileRegistry::mapType(type));
    EXPECT_EQ(type, FileRegistry::mapType(std::string(kNames[type])));
  }
  EXPECT_EQ("[undef]", FileRegistry::mapType(7));
  EXPECT_EQ("[undef]", FileRegistry::mapType(-1));
  EXPECT_EQ(3, FileRegistry::mapType(std::string("INT64")));
  EXPECT_EQ(7, FileRegistry::mapType(std::string("float")));
  EXPECT_EQ(7, FileRegistry::mapType(std::string("")));
}

// What a write puts on the disk, byte for byte, and that it reads back.
struct LayoutCase {
  const char* name;
  // Performs the write and returns the registry's result code, 0 on success.
  std::function<int()> write;
  const char* file;  // relative to the root
  // Expected file content: the escaped value followed by a single line feed.
  std::string bytes;
};

// Checks the file each write leaves in root/key/typename. For example, "a\nb\\c" is stored as
// backslash-n for the line feed and a doubled backslash, then a closing line feed. Each list
// element is ended by ';', and a ';' inside an element becomes "\:". So {"x;y", ""} gives
// "x\:y;;", an empty list is only the line feed, and one empty element is ";". Repeated separators
// and dots in a key collapse, so "x\.\y//z" lands in x/y/z.
TEST_F(FileRegistryTest, ValuesAreStoredInTheBindingFileLayout) {
  const LayoutCase kCases[] = {
      {"string escapes", [] { return FileRegistry::set("a/b", "a\nb\\c"); }, "a/b/string",
       "a\\nb\\\\c\n"},
      {"every string code",
       [] { return FileRegistry::set("codes", std::string("\t\v\b\r\f\a\"'\0;", 10)); },
       "codes/string", "\\t\\v\\b\\r\\f\\a\\\"\\'\\0;\n"},
      {"list separator",
       [] {
         return FileRegistry::set("l", std::list<std::string>{"x;y", ""});
       },
       "l/list", "x\\:y;;\n"},
      {"empty list", [] { return FileRegistry::set("e", std::list<std::string>{}); }, "e/list",
       "\n"},
      {"one empty element", [] { return FileRegistry::set("o", std::list<std::string>{""}); },
       "o/list", ";\n"},
      {"raw int32", [] { return FileRegistry::setRaw("n", 1, "-12", true); }, "n/int32", "-12\n"},
      {"double by modify", [] { return FileRegistry::modify("d", 2.5); }, "d/double", "2.5\n"},
      {"whole double", [] { return FileRegistry::modify("w", 2.0); }, "w/double", "2\n"},
      {"uint64 by modify", [] { return FileRegistry::modify("u", 18446744073709551615ULL); },
       "u/uint64", "18446744073709551615\n"},
      {"key with backslash and dots", [] { return FileRegistry::set("x\\.\\y//z", "v"); },
       "x/y/z/string", "v\n"},
  };
  // ASSERT ends the test at the first failed write, since the reads below depend on these files.
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, c.write());
    EXPECT_EQ(c.bytes, readFile(registry_.path(c.file)));
  }

  // These reads decode the files written above, so they must follow the loop.
  std::string text;
  EXPECT_EQ(0, FileRegistry::get("a/b", text));
  EXPECT_EQ("a\nb\\c", text);
  // Preset contents show that get replaces the list rather than appending to it.
  std::list<std::string> list{"stale"};
  EXPECT_EQ(0, FileRegistry::get("l", list));
  EXPECT_EQ((std::list<std::string>{"x;y", ""}), list);
  EXPECT_EQ(0, FileRegistry::get("e", list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(0, FileRegistry::get("o", list));
  EXPECT_EQ(std::list<std::string>{""}, list);
  int number = 0;
  // The last argument true takes the key's lock while reading.
  EXPECT_EQ(0, FileRegistry::get("n", number, true));
  EXPECT_EQ(-12, number);
}

// Each text must read back byte for byte, including an embedded NUL, a trailing backslash, a
// literal backslash-n, the escape sequences themselves, raw line feeds, bytes above 0x7f and edge
// blanks. After that, the whole array must also round-trip as a single list.
TEST_F(FileRegistryTest, AwkwardTextsRoundTripExactly) {
  const std::string kTexts[] = {
      "",
      "plain",
      std::string("nul\0inside", 10),
      "ends with backslash\\",
      "literal \\n is not a line feed",
      "\\:;;:\\",
      "\n\n",
      "\xc3\xa9\xff\x80 bytes above 0x7f",
      " blanks kept ",
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    ASSERT_EQ(0, FileRegistry::set("t", text));
    // Preset to "old" so that a read which leaves the variable alone shows up as a mismatch.
    std::string back = "old";
    ASSERT_EQ(0, FileRegistry::get("t", back));
    EXPECT_EQ(text, back);
    const std::string file = readFile(registry_.path("t/string"));
    // The first line feed is the last byte, so escaping left no raw line feed inside the value.
    EXPECT_EQ(file.size() - 1, file.find('\n'));  // one line feed, at the end
  }
  const std::list<std::string> list(std::begin(kTexts), std::end(kTexts));
  ASSERT_EQ(0, FileRegistry::set("t", list));
  std::list<std::string> back;
  ASSERT_EQ(0, FileRegistry::get("t", back));
  EXPECT_EQ(list, back);
  const std::string file = readFile(registry_.path("t/list"));
  EXPECT_EQ(file.size() - 1, file.find('\n'));
}

// Files written by hand are accepted even when they break the written layout. A missing final line
// feed is fine. Only one trailing line feed is dropped ("two\n\n" reads "two\n"). A lone backslash
// at the end is dropped, and an unknown pair such as "\q" keeps both bytes. Numbers are taken from
// their leading digits: "12abc" gives 12, while text or an empty file gives 0, still with code 0.
TEST_F(FileRegistryTest, HandWrittenValueFilesAreReadLeniently) {
  // Creates the key directory h, so writeFile has a folder to put the value files in.
  ASSERT_EQ(0, FileRegistry::set("h", "x"));
  struct FileCase {
    const char* file;
    const char* bytes;
    const char* text;
  } const kCases[] = {
      {"string", "no line feed", "no line feed"},
      {"string", "two\n\n", "two\n"},
      {"string", "esc\\", "esc"},
      {"string", "keep \\q pair", "keep \\q pair"},
  };
  for (const FileCase& c : kCases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_TRUE(writeFile(registry_.path(std::string("h/") + c.file), c.bytes));
    std::string text;
    EXPECT_EQ(0, FileRegistry::get("h", text));
    EXPECT_EQ(c.text, text);
  }

  struct NumberCase {
    const char* bytes;
    long long value;
  } const kNumbers[] = {{"12abc\n", 12}, {"abc\n", 0}, {"-7", -7}, {"", 0}};
  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(c.bytes);
    ASSERT_TRUE(writeFile(registry_.path("h/int64"), c.bytes));
    // Starting from 99 shows that the variable is overwritten even when nothing parses.
    long long value = 99;
    EXPECT_EQ(0, FileRegistry::get("h", value, true));
    EXPECT_EQ(c.value, value);
  }
}

// Every typed read of a missing key returns 5 and a key without that type returns 6. In both cases
// the variable is left unchanged, and reading the missing key leaves no lock file.
TEST_F(FileRegistryTest, TypedReadsLeaveTheVariableAloneOnFailure) {
  int i = 1;
  unsigned int u = 2;
  long long l = 3;
  unsigned long long ul = 4;
  double d = 5;
  std::string s = "six";
  std::list<std::string> list{"seven"};
  EXPECT_EQ(5, FileRegistry::get("never", i, true));
  EXPECT_EQ(5, FileRegistry::get("never", u, false));
  EXPECT_EQ(5, FileRegistry::get("never", l, true));
  EXPECT_EQ(5, FileRegistry::get("never", ul, true));
  EXPECT_EQ(5, FileRegistry::get("never", d, true));
  EXPECT_EQ(5, FileRegistry::get("never", s));
  EXPECT_EQ(5, FileRegistry::get("never", list));
  ASSERT_EQ(0, FileRegistry::set("only-string", "x"));
  EXPECT_EQ(6, FileRegistry::get("only-string", l, true));
  EXPECT_EQ(6, FileRegistry::get("only-string", list));
  EXPECT_EQ(1, i);
  EXPECT_EQ(2u, u);
  EXPECT_EQ(3, l);
  EXPECT_EQ(4u, ul);
  EXPECT_EQ(5.0, d);
  EXPECT_EQ("six", s);
  EXPECT_EQ(std::list<std::string>{"seven"}, list);
  // Reading a missing key leaves no lock file behind.
  EXPECT_FALSE(ZorvatTest::pathExists(lockFileOf(registry_.path("never"))));
}

// modify adds to the stored value, or to 0 when there is none: 5 then -7 gives -2. It wraps at the
// type's limits, so int32 2147483647 + 1 gives -2147483648 and uint32 4294967295 + 1 gives 0.
// Unparseable text counts as 0, so "not a number" + 4 gives 4.
TEST_F(FileRegistryTest, ModifyStartsFromZeroAndWrapsAround) {
  EXPECT_EQ(0, FileRegistry::modify("c", 5));
  EXPECT_EQ("5\n", readFile(registry_.path("c/int32")));
  EXPECT_EQ(0, FileRegistry::modify("c", -7));
  EXPECT_EQ("-2\n", readFile(registry_.path("c/int32")));

  ASSERT_EQ(0, FileRegistry::setRaw("c", 1, "2147483647", true));
  EXPECT_EQ(0, FileRegistry::modify("c", 1));
  EXPECT_EQ("-2147483648\n", readFile(registry_.path("c/int32")));
  ASSERT_EQ(0, FileRegistry::setRaw("c", 2, "4294967295", true));
  EXPECT_EQ(0, FileRegistry::modify("c", 1u));
  EXPECT_EQ("0\n", readFile(registry_.path("c/uint32")));
  ASSERT_EQ(0, FileRegistry::setRaw("c", 3, "not a number", true));
  EXPECT_EQ(0, FileRegistry::modify("c", 4LL));
  EXPECT_EQ("4\n", readFile(registry_.path("c/int64")));

  // A key that exists without the type is refused and nothing is written.
  ASSERT_EQ(0, FileRegistry::set("s", "text"));
  // The delta's C++ type picks the file, so 5 targets int32. "s" holds only a string value, which
  // gives 6 and writes nothing.
  EXPECT_EQ(6, FileRegistry::modify("s", 5));
  EXPECT_FALSE(ZorvatTest::pathExists(registry_.path("s/int32")));
}

// getSubKeys reports only the directories directly below the key. The value file of p is not
// listed and neither is the nested "deep". A leaf key yields an empty set that replaces the old
// contents. A missing key returns 4 and leaves the set unchanged.
TEST_F(FileRegistryTest, SubKeysAreTheKeyDirectories) {
  ASSERT_EQ(0, FileRegistry::set("p/one", "1"));
  ASSERT_EQ(0, FileRegistry::set("p/two/deep", "2"));
  ASSERT_EQ(0, FileRegistry::set("p", "value beside the sub-keys"));
  std::set<std::string> names{"stale"};
  EXPECT_EQ(0, FileRegistry::getSubKeys("p", names));
  EXPECT_EQ((std::set<std::string>{"one", "two"}), names);
  EXPECT_EQ(0, FileRegistry::getSubKeys("p/one", names));
  EXPECT_TRUE(names.empty());
  names = {"kept"};
  EXPECT_EQ(4, FileRegistry::getSubKeys("missing", names));
  EXPECT_EQ(std::set<std::string>{"kept"}, names);
}

// removeKey deletes the whole key tree, values and nested keys alike, and leaves sibling keys
// untouched. Reading inside the removed tree gives 5, and a second removal gives 4.
TEST_F(FileRegistryTest, RemoveKeyTakesValuesAndSubKeys) {
  ASSERT_EQ(0, FileRegistry::set("r/a/b", "1"));
  ASSERT_EQ(0, FileRegistry::setRaw("r/a", 1, "1", true));
  ASSERT_EQ(0, FileRegistry::set("r/c", std::list<std::string>{"x"}));
  ASSERT_EQ(0, FileRegistry::set("keep", "me"));
  EXPECT_EQ(0, FileRegistry::removeKey("r"));
  EXPECT_FALSE(ZorvatTest::pathExists(registry_.path("r")));
  std::string text;
  EXPECT_EQ(5, FileRegistry::get("r/a/b", text));
  EXPECT_EQ(0, FileRegistry::get("keep", text));
  EXPECT_EQ(4, FileRegistry::removeKey("r"));
}

// Every entry point returns 2 for these keys. They are empty, normalise to the root or above it,
// or contain a component named like a type, which would clash with a value file; "a/string" would
// be the parent's own value file.
TEST_F(FileRegistryTest, EmptyOrTypeNamedKeysAreRefused) {
  ASSERT_EQ(0, FileRegistry::set("a", "parent value"));
  const char* const kKeys[] = {"",          "a/string", "a/list/b", "int32", "x/./double",
                               "../escape", "..",       ".",        "./",    "../a/b"};
  for (const char* key : kKeys) {
    SCOPED_TRACE(key);
    std::string text;
    std::list<std::string> list;
    long long number = 0;
    std::set<std::string> names;
    EXPECT_EQ(2, FileRegistry::setRaw(key, 0, "v", true));
    EXPECT_EQ(2, FileRegistry::getRaw(key, 0, text, true));
    EXPECT_EQ(2, FileRegistry::set(key, "v"));
    EXPECT_EQ(2, FileRegistry::set(key, list));
    EXPECT_EQ(2, FileRegistry::get(key, text));
    EXPECT_EQ(2, FileRegistry::get(key, list));
    EXPECT_EQ(2, FileRegistry::get(key, number, true));
    EXPECT_EQ(2, FileRegistry::modify(key, 1LL));
    EXPECT_EQ(2, FileRegistry::getSubKeys(key, names));
    EXPECT_EQ(2, FileRegistry::removeKey(key));
  }
  // The parent's value is still a file, not a key directory.
  std::string text;
  EXPECT_EQ(0, FileRegistry::get("a", text));
  EXPECT_EQ("parent value", text);
  // A type name in other case is another name where the file system tells case apart, but
  // on Windows it names the parent's value file, and a key there would stop the parent's
  // value from being written.
#ifdef _WIN32
  constexpr int kOtherCase = 2;
#else
  // Where the file system tells case apart, "String" and "INT64" are ordinary key names.
  constexpr int kOtherCase = 0;
#endif
  EXPECT_EQ(kOtherCase, FileRegistry::set("a/String", "fine"));
  EXPECT_EQ(kOtherCase, FileRegistry::set("fresh/INT64", "fine"));
  // On such systems the int64 value file of "fresh" sits beside the "INT64" key directory, and
  // both work.
  EXPECT_EQ(0, FileRegistry::setRaw("fresh", FileRegistry::TypeInt64, "1", true));
  long long number = 0;
  EXPECT_EQ(0, FileRegistry::get("fresh", number, true));
  EXPECT_EQ(1, number);
}

// Unlike the refused keys above, these keys climb above the root through ".." after an earlier
// component. They throw PathTools::Contract_InvalidPath rather than returning a code, and the
// throw comes before the root directory is even created.
TEST_F(FileRegistryTest, KeyThatCannotBeNormalisedThrows) {
  EXPECT_THROW(FileRegistry::set("a/../..", "v"), ZorvatFilelib::PathTools::Contract_InvalidPath);
  std::string text;
  EXPECT_THROW(FileRegistry::get("x/../../y", text),
               ZorvatFilelib::PathTools::Contract_InvalidPath);
  EXPECT_FALSE(ZorvatTest::pathExists(registry_.root()));
}

TEST_F(FileRegistryTest, EveryOtherResultCodeIsReachable) {
  std::string text;
  // 1: type outside 0..6.
  EXPECT_EQ(1, FileRegistry::setRaw("k", 7, "v", true));
  EXPECT_EQ(1, FileRegistry::setRaw("k", -1, "v", true));
  EXPECT_EQ(1, FileRegistry::getRaw("k", 7, text, true));
  // 2: a component of the key path is a regular file.
  ASSERT_EQ(0, FileRegistry::set("k", "v"));
  // A regular file placed inside the key directory, which the next write must treat as a path
  // component.
  ASSERT_TRUE(writeFile(registry_.path("k/blocker"), "file"));
  EXPECT_EQ(2, FileRegistry::setRaw("k/blocker/sub", 0, "v", true));
  // 4: the value file cannot be written (a folder stands in its place).
  ASSERT_TRUE(std::filesystem::create_directory(registry_.path("k/int64")));
  // The int64 value file cannot be written because a directory occupies its path.
  EXPECT_EQ(4, FileRegistry::setRaw("k", 3, "1", true));
  // 5 and 6 on reads.
  EXPECT_EQ(5, FileRegistry::getRaw("nothing", 0, text, true));
  EXPECT_EQ(6, FileRegistry::getRaw("k", 4, text, true));
  // The directory k/int64 is rejected as a value file even when no lock is taken.
  EXPECT_EQ(6, FileRegistry::getRaw("k", 3, text, false));  // a folder is no value file
}

// A root whose folders no one can make.
#ifdef _WIN32
constexpr char kUnmakeableRoot[] = "C:/zorvat<no>such/freg";
#else
// Creating directories below /proc fails on Linux.
constexpr char kUnmakeableRoot[] = "/proc/zorvat-no-such-place/freg";
#endif

// A failed directory creation is retried with pauses, giving three sleeps that advance the fake
// clock by 30 in total. The lock file of this root lies outside the fixture's own root, so the
// cleanup in RegistryRoot would miss it and the test removes it by hand.
TEST_F(FileRegistryTest, DirectoryCreationIsTriedThreeTimes) {
  FakeCoreClock clock(ZorvatCorelibTest::gmtValue(2024, 1, 1));
  FileRegistry::setRootDir(kUnmakeableRoot);
  EXPECT_EQ(4, FileRegistry::setRaw("k", 0, "v", true));
  std::remove(lockFileOf(std::string(kUnmakeableRoot) + "/k").c_str());
  EXPECT_EQ(3, clock.sleeps());
  EXPECT_EQ(ZorvatCorelibTest::gmtValue(2024, 1, 1) + 30,
            ZorvatCorelib::DateTime::getCurrentTime());
}

}  // namespace
