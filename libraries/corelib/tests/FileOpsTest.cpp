/*
 * Tests the FileOps stream helpers against real files in a temporary folder that each test gets.
 * It covers opening, which gives null for an empty or missing path and otherwise a handle that a
 * started program would not inherit. It covers byte and UTF-16LE reads that drop carriage returns
 * while the static IgnoreCR switch is set, and writes of the low sixteen bits, low byte first. It
 * also checks a read after a write on one read-write stream, and the false or EOF answers for a
 * null stream. The fixture owns at most one open stream in stream_, closes it in TearDown, and
 * puts IgnoreCR back to true, because every test shares that switch.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "corelib/file/FileOps.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::FileOps;

// Whether a program this process starts would inherit the stream's file.
bool inherited(FILE* stream) {
#ifdef _WIN32
  DWORD flags = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  // A zero result means the query failed; that counts as inherited, so a failure to ask makes the
  // test fail instead of pass.
  return GetHandleInformation(handle, &flags) == 0 || (flags & HANDLE_FLAG_INHERIT) != 0;
#else
  // A descriptor without FD_CLOEXEC stays open across exec, so a clear bit means a started program
  // would inherit it.
  return (fcntl(fileno(stream), F_GETFD) & FD_CLOEXEC) == 0;
#endif
}

// Each test gets a temporary folder and the carriage-return switch in its start state.
class FileOpsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // This covers tests that stop on a failed assertion before closing; tests that close the
    // stream themselves set stream_ to null so it is not closed twice.
    if (stream_ != nullptr) FileOps::closeF(stream_);
    // IgnoreCR is static, so without this reset a test that clears it would change every later
    // test in the process.
    FileOps::IgnoreCR = true;
  }

  // Writes bytes to a file of the folder and opens it for reading.
  FILE* openWith(const std::string& bytes) {
    const std::string path = dir_.file("in.bin");
    // Binary mode keeps "\r\n" as two bytes on Windows too, so the reads see exactly the bytes
    // given.
    std::ofstream(path, std::ios::binary) << bytes;
    stream_ = FileOps::openFIn(path);
    // gtest's ASSERT cannot be used in a function that returns a value, so a failed open is only
    // flagged here and then shows as false reads.
    EXPECT_NE(nullptr, stream_);
    return stream_;
  }

  std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ZorvatTest::TempDir dir_;
  FILE* stream_ = nullptr;
};

TEST_F(FileOpsTest, OpenGivesNullForEmptyOrMissingPathAndKeepsFilesFromChildren) {
  EXPECT_EQ(nullptr, FileOps::openFIn(std::string()));
  EXPECT_EQ(nullptr, FileOps::openFIn(std::wstring()));
  EXPECT_EQ(nullptr, FileOps::openFIn(dir_.file("missing")));
  EXPECT_EQ(nullptr, FileOps::openFIO(dir_.file("missing"), false, false));

  stream_ = FileOps::openFOut(dir_.file("out.bin"));
  ASSERT_NE(nullptr, stream_);
  EXPECT_FALSE(inherited(stream_));

  const std::string wide = dir_.file("wide.bin");
  // Widens the narrow path one character at a time to reach the wide overload.
  FILE* wideStream = FileOps::openFAppend(std::wstring(wide.begin(), wide.end()));
  ASSERT_NE(nullptr, wideStream);
  EXPECT_FALSE(inherited(wideStream));
  EXPECT_EQ(0, FileOps::closeF(wideStream));
}

TEST_F(FileOpsTest, ReadUntilDropsCarriageReturnsOnlyWhileSwitchIsSet) {
  FILE* in = openWith("a\r\nb");
  std::string out;
  // Trace of "a\r\nb": the first call keeps 'a', drops '\r' and stops at '\n'; the second keeps
  // 'b', meets the end and still answers true because it got bytes.
  EXPECT_TRUE(FileOps::readFUntil(in, out, '\n'));
  EXPECT_EQ("a", out);
  EXPECT_TRUE(FileOps::readFUntil(in, out, '\n'));
  EXPECT_EQ("b", out);
  // With nothing left the call answers false and leaves out empty instead of keeping "b".
  EXPECT_FALSE(FileOps::readFUntil(in, out, '\n'));
  EXPECT_EQ("", out);

  FileOps::IgnoreCR = false;
  // Rereads from the start with the switch cleared, so the '\r' stays in the result.
  std::rewind(in);
  EXPECT_TRUE(FileOps::readFUntil(in, out, '\n'));
  EXPECT_EQ("a\r", out);
}

TEST_F(FileOpsTest, CarriageReturnDelimiterIsNeverMetWhileDropped) {
  FILE* in = openWith("a\rb");
  std::string out;
  // The '\r' is dropped before it is compared with the delimiter, so the read runs to the end of
  // the file and answers true with "ab".
  EXPECT_TRUE(FileOps::readFUntil(in, out, '\r'));
  EXPECT_EQ("ab", out);
}

TEST_F(FileOpsTest, ReadStrCountsOnlyKeptBytes) {
  FILE* in = openWith("a\rbcd");
  std::string out = "old";
  // The count covers kept bytes only: 'a', then '\r' dropped, then 'b' and 'c' make three. The old
  // "old" is replaced, not appended to.
  EXPECT_TRUE(FileOps::readFStr(in, out, 3));
  EXPECT_EQ("abc", out);
  EXPECT_TRUE(FileOps::readFStr(in, out, 0));
  EXPECT_EQ("", out);
  // Only 'd' remains; a short read still answers true.
  EXPECT_TRUE(FileOps::readFStr(in, out, 10));
  EXPECT_EQ("d", out);
  EXPECT_FALSE(FileOps::readFStr(in, out, 10));
  char byte = 'x';
  EXPECT_FALSE(FileOps::readFC(in, byte));
}

TEST_F(FileOpsTest, ReadWideCharDropsCarriageReturnUnitsAndRestoresSwitch) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ignoreCR;
    bool result;
    wchar_t character;
  };
  // A unit is two bytes, low first. "\r\x20" is the single unit 0x200D, whose low byte happens to
  // be '\r'; only a whole unit equal to 0x000D is dropped. One lone byte is not a whole unit, so
  // the read fails.
  const Case kCases[] = {
      {"plain unit", std::string("A\0", 2), true, true, L'A'},
      {"CR unit dropped", std::string("\r\0A\0", 4), true, true, L'A'},
      {"CR unit kept", std::string("\r\0A\0", 4), false, true, L'\r'},
      {"CR byte inside a unit is data", std::string("\r\x20", 2), true, true, L'\x200D'},
      {"single byte", std::string("A"), true, false, 0},
      {"single byte, switch cleared", std::string("A"), false, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FILE* in = openWith(c.bytes);
    FileOps::IgnoreCR = c.ignoreCR;
    wchar_t character = 0;
    EXPECT_EQ(c.result, FileOps::readFWC(in, character));
    if (c.result) {
      EXPECT_EQ(c.character, character);
    }
    // The switch must end as the case set it, whether the read dropped a unit, kept it or failed.
    EXPECT_EQ(c.ignoreCR, FileOps::IgnoreCR);
    // Closed in the loop because the next openWith rewrites the same file and reuses stream_.
    FileOps::closeF(stream_);
    stream_ = nullptr;
  }
}

TEST_F(FileOpsTest, WideRunsReadUtf16LeUnits) {
  // Twelve bytes make six units: a, CR, b, LF, c, d.
  FILE* in = openWith(std::string("a\0\r\0b\0\n\0c\0d\0", 12));
  std::wstring out;
  EXPECT_TRUE(FileOps::readFWUntil(in, out, L'\n'));
  EXPECT_EQ(L"ab", out);
  // Asks for five units but only two remain; a short read still answers true.
  EXPECT_TRUE(FileOps::readFWStr(in, out, 5));
  EXPECT_EQ(L"cd", out);
  EXPECT_FALSE(FileOps::readFWUntil(in, out, L'\n'));
  EXPECT_EQ(L"", out);
}

TEST_F(FileOpsTest, WritesBytesAndLowSixteenBitsLowByteFirst) {
  const std::string path = dir_.file("out.bin");
  stream_ = FileOps::openFOut(path);
  ASSERT_NE(nullptr, stream_);
  EXPECT_TRUE(FileOps::writeFC(stream_, 'x'));
  EXPECT_TRUE(FileOps::writeFStr(stream_, ""));
  EXPECT_TRUE(FileOps::writeFStr(stream_, "yz"));
  EXPECT_TRUE(FileOps::writeFWC(stream_, L'\x20AC'));
  // 0x1F600 does not fit in sixteen bits, so only its low part 0xF600 is written, as 00 F6.
  EXPECT_TRUE(FileOps::writeFWC(stream_, static_cast<wchar_t>(0x1F600)));
  EXPECT_TRUE(FileOps::writeFWStr(stream_, L"A"));
  EXPECT_EQ(0, FileOps::closeF(stream_));
  stream_ = nullptr;
  // Nine bytes: x, nothing for the empty string, y and z, AC 20 for 0x20AC, 00 F6, then 41 00 for
  // L"A".
  EXPECT_EQ(std::string("xyz\xAC\x20\x00\xF6\x41\x00", 9), contentOf(path));
}

// stdio needs a reposition between writing and reading on one stream; the helpers make it.
TEST_F(FileOpsTest, ReadWriteStreamReadsAfterWriting) {
  const std::string path = dir_.file("io.bin");
  std::ofstream(path, std::ios::binary) << "abcd";
  stream_ = FileOps::openFIO(path, false, false);
  ASSERT_NE(nullptr, stream_);
  char byte = 0;
  ASSERT_TRUE(FileOps::readFC(stream_, byte));
  EXPECT_EQ('a', byte);
  // After reading 'a' the position is 1, so 'X' overwrites 'b' and the next read gives 'c'.
  EXPECT_TRUE(FileOps::writeFC(stream_, 'X'));
  ASSERT_TRUE(FileOps::readFC(stream_, byte));
  EXPECT_EQ('c', byte);
  EXPECT_EQ(0, FileOps::closeF(stream_));
  stream_ = nullptr;
  EXPECT_EQ("aXcd", contentOf(path));
}

TEST_F(FileOpsTest, NullStreamGivesFalse) {
  char byte;
  wchar_t character;
  std::string out = "x";
  std::wstring wout = L"x";
  EXPECT_FALSE(FileOps::readFC(nullptr, byte));
  EXPECT_FALSE(FileOps::readFWC(nullptr, character));
  EXPECT_FALSE(FileOps::readFStr(nullptr, out, 3));
  // out is emptied even though no stream was given.
  EXPECT_EQ("", out);
  EXPECT_FALSE(FileOps::readFWStr(nullptr, wout, 3));
  EXPECT_FALSE(FileOps::readFUntil(nullptr, out, '\n'));
  EXPECT_FALSE(FileOps::readFWUntil(nullptr, wout, L'\n'));
  EXPECT_FALSE(FileOps::writeFC(nullptr, 'a'));
  EXPECT_FALSE(FileOps::writeFWC(nullptr, L'a'));
  EXPECT_FALSE(FileOps::writeFStr(nullptr, ""));
  EXPECT_FALSE(FileOps::writeFWStr(nullptr, L""));
  EXPECT_EQ(EOF, FileOps::closeF(nullptr));
}

TEST(FileOpsConversion, Utf16LeUnitsHoldLowByteFirstInMemory) {
  // The bytes in memory are checked, not the integer, so the unit must be stored low byte first
  // whatever the host's byte order; reading it back gives 0xF600, since the high bits are gone.
  const uint16_t unit = FileOps::toUTF16LE(static_cast<wchar_t>(0x1F600));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&unit);
  EXPECT_EQ(0x00, bytes[0]);
  EXPECT_EQ(0xF6, bytes[1]);
  EXPECT_EQ(L'\xF600', FileOps::fromUTF16LE(unit));
}

}  // namespace
