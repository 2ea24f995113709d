// The decoder of reparse data, on synthetic buffers laid out as the file system hands them out.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corelib/file/ReparseData.h"

namespace {

using ZorvatCorelib::ReparseData;

void put16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void putUtf16(std::vector<unsigned char>& out, const std::string& text) {
  for (const char c : text) put16(out, static_cast<unsigned char>(c));
}

// A reparse buffer with the substitute name first and the print name after it, as the system
// lays them out; the lengths of the header can be overridden to describe a broken buffer.
struct Layout {
  std::uint32_t tag;
  std::string substitute;
  std::string print;
  int dataLengthDelta = 0;
  std::uint32_t printLengthOverride = 0xFFFFFFFF;
  std::uint32_t printOffsetOverride = 0xFFFFFFFF;
};

std::vector<unsigned char> build(const Layout& layout) {
  const bool symlink = layout.tag == ReparseData::kSymlinkTag;
  const std::uint32_t substituteBytes = static_cast<std::uint32_t>(layout.substitute.size() * 2);
  const std::uint32_t printBytes = static_cast<std::uint32_t>(layout.print.size() * 2);
  const std::uint32_t dataLength = 8 + (symlink ? 4 : 0) + substituteBytes + printBytes;
  std::vector<unsigned char> out;
  put32(out, layout.tag);
  put16(out, static_cast<std::uint32_t>(static_cast<int>(dataLength) + layout.dataLengthDelta));
  put16(out, 0);
  put16(out, 0);
  put16(out, substituteBytes);
  put16(out,
        layout.printOffsetOverride != 0xFFFFFFFF ? layout.printOffsetOverride : substituteBytes);
  put16(out, layout.printLengthOverride != 0xFFFFFFFF ? layout.printLengthOverride : printBytes);
  if (symlink) put32(out, 1);  // relative
  putUtf16(out, layout.substitute);
  putUtf16(out, layout.print);
  return out;
}

std::string decode(const std::vector<unsigned char>& bytes) {
  return ReparseData::decodeTarget(bytes.data(), bytes.size());
}

TEST(ReparseData, LinksAndJunctionsGiveThePlaceTheyName) {
  const std::uint32_t link = ReparseData::kSymlinkTag;
  const std::uint32_t junction = ReparseData::kMountPointTag;
  struct Case {
    const char* name;
    Layout layout;
    const char* target;
  } const cases[] = {
      {"relative link", {link, "..\\target", "..\\target"}, "..\\target"},
      {"absolute link", {link, "\\??\\C:\\data\\x", "C:\\data\\x"}, "C:\\data\\x"},
      {"junction with print name", {junction, "\\??\\D:\\tree", "D:\\tree"}, "D:\\tree"},
      {"junction without print name", {junction, "\\??\\D:\\tree", ""}, "D:\\tree"},
      {"junction to a volume without a letter",
       {junction, "\\??\\Volume{0a1b2c3d-0000-0000-0000-100000000000}\\", ""},
       ""},
      {"link with an empty print name", {link, "\\??\\C:\\x", ""}, ""},
      {"another tag", {0x80000017, "\\??\\C:\\x", "C:\\x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.target, decode(build(c.layout)));
  }
}

// The name lengths come from the file system's answer and are never trusted: a print name said
// to be longer than the buffer, or lying past the bytes returned, gives nothing rather than
// memory beyond the buffer.
TEST(ReparseData, NamesOutsideTheReturnedBytesAreNotRead) {
  const Layout tooLong{ReparseData::kSymlinkTag, "a", "b", 0, 60000};
  EXPECT_EQ("", decode(build(tooLong)));
  const Layout farOffset{ReparseData::kMountPointTag, "a", "b", 0, 0xFFFFFFFF, 65000};
  EXPECT_EQ("", decode(build(farOffset)));

  // The data length says more than was returned: only the returned bytes count.
  std::vector<unsigned char> cut = build({ReparseData::kSymlinkTag, "x\\y", "x\\y"});
  cut.resize(cut.size() - 2);
  EXPECT_EQ("", decode(cut));

  // The data length says less than the names need.
  EXPECT_EQ("", decode(build({ReparseData::kSymlinkTag, "x", "x", -2})));

  // Too short for a header, and no buffer at all.
  const std::vector<unsigned char> header = build({ReparseData::kSymlinkTag, "", ""});
  for (std::size_t length = 0; length < 16; ++length) {
    EXPECT_EQ("", ReparseData::decodeTarget(header.data(), length)) << length;
  }
  EXPECT_EQ("", ReparseData::decodeTarget(nullptr, 100));
}

TEST(ReparseData, AnOddNameLengthDropsTheHalfCharacter) {
  EXPECT_EQ("ab", decode(build({ReparseData::kSymlinkTag, "ab", "abc", 0, 5})));
}

}  // namespace
