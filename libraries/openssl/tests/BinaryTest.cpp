/*
 * Tests Binary, which holds bytes read from a file or taken from a caller's buffer, and BinaryIO,
 * which writes such bytes to a file. The tests cover whole-file reads with zero and high bytes,
 * the error messages for empty, missing and directory paths, how the reference and copy modes
 * behave when the source changes, and refused writes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "openssl/Binary.h"
#include "openssl/tests/OpenSslTesting.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatOpenSSL::Binary;
using ZorvatOpenSSL::BinaryIO;
using ZorvatOpenSSLTest::failureOf;

std::string bytesOf(const Binary& b) {
  return std::string(reinterpret_cast<const char*>(b.getData()), b.size());
}

const unsigned char* asBytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(BinaryFile, ReadsEveryByteOfTheFile) {
  ZorvatTest::TempDir dir;
  // The explicit length of 8 keeps the embedded zero byte, which a plain C string would cut off.
  std::string content("head\0\r\n\xff", 8);
  content += std::string(70000, 'x');
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("data"), content));
  const Binary b(dir.file("data"));
  EXPECT_EQ(content, bytesOf(b));
  // A Binary read from a file owns its buffer.
  EXPECT_NE(0, b.getMode() & Binary::kOwned);
}

TEST(BinaryFile, NamesTheFileThatCannotBeRead) {
  ZorvatTest::TempDir dir;
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("empty"), ""));
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("folder/inside"), "x"));
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.file("empty"), "Failed to allocate memory of size 0 for file " + dir.file("empty")},
      {dir.file("missing"), "Failed to allocate memory of size 0 for file " + dir.file("missing")},
      {dir.file("folder"), "Failed to read file Bio: " + dir.file("folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.message, failureOf([&] { Binary b(c.path); }));
  }
}

// The reference keeps pointers to both the source and the length, so after the changes it reads
// "zbcde"; the copy took its 3 bytes at construction.
TEST(BinaryBuffer, ReferenceSeesLaterLengthAndCopyKeepsItsOwnBytes) {
  std::string source = "abcdef";
  size_t length = 3;
  const Binary reference(asBytes(source), &length, Binary::kReference);
  const Binary copy(asBytes(source), &length, Binary::kCopy | Binary::kReference);
  length = 5;
  source[0] = 'z';
  EXPECT_EQ("zbcde", bytesOf(reference));
  EXPECT_EQ("abc", bytesOf(copy));
  // A copy also marks its buffer as owned.
  EXPECT_EQ(Binary::kCopy | Binary::kReference | Binary::kOwned, copy.getMode());
}

TEST(BinaryBuffer, WithoutCopyOrReferenceIsEmpty) {
  const std::string source = "abc";
  size_t length = 3;
  // Mode 0 neither copies nor references, so nothing is held.
  const Binary b(asBytes(source), &length, 0);
  EXPECT_EQ(nullptr, b.getData());
  EXPECT_EQ(nullptr, b.getSize());
}

TEST(BinaryIOFile, WritesTheBytesAndRefusesWhatItCannotWrite) {
  ZorvatTest::TempDir dir;
  const std::string bytes("sig\0nature", 10);
  size_t length = bytes.size();
  BinaryIO io;
  io.setBinary(asBytes(bytes), &length, Binary::kCopy);
  io.toFile(dir.file("out"));
  EXPECT_EQ(bytes, ZorvatTest::readFile(dir.file("out")));
  EXPECT_EQ(bytes, bytesOf(io.getBinary()));

  EXPECT_EQ("Failed to create new file Bio to write: " + dir.file("no/such/out"),
            failureOf([&] { io.toFile(dir.file("no/such/out")); }));
  // A zero-length buffer is refused when written, not when it is set.
  size_t none = 0;
  io.setBinary(asBytes(bytes), &none, Binary::kCopy);
  EXPECT_EQ("Failed to write file Bio: " + dir.file("empty"),
            failureOf([&] { io.toFile(dir.file("empty")); }));
}

}  // namespace
