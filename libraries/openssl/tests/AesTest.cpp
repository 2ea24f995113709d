/*
 * Tests the Aes stream cipher wrapper with AES-256-CBC. The output is checked against the
 * published example vectors and against a one-shot OpenSSL encryption, and round trips run at
 * sizes around block and chunk boundaries. The tests also check the exact messages thrown for
 * wrong key or IV lengths, damaged ciphertext, streams in error and a missing key.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "openssl/Aes.h"
#include "openssl/tests/OpenSslTesting.h"

namespace {

using ZorvatOpenSSL::Aes;
using ZorvatOpenSSLTest::failureOf;
using ZorvatOpenSSLTest::fromHex;

// The CBC-AES256 example of NIST SP 800-38A (F.2.5): four blocks.
const std::string kKey =
    fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::string kIv = fromHex("000102030405060708090a0b0c0d0e0f");
// Four 16-byte blocks, 64 bytes, an exact multiple of the block size.
const std::string kPlain = fromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
// The published ciphertext has no padding block; the wrapper's output is longer, so only its first
// 64 bytes are compared.
const std::string kCipher = fromHex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

// Drives Aes the same way the vault's runCipher does, with in-memory streams in place of files.
std::string run(bool encrypt, const std::string& key, const std::string& iv,
                const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  Aes aes;
  if (encrypt) {
    aes.setEncrypt();
  } else {
    aes.setDecrypt();
  }
  aes.setMode(EVP_aes_256_cbc()).setKey(key).setIv(iv).setInput(in).setOutput(out).execute();
  return out.str();
}

// The whole input through OpenSSL in one call: what the chunked driver must reproduce.
std::string encryptAtOnce(const std::string& key, const std::string& iv, const std::string& input) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // PKCS#7 padding adds 1 to 16 bytes, so input + 16 always holds the result.
  std::string out(input.size() + 16, '\0');
  int first = 0;
  int last = 0;
  EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &first,
                    reinterpret_cast<const unsigned char*>(input.data()),
                    static_cast<int>(input.size()));
  EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + first, &last);
  EVP_CIPHER_CTX_free(context);
  // Trims to the bytes actually produced by the update and final steps.
  out.resize(static_cast<std::size_t>(first + last));
  return out;
}

TEST(AesCipher, MatchesPublishedCbcVectorsAndAddsOnePaddingBlock) {
  const std::string cipher = run(true, kKey, kIv, kPlain);
  // A 64-byte input gains a whole padding block: 80 bytes.
  ASSERT_EQ(kPlain.size() + 16, cipher.size());
  EXPECT_EQ(kCipher, cipher.substr(0, kPlain.size()));
  EXPECT_EQ(kPlain, run(false, kKey, kIv, cipher));
}

TEST(AesCipher, ChunkBoundariesGiveTheOneShotResult) {
  // The sizes cover empty input, the edges of a 16-byte block, and points around multiples of
  // 1024.
  for (const std::size_t size : {0u, 1u, 15u, 16u, 1023u, 1024u, 1025u, 2048u, 5000u}) {
    SCOPED_TRACE(size);
    std::string plain(size, '\0');
    // Bytes that vary with their position, so blocks differ and misordered output would show.
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 7 + 3);
    const std::string cipher = run(true, kKey, kIv, plain);
    // The expected size is the next multiple of 16 strictly above the input: 0 gives 16, 15 gives
    // 16, 16 gives 32, 5000 gives 5008.
    EXPECT_EQ(size / 16 * 16 + 16, cipher.size());
    EXPECT_EQ(encryptAtOnce(kKey, kIv, plain), cipher);
    EXPECT_EQ(plain, run(false, kKey, kIv, cipher));
  }
}

TEST(AesCipher, RefusesKeyAndIvOfWrongLength) {
  struct Case {
    const char* name;
    std::size_t keyBytes;
    std::size_t ivBytes;
    const char* message;
  };
  const Case cases[] = {
      {"short key", 31, 16, "Invalid key length. Must be 32 bytes."},
      {"long key", 33, 16, "Invalid key length. Must be 32 bytes."},
      {"short iv", 32, 15, "Invalid iv length. Must be 16 bytes."},
      {"long iv", 32, 17, "Invalid iv length. Must be 16 bytes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Aes aes;
    // The key and IV lengths are checked in the setters themselves, before execute.
    aes.setEncrypt().setMode(EVP_aes_256_cbc());
    EXPECT_EQ(c.message, failureOf([&] {
                aes.setKey(std::string(c.keyBytes, 'k')).setIv(std::string(c.ivBytes, 'i'));
              }));
  }
}

TEST(AesCipher, DecipheringDamagedDataFailsInTheFinalStep) {
  const std::string cipher = run(true, kKey, kIv, kPlain);
  struct Case {
    const char* name;
    std::string input;
  };
  // None of these inputs decrypts to valid padded data, and the test requires that each one is
  // refused in the final step.
  const Case cases[] = {
      {"empty input", ""},
      {"cut inside a block", cipher.substr(0, cipher.size() - 5)},
      {"padding block dropped", cipher.substr(0, kPlain.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("Failed final cipher execution.", failureOf([&] { run(false, kKey, kIv, c.input); }));
  }
}

TEST(AesCipher, ReportsStreamsInError) {
  std::istringstream badInput(kPlain);
  badInput.setstate(std::ios::badbit);
  std::ostringstream goodOutput;
  std::istringstream goodInput(kPlain);
  // A default-constructed ofstream has no file open, so writing to it fails.
  std::ofstream unopened;
  std::istringstream goodInput2(kPlain);
  std::ostringstream badOutput;
  badOutput.setstate(std::ios::badbit);
  struct Case {
    const char* name;
    std::istream& in;
    std::ostream& out;
    const char* message;
  };
  const Case cases[] = {
      {"input in error", badInput, goodOutput, "Cannot write to input stream. Bad input stream."},
      {"output never opened", goodInput, unopened,
       "Cannot write to output stream. Bad output stream."},
      {"output in error", goodInput2, badOutput,
       "Cannot write to output stream. Bad output stream."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Aes aes;
    aes.setEncrypt().setMode(EVP_aes_256_cbc()).setKey(kKey).setIv(kIv);
    aes.setInput(c.in).setOutput(c.out);
    EXPECT_EQ(c.message, failureOf([&] { aes.execute(); }));
  }
}

TEST(AesCipher, RefusesToRunWithoutKey) {
  std::istringstream in(kPlain);
  std::ostringstream out;
  Aes aes;
  aes.setEncrypt().setMode(EVP_aes_256_cbc()).setIv(kIv).setInput(in).setOutput(out);
  // Without a key, initialisation fails before anything is written, and the output stays empty.
  EXPECT_EQ("Cannot initialize cipher operation.", failureOf([&] { aes.execute(); }));
  EXPECT_EQ("", out.str());
}

}  // namespace
