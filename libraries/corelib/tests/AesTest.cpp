/*
 * Tests the library's AES block functions, key expansion and CBC functions against the standard's
 * example vectors and against libcrypto as the reference. Helpers expand a key into a context, run
 * one 16-byte block in either direction, and run the same data through libcrypto with padding off.
 * Random keys and texts come from generators with fixed seeds, so every run uses the same inputs.
 * The CBC test also checks the chain value each call leaves behind, which is what lets a text be
 * processed across several calls.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "corelib/crypto/Aes.h"
#include "corelib/crypto/HexTools.h"

namespace {

using ZorvatCorelib::AesContext;
using ZorvatCorelib::HexTools;

// Presents a string's bytes as the unsigned bytes that the AES and libcrypto functions take; the
// non-const overload lets output be written into a string of the right size.
const unsigned char* ubytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* ubytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

std::string randomText(std::mt19937& random, std::size_t size) {
  std::string text(size, '\0');
  // Each byte is the low 8 bits of one generator output, so a given seed always yields the same
  // text.
  for (auto& c : text) c = static_cast<char>(random());
  return text;
}

// Chooses the libcrypto cipher by key length, with any length other than 16 or 24 falling through
// to 256-bit; chained chooses CBC over ECB.
const EVP_CIPHER* referenceCipher(std::size_t keyBytes, bool chained) {
  switch (keyBytes) {
    case 16:
      return chained ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24:
      return chained ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    default:
      return chained ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
  }
}

// The text through libcrypto's AES without padding; chain is the CBC start value or empty.
std::string reference(const std::string& key, const std::string& chain, const std::string& text,
                      bool encipher) {
  // The holder frees the context even when an EXPECT fails, since these checks do not leave the
  // function.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  EXPECT_EQ(
      1, EVP_CipherInit_ex(ctx.get(), referenceCipher(key.size(), !chain.empty()), nullptr,
                           ubytes(key), chain.empty() ? nullptr : ubytes(chain), encipher ? 1 : 0));
  // With padding off the output has exactly the input's length, so inputs must be a whole number
  // of 16-byte blocks.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // The 16 spare bytes leave room for whatever the update writes; afterwards the string is cut to
  // written plus last.
  std::string out(text.size() + 16, '\0');
  int written = 0;
  int last = 0;
  EXPECT_EQ(1, EVP_CipherUpdate(ctx.get(), ubytes(out), &written, ubytes(text),
                                static_cast<int>(text.size())));
  EXPECT_EQ(1, EVP_CipherFinal_ex(ctx.get(), ubytes(out) + written, &last));
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

AesContext expanded(const std::string& key) {
  AesContext context;
  // The size is passed in bits, so a 16-byte key becomes 128.
  ZorvatCorelib::aesExpandKey(context, ubytes(key), static_cast<int>(key.size() * 8));
  return context;
}

std::string encipherBlock(const AesContext& context, const std::string& block) {
  std::string out(16, '\0');
  ZorvatCorelib::aesEncryptBlock(context, ubytes(block), ubytes(out));
  return out;
}

std::string decipherBlock(const AesContext& context, const std::string& block) {
  std::string out(16, '\0');
  ZorvatCorelib::aesDecryptBlock(context, ubytes(block), ubytes(out));
  return out;
}

struct KnownAnswer {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The standard's worked example and its example vectors for each key size.
const KnownAnswer kKnownAnswers[] = {
    {"2B7E151628AED2A6ABF7158809CF4F3C", "3243F6A8885A308D313198A2E0370734",
     "3925841D02DC09FBDC118597196A0B32"},
    {"000102030405060708090A0B0C0D0E0F", "00112233445566778899AABBCCDDEEFF",
     "69C4E0D86A7B0430D8CDB78070B4C55A"},
    {"000102030405060708090A0B0C0D0E0F1011121314151617", "00112233445566778899AABBCCDDEEFF",
     "DDA97CA4864CDFE06EAF70A0EC0D7191"},
    {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
     "00112233445566778899AABBCCDDEEFF", "8EA2B7CA516745BFEAFC49904B496089"},
};

// Each vector is checked in both directions with one expanded context, so the decipher keys from
// that same expansion are tested too.
TEST(AesBlock, PassesKnownAnswerVectorsBothWays) {
  for (const auto& c : kKnownAnswers) {
    SCOPED_TRACE(c.key);
    const AesContext context = expanded(HexTools::fromHex(c.key));
    EXPECT_EQ(c.cipher, HexTools::toHex(encipherBlock(context, HexTools::fromHex(c.plain))));
    EXPECT_EQ(c.plain, HexTools::toHex(decipherBlock(context, HexTools::fromHex(c.cipher))));
  }
}

TEST(AesBlock, AgreesWithLibcryptoForEveryKeySize) {
  std::mt19937 random(197);
  // For each key size, 100 random keys and blocks are compared in ECB against the reference in
  // both directions; ASSERT stops at the first mismatch instead of reporting the rest.
  for (std::size_t keyBytes : {16, 24, 32}) {
    for (int i = 0; i < 100; ++i) {
      const std::string key = randomText(random, keyBytes);
      const std::string block = randomText(random, 16);
      const AesContext context = expanded(key);
      ASSERT_EQ(HexTools::toHex(reference(key, "", block, true)),
                HexTools::toHex(encipherBlock(context, block)))
          << keyBytes << " bytes, round " << i;
      ASSERT_EQ(HexTools::toHex(reference(key, "", block, false)),
                HexTools::toHex(decipherBlock(context, block)))
          << keyBytes << " bytes, round " << i;
    }
  }
}

// Input and output are the same block, so both functions must read the whole block before writing
// any part of it.
TEST(AesBlock, WorksInPlace) {
  const AesContext context = expanded(HexTools::fromHex(kKnownAnswers[0].key));
  std::string block = HexTools::fromHex(kKnownAnswers[0].plain);
  ZorvatCorelib::aesEncryptBlock(context, ubytes(block), ubytes(block));
  EXPECT_EQ(kKnownAnswers[0].cipher, HexTools::toHex(block));
  ZorvatCorelib::aesDecryptBlock(context, ubytes(block), ubytes(block));
  EXPECT_EQ(kKnownAnswers[0].plain, HexTools::toHex(block));
}

// Each unsupported size is applied after a valid expansion, and the round count and both key
// schedules must stay byte for byte as before.
TEST(AesExpandKey, UnsupportedKeySizeLeavesTheContextAsItWas) {
  for (int bits : {64, 0, 129, 512}) {
    SCOPED_TRACE(bits);
    AesContext context = expanded(HexTools::fromHex(kKnownAnswers[0].key));
    const AesContext before = context;
    // 64 bytes covers the largest size tried, 512 bits, so the call never reads past the key.
    const std::string key(64, 'k');
    ZorvatCorelib::aesExpandKey(context, ubytes(key), bits);
    EXPECT_EQ(before.rounds, context.rounds);
    EXPECT_EQ(0,
              std::memcmp(before.encipherKeys, context.encipherKeys, sizeof before.encipherKeys));
    EXPECT_EQ(0,
              std::memcmp(before.decipherKeys, context.decipherKeys, sizeof before.decipherKeys));
  }
}

TEST(AesCbc, AgreesWithLibcryptoAndLeavesTheChainToContinue) {
  std::mt19937 random(1970);
  for (std::size_t keyBytes : {16, 24, 32}) {
    SCOPED_TRACE(keyBytes);
    const std::string key = randomText(random, keyBytes);
    const std::string start = randomText(random, 16);
    const std::string plain = randomText(random, 80);
    const AesContext context = expanded(key);

    std::string chain = start;
    std::string cipher(plain.size(), '\0');
    // Two calls must give what one call over the whole text gives.
    ZorvatCorelib::aesCbcEncrypt(context, ubytes(chain), ubytes(plain), ubytes(cipher), 32);
    ZorvatCorelib::aesCbcEncrypt(context, ubytes(chain), ubytes(plain) + 32, ubytes(cipher) + 32,
                                 48);
    EXPECT_EQ(HexTools::toHex(reference(key, start, plain, true)), HexTools::toHex(cipher));
    // After enciphering, the chain holds the last cipher block, bytes 64 to 79, ready for a
    // following call.
    EXPECT_EQ(cipher.substr(64), chain);

    // Deciphering in place, where each input block is gone before its successor needs it.
    chain = start;
    std::string buffer = cipher;
    ZorvatCorelib::aesCbcDecrypt(context, ubytes(chain), ubytes(buffer), ubytes(buffer),
                                 buffer.size());
    EXPECT_EQ(HexTools::toHex(plain), HexTools::toHex(buffer));
    // Deciphering also leaves the last cipher block in the chain, the same value enciphering left.
    EXPECT_EQ(cipher.substr(64), chain);
  }
}

}  // namespace
