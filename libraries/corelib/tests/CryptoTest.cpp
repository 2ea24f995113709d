// libcrypto's DES_* calls are deprecated in OpenSSL 3 but are the only ones that reach single
// DES without the legacy provider; they serve here as the reference implementation.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "corelib/crypto/Crypto.h"
#include "corelib/crypto/Des.h"
#include "corelib/crypto/HexTools.h"

namespace {

using ZorvatCorelib::Crypto;
using ZorvatCorelib::HexTools;

// Both overloads let OpenSSL and the DES unit read a string's bytes as unsigned char. The
// non-const one gives write access to the string's own storage, which referenceAES and rawDES use
// to fill their output in place.
const unsigned char* ubytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* ubytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Builds a string of exactly size bytes so that literals with embedded NULs keep them; a plain
// const char* would stop at the first NUL.
std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }

// libcrypto's single DES, ECB, over whole blocks.
std::string referenceDES(const unsigned char* key, const std::string& text, bool encipher) {
  // The text must be a whole number of 8-byte blocks, as prepareInput makes it. The unchecked key
  // setup ignores DES parity bits, so any 8 bytes act as the key. Each block is enciphered on its
  // own, with no chaining, which is ECB.
  DES_cblock keyBlock;
  std::memcpy(keyBlock, key, 8);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&keyBlock, &schedule);
  std::string out(text.size(), '\0');
  for (std::size_t at = 0; at < text.size(); at += 8) {
    DES_cblock in;
    DES_cblock result;
    std::memcpy(in, text.data() + at, 8);
    DES_ecb_encrypt(&in, &result, &schedule, encipher ? DES_ENCRYPT : DES_DECRYPT);
    std::memcpy(out.data() + at, result, 8);
  }
  return out;
}

// libcrypto's AES-256, ECB, without padding.
std::string referenceAES(const unsigned char* key, const std::string& text) {
  // The unique_ptr frees the context on every return path. Padding is off, so the output has the
  // input's size, and the input must be whole 16-byte blocks or EncryptUpdate keeps the tail back.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  EXPECT_EQ(1, EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key, nullptr));
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(text.size(), '\0');
  int written = 0;
  EXPECT_EQ(1, EVP_EncryptUpdate(ctx.get(), ubytes(out), &written, ubytes(text),
                                 static_cast<int>(text.size())));
  return out;
}

// Restores the built-in keys after a test that sets others.
class CryptoKeys : public ::testing::Test {
 protected:
  // Key material is process-wide state set through static calls. Restoring it here stops a changed
  // key from reaching later tests, even when a test fails partway.
  void TearDown() override { Crypto::setKeyMaterial(Crypto::builtInKeys()); }
};

// One prepareInput expectation: a text and a block size go in, and the exact prepared bytes come
// out.
struct PreparedCase {
  const char* name;
  std::string text;
  std::size_t blockSize;
  std::string prepared;
};

// The prepared form is the decimal length of the escaped text, a line feed, the text with NUL
// written as \0 and backslash as \\, then zeros up to a multiple of blockSize. Traces: "abc" gives
// "3\n" plus 3 bytes, 5 in all, padded to 8. "thirteen byte" gives 3 + 13 = 16, with no padding.
// "fourteen bytes" gives 17, padded to 32. Nine NULs escape to 18 bytes, and "18\n" + 18 = 21,
// padded to 24. The prefix counts escaped bytes, so the NUL and backslash case reads 6, not 4.
const PreparedCase kPrepared[] = {
    {"short text padded", "abc", 8, bytes("3\nabc\0\0\0", 8)},
    {"exactly one AES block", "thirteen byte", 16, "13\nthirteen byte"},
    {"one byte over a block", "fourteen bytes", 16,
     bytes("14\nfourteen bytes\0\0\0\0\0\0\0\0"
           "\0\0\0\0\0\0\0",
           32)},
    {"NUL and backslash escaped", bytes("a\0\\b", 4), 8, "6\na\\0\\\\b"},
    {"nine NULs for DES", std::string(9, '\0'), 8,
     "18\n\\0\\0\\0\\0\\0\\0\\0\\0\\0" + std::string(3, '\0')},
};

