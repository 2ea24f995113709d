// The files of the OpenSSL wrappers named in the ANSI code page, as the programs name every file
// on Windows: a name whose bytes also read as UTF-8 names its own file, never the one that the
// UTF-8 reading would name.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "openssl/Binary.h"
#include "openssl/RsaPriKey.h"
#include "openssl/RsaPubKey.h"
#include "openssl/tests/OpenSslTesting.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using ZorvatOpenSSL::Binary;
using ZorvatOpenSSL::BinaryIO;
using ZorvatOpenSSL::RsaPriKey;
using ZorvatOpenSSL::RsaPubKey;
using ZorvatOpenSSLTest::rsaKey;

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// OpenSSL's own file BIO tries a name as UTF-8 first: the code page 1252 name "Ã©" (bytes C3 A9)
// opened, and was written as, "é", the letter those bytes are in UTF-8.
TEST(OpenSslFileNames, NameInTheCodePageIsNeverReadAsUtf8) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  ZorvatTest::TempDir dir;
  const fs::path folder(dir.path());
  for (const char* suffix : {".bin", ".pub", ".key"}) {
    writeFile(folder / (L"\u00e9" + fs::path(suffix).wstring()), "other");
  }
  const auto ansi = [&dir](const char* suffix) {
    return dir.file("\xC3\xA9" + std::string(suffix));
  };
  const auto own = [&folder](const char* suffix) {
    return folder / (L"\u00c3\u00a9" + fs::path(suffix).wstring());
  };

  const std::string bytes = "mine";
  const size_t length = bytes.size();
  BinaryIO io;
  io.setBinary(reinterpret_cast<const unsigned char*>(bytes.data()), &length, Binary::kReference);
  io.toFile(ansi(".bin"));
  EXPECT_EQ("mine", readFile(own(".bin")));
  const Binary read(ansi(".bin"));
  EXPECT_EQ("mine", std::string(reinterpret_cast<const char*>(read.getData()), read.size()));

  RsaPubKey(rsaKey(0)).write(ansi(".pub"));
  RsaPriKey(rsaKey(0)).write(ansi(".key"));
  EXPECT_EQ(1, EVP_PKEY_eq(rsaKey(0), RsaPubKey(ansi(".pub")).getPKey()));
  EXPECT_EQ(1, EVP_PKEY_eq(rsaKey(0), RsaPriKey(ansi(".key")).getPKey()));

  for (const char* suffix : {".bin", ".pub", ".key"}) {
    EXPECT_EQ("other", readFile(folder / (L"\u00e9" + fs::path(suffix).wstring()))) << suffix;
  }
}

}  // namespace