TEST(CryptoPrepareInput, PutsLengthPrefixEscapesAndZeroPadding) {
  for (const auto& c : kPrepared) {
    SCOPED_TRACE(c.name);
    // Comparing hex keeps zeros and NULs visible in a failure message.
    EXPECT_EQ(HexTools::toHex(c.prepared),
              HexTools::toHex(Crypto::prepareInput(c.text, c.blockSize, false)));
  }
  // With the third argument true, prepareInput adds no prefix and no escaping, only zero padding.
  // Text that already fills a block gets no extra block.
  EXPECT_EQ(bytes("abc\0\0\0\0\0", 8), Crypto::prepareInput("abc", 8, true));
  EXPECT_EQ("abcdefgh", Crypto::prepareInput("abcdefgh", 8, true));
}

TEST(CryptoCiphers, MethodsOneAndTwoAreDesAndAesOverThePreparedInput) {
  const Crypto::KeyMaterial& keys = Crypto::keyMaterial();
  // The fixed seed makes the random texts the same on every run. These texts may hold NULs and
  // backslashes, which escaping lengthens.
  std::mt19937 random(3);
  // The sizes sit around the 8- and 16-byte block edges and then go well past them.
  for (std::size_t size : {1, 7, 13, 14, 16, 100, 1000}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (auto& c : text) c = static_cast<char>(random());
    // Method 1 must equal libcrypto's DES under keys.des over the 8-byte prepared form. Method 2
    // must equal libcrypto's AES-256 under keys.aes over the 16-byte form. Both are ECB.
    EXPECT_EQ(
        HexTools::toHex(referenceDES(keys.des.data(), Crypto::prepareInput(text, 8, false), true)),
        HexTools::toHex(Crypto::encrypt(text, Crypto::kMethodDES)));
    EXPECT_EQ(HexTools::toHex(referenceAES(keys.aes.data(), Crypto::prepareInput(text, 16, false))),
              HexTools::toHex(Crypto::encrypt(text, Crypto::kMethodAES)));
  }
}

TEST(CryptoCiphers, MethodThreeIsDesOfTheFirstSixteenBytes) {
  const Crypto::KeyMaterial& keys = Crypto::keyMaterial();
  const std::string sixteen = "0123456789abcdef";
  // Method 3 uses its own key, des16, over exactly 16 bytes. A longer text is cut to its first 16
  // bytes and a shorter one is zero-filled to 16, with no length prefix and no escaping.
  const std::string expected = referenceDES(keys.des16.data(), sixteen, true);
  EXPECT_EQ(HexTools::toHex(expected), HexTools::toHex(Crypto::encryptDES16(sixteen)));
  EXPECT_EQ(expected, Crypto::encrypt(sixteen + "and more", Crypto::kMethodDES16));
  EXPECT_EQ(HexTools::toHex(Crypto::encryptDES16(bytes("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16))),
            HexTools::toHex(Crypto::encryptDES16("abc")));
}

struct CipherLength {
  const char* name;
  std::string text;
  int method;
  std::size_t length;
};

// The expected lengths follow the prepared form. Nine NULs give 21 prepared bytes, so 24 for DES
// and 32 for AES. Method 3 is 16 bytes for both one and forty input bytes. Method 0 returns the
// text as it is, empty here.
const CipherLength kLengths[] = {
    {"abc by DES", "abc", Crypto::kMethodDES, 8},
    {"13 bytes by AES", "thirteen byte", Crypto::kMethodAES, 16},
    {"9 NULs by DES", std::string(9, '\0'), Crypto::kMethodDES, 24},
    {"9 NULs by AES", std::string(9, '\0'), Crypto::kMethodAES, 32},
    {"1 byte by method 3", "x", Crypto::kMethodDES16, 16},
    {"40 bytes by method 3", std::string(40, 'x'), Crypto::kMethodDES16, 16},
    {"empty by method 0", "", Crypto::kMethodNone, 0},
};

TEST(CryptoCiphers, ProduceTheLengthOfTheirMethod) {
  for (const auto& c : kLengths) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.length, Crypto::encrypt(c.text, c.method).size());
  }
}

TEST(CryptoCiphers, TextsComeBackUnchangedFromDesAndAes) {
  // The texts stress escaping (NULs, lone and trailing backslashes, a backslash before a 0), block
  // edges, and a 64 KiB text.
  const std::string texts[] = {"abc",
                               "x",
                               std::string(1, '\0'),
                               std::string(9, '\0'),
                               "\\",
                               "\\0",
                               bytes("a\\\0\\\\0\0b", 8),
                               "ends with a backslash\\",
                               std::string(5000, '\\'),
                               "thirteen byte",
                               std::string(1 << 16, 'q')};
  for (int method : {Crypto::kMethodDES, Crypto::kMethodAES}) {
    for (const auto& text : texts) {
      // Only the first 16 bytes go into the trace, which keeps messages short for the long texts.
      SCOPED_TRACE(HexTools::toHex(text.substr(0, 16)) + " method " + std::to_string(method));
      EXPECT_EQ(text, Crypto::decrypt(Crypto::encrypt(text, method), method));
    }
  }
  // Method 0 passes text through unchanged in both directions, including bytes that look like
  // escapes.
  for (const std::string text : {"", "abc", "\\0"}) {
    EXPECT_EQ(text, Crypto::encrypt(text, Crypto::kMethodNone));
    EXPECT_EQ(text, Crypto::decrypt(text, Crypto::kMethodNone));
  }
}

TEST(CryptoCiphers, RefuseMethodsOutsideTheirTable) {
  // Method 3 can encipher but has no decipher. The values -1, 4 and 99 lie outside the method
  // numbers in both directions.
  EXPECT_THROW(Crypto::decrypt("0123456789abcdef", Crypto::kMethodDES16),
               Crypto::Crypto_InvalidMethod);
  for (int method : {-1, 4, 99}) {
    SCOPED_TRACE(method);
    EXPECT_THROW(Crypto::encrypt("abc", method), Crypto::Crypto_InvalidMethod);
    EXPECT_THROW(Crypto::decrypt("abcdefgh", method), Crypto::Crypto_InvalidMethod);
  }
}

TEST(CryptoCiphers, RefuseEmptyTextsAndCipherTextsOfTheWrongLength) {
  for (int method : {Crypto::kMethodDES, Crypto::kMethodAES, Crypto::kMethodDES16}) {
    SCOPED_TRACE(method);
    // Methods 1 to 3 refuse an empty text, though method 0 accepts one. A cipher text must be a
    // non-empty whole number of blocks: 12 is not a multiple of 8, and 24 is not a multiple of 16.
    EXPECT_THROW(Crypto::encrypt("", method), Crypto::Crypto_InvalidInput);
  }
  EXPECT_THROW(Crypto::decryptDES(std::string(12, 'x')), Crypto::Crypto_InvalidInput);
  EXPECT_THROW(Crypto::decryptDES(""), Crypto::Crypto_InvalidInput);
  EXPECT_THROW(Crypto::decryptAES(std::string(24, 'x')), Crypto::Crypto_InvalidInput);
  EXPECT_THROW(Crypto::decryptAES(""), Crypto::Crypto_InvalidInput);
}

// One readLength case. Length and position are checked only when the case is valid.
struct PrefixCase {
  const char* name;
  std::string plain;
  bool valid;
  std::uint32_t length;
  std::size_t position;
};

// These cases fix the rules. The line feed must lie within the first 11 bytes, so ten digits pass
// and eleven fail. The text before the line feed is read as strtoul reads it, stopping at the
// first non-digit, so "x" gives 0 and "12ab" gives 12. The position ends just past the line feed,
// for example 2 for "3\nabc".
const PrefixCase kPrefixes[] = {
    {"plain digits", "3\nabc", true, 3, 2},
    {"ten digits", "1234567890\n", true, 1234567890, 11},
    {"eleven digits", "12345678901\n", false, 0, 0},
    {"no line feed at all", "3abc", false, 0, 0},
    {"line feed past the eleventh byte", std::string(11, ' ') + "\n", false, 0, 0},
    {"line feed first", "\nabc", true, 0, 1},
    {"blanks and sign as strtoul takes them", "  +7\nabcdefg", true, 7, 5},
    {"no digits", "x\nabc", true, 0, 2},
    {"digits end at another character", "12ab\n", true, 12, 5},
    {"empty", "", false, 0, 0},
};

TEST(CryptoReadLength, TakesAtMostTenCharactersBeforeTheLineFeed) {
  for (const auto& c : kPrefixes) {
    SCOPED_TRACE(c.name);
    // Preset to 99 so that a call which leaves position untouched fails the check.
    std::size_t position = 99;
    if (!c.valid) {
      EXPECT_THROW(Crypto::readLength(c.plain, position), Crypto::Crypto_InvalidInput);
      continue;
    }
    EXPECT_EQ(c.length, Crypto::readLength(c.plain, position));
    EXPECT_EQ(c.position, position);
  }
}

// Cipher texts whose plain bytes break the prepared form, made with the DES unit under the
// method's key.
std::string rawDES(const std::string& plain) {
  // Raw preparation adds no prefix, so the given bytes, padded with zeros to 8, are exactly what
  // deciphering will see. This is how malformed prefixes are produced.
  std::string buffer = Crypto::prepareInput(plain, 8, true);
  ZorvatCorelib::desSetKey(Crypto::keyMaterial().des.data(), ZorvatCorelib::kDesEncipher);
  for (std::size_t at = 0; at < buffer.size(); at += 8) {
    ZorvatCorelib::desBlock(ubytes(buffer) + at, ubytes(buffer) + at);
  }
  return buffer;
}

TEST(CryptoCiphers, DecipheringChecksTheLengthPrefixAgainstTheBytes) {
  // Deciphering accepts a prefix shorter than the bytes ("3" followed by ten bytes keeps "abc").
  // It reads an empty prefix as length 0, and it unescapes the counted bytes, so the 4 bytes
  // "a\\0b" give a, NUL, b. It refuses a block with no line feed, a "9" when only six bytes follow
  // the line feed, and a ten-digit length far beyond the bytes.
  EXPECT_EQ("abc", Crypto::decryptDES(rawDES("3\nabcdefghij")));
  EXPECT_EQ("", Crypto::decryptDES(rawDES("\nabc")));
  EXPECT_EQ(std::string("a\0b", 3), Crypto::decryptDES(rawDES("4\na\\0b")));
  EXPECT_THROW(Crypto::decryptDES(rawDES("abcdefghijklmnop")), Crypto::Crypto_InvalidInput);
  EXPECT_THROW(Crypto::decryptDES(rawDES("9\nabc")), Crypto::Crypto_InvalidInput);
  EXPECT_THROW(Crypto::decryptDES(rawDES("1234567890\nabc")), Crypto::Crypto_InvalidInput);
}

TEST_F(CryptoKeys, OtherKeyMaterialChangesEveryMethodAndStillRoundTrips) {
  const std::string text = "the digest of a usage data log";
  const std::string des = Crypto::encryptDES(text);
  const std::string aes = Crypto::encryptAES(text);
  const std::string des16 = Crypto::encryptDES16(text);
  Crypto::KeyMaterial other = Crypto::builtInKeys();
  // Flipping one bit in each key must change each method's output, while DES and AES still
  // decipher their own output.
  other.aes[31] ^= 1;
  other.des[0] ^= 2;
  other.des16[7] ^= 2;
  Crypto::setKeyMaterial(other);
  EXPECT_NE(aes, Crypto::encryptAES(text));
  EXPECT_NE(des, Crypto::encryptDES(text));
  EXPECT_NE(des16, Crypto::encryptDES16(text));
  EXPECT_EQ(text, Crypto::decryptAES(Crypto::encryptAES(text)));
  EXPECT_EQ(text, Crypto::decryptDES(Crypto::encryptDES(text)));
  // Only the first 8 of the 24 DES key bytes take part.
  other.des[0] ^= 2;
  other.des[8] ^= 2;
  other.des[23] ^= 2;
  Crypto::setKeyMaterial(other);
  EXPECT_EQ(des, Crypto::encryptDES(text));
}

TEST(CryptoMethodNames, ReadBothNamesAndCodes) {
  struct Row {
    const char* text;
    int method;
  };
  // The names NON, DES and AES and the codes C0 to C2 are read exactly. Lower case, a trailing
  // blank, empty text and C3 all give 4. Method 3 has neither a name nor a code.
  const Row rows[] = {{"NON", 0}, {"C0", 0}, {"DES", 1}, {"C1", 1}, {"AES", 2},
                      {"C2", 2},  {"C3", 4}, {"aes", 4}, {"", 4},   {"AES ", 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.method, Crypto::parseMethod(r.text));
    // A code is written back only for rows whose text is itself a valid code.
    if (r.method != Crypto::kMethodInvalid && r.text[0] == 'C') {
      EXPECT_EQ(r.text, Crypto::getMethodCode(r.method));
    }
  }
  EXPECT_EQ("AES", Crypto::getMethodName(2));
  EXPECT_EQ("-ERROR-", Crypto::getMethodName(3));
  EXPECT_EQ("-ERROR-", Crypto::getMethodCode(3));
}

TEST(CryptoExceptions, CarryTheirClassNames) {
  // OutOfMemory is also checked as a named object, because its message is a fixed tagged text.
  EXPECT_EQ("Crypto_InvalidMethod", Crypto::Crypto_InvalidMethod().getName());
  EXPECT_EQ("Crypto_InvalidInput", Crypto::Crypto_InvalidInput().getName());
  Crypto::Crypto_OutOfMemory outOfMemory;
  EXPECT_EQ("Crypto_OutOfMemory", outOfMemory.getName());
  EXPECT_EQ("@out-of-memory{Out of memory};", outOfMemory.getMessage());
}

}  // namespace
