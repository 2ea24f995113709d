// libcrypto's DES_* calls are deprecated in OpenSSL 3 but are the only ones that reach single
// DES without the legacy provider; they serve here as the reference implementation.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "corelib/crypto/Des.h"
#include "corelib/crypto/HexTools.h"

namespace {

using ZorvatCorelib::HexTools;
using Block = std::array<unsigned char, 8>;

std::string fromHex(const std::string& hex) { return HexTools::fromHex(hex); }

// Exposes the string's bytes as unsigned; the pointer lives only as long as the string, and a
// temporary passed in lasts until the end of the full call.
const unsigned char* ubytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The expected values are written in upper case, so the comparisons rely on toHex producing
// upper-case digits.
std::string hexOf(const unsigned char* bytes, std::size_t size) {
  return HexTools::toHex(std::string(reinterpret_cast<const char*>(bytes), size));
}

// Single DES by libcrypto.
Block referenceBlock(const unsigned char* key, const unsigned char* in, bool encipher) {
  DES_cblock keyBlock;
  std::memcpy(keyBlock, key, 8);
  DES_key_schedule schedule;
  // The unchecked setter takes a key whatever its parity bits are, which the random keys below
  // need.
  DES_set_key_unchecked(&keyBlock, &schedule);
  DES_cblock input;
  std::memcpy(input, in, 8);
  DES_cblock output;
  DES_ecb_encrypt(&input, &output, &schedule, encipher ? DES_ENCRYPT : DES_DECRYPT);
  Block result;
  std::memcpy(result.data(), output, 8);
  return result;
}

// Each byte is the low eight bits of one generator output; the fixed seeds make every round
// repeatable.
template <std::size_t N>
std::array<unsigned char, N> randomBytes(std::mt19937& random) {
  std::array<unsigned char, N> bytes;
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// Known answers of the standard's validation tables (single DES, key, plain, cipher).
struct KnownAnswer {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Each string holds eight bytes in hex, and every row is checked in both directions.
const KnownAnswer kKnownAnswers[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    // Variable plaintext under the all-zero key (odd parity).
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    // Variable key.
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
};

// desSetKey keeps the schedule and direction outside the call, and desBlock uses whatever was set
// last. The key must therefore be set again with kDesDecipher before decrypting.
TEST(DesBlock, PassesKnownAnswerVectorsBothWays) {
  for (const auto& c : kKnownAnswers) {
    SCOPED_TRACE(c.key + std::string("/") + c.plain);
    const std::string key = fromHex(c.key);
    Block out;
    ZorvatCorelib::desSetKey(ubytes(key), ZorvatCorelib::kDesEncipher);
    ZorvatCorelib::desBlock(ubytes(fromHex(c.plain)), out.data());
    EXPECT_EQ(c.cipher, hexOf(out.data(), 8));
    ZorvatCorelib::desSetKey(ubytes(key), ZorvatCorelib::kDesDecipher);
    ZorvatCorelib::desBlock(ubytes(fromHex(c.cipher)), out.data());
    EXPECT_EQ(c.plain, hexOf(out.data(), 8));
  }
}

// The random plain block is also decrypted and compared with libcrypto's decryption of it, so no
// round trip is needed. ASSERT stops at the first mismatch and reports the round.
TEST(DesBlock, AgreesWithLibcryptoOnRandomKeysAndBlocks) {
  std::mt19937 random(46);
  for (int i = 0; i < 500; ++i) {
    const auto key = randomBytes<8>(random);
    const auto plain = randomBytes<8>(random);
    Block out;
    ZorvatCorelib::desSetKey(key.data(), ZorvatCorelib::kDesEncipher);
    ZorvatCorelib::desBlock(plain.data(), out.data());
    ASSERT_EQ(referenceBlock(key.data(), plain.data(), true), out) << "round " << i;
    ZorvatCorelib::desSetKey(key.data(), ZorvatCorelib::kDesDecipher);
    ZorvatCorelib::desBlock(plain.data(), out.data());
    ASSERT_EQ(referenceBlock(key.data(), plain.data(), false), out) << "round " << i;
  }
}

// The lowest bit of each DES key byte is a parity bit outside the 56 key bits, so flipping it in
// all eight bytes must not change the output.
TEST(DesBlock, IgnoresParityBitsOfTheKey) {
  const std::string key = fromHex("133457799BBCDFF1");
  std::string flipped = key;
  for (auto& b : flipped) b = static_cast<char>(b ^ 1);
  const std::string plain = fromHex("0123456789ABCDEF");
  Block a;
  Block b;
  ZorvatCorelib::desSetKey(ubytes(key), ZorvatCorelib::kDesEncipher);
  ZorvatCorelib::desBlock(ubytes(plain), a.data());
  ZorvatCorelib::desSetKey(ubytes(flipped), ZorvatCorelib::kDesEncipher);
  ZorvatCorelib::desBlock(ubytes(plain), b.data());
  EXPECT_EQ(a, b);
}

// desSaveKey copies kDesScheduleWords words of the current schedule. desLoadKey writes them back
// over key B's schedule, so the block comes out as key A's answer from the first table row.
TEST(DesSaveKey, LoadedScheduleReplacesTheMainRegister) {
  const std::string keyA = fromHex("133457799BBCDFF1");
  const std::string keyB = fromHex("0123456789ABCDEF");
  std::uint32_t saved[ZorvatCorelib::kDesScheduleWords];
  ZorvatCorelib::desSetKey(ubytes(keyA), ZorvatCorelib::kDesEncipher);
  ZorvatCorelib::desSaveKey(saved);
  ZorvatCorelib::desSetKey(ubytes(keyB), ZorvatCorelib::kDesEncipher);
  ZorvatCorelib::desLoadKey(saved);
  Block out;
  ZorvatCorelib::desBlock(ubytes(fromHex("0123456789ABCDEF")), out.data());
  EXPECT_EQ("85E813540F0AB405", hexOf(out.data(), 8));
}

// The 24 bytes are three keys in order, checked against libcrypto's three-key form over 100 seeded
// rounds.
TEST(DesTriple, ThreeKeyFormMatchesLibcryptoAndTheStandardExample) {
  const std::string key = fromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  const std::string plain = fromHex("5468652071756663");
  Block out;
  ZorvatCorelib::desSetKey3(ubytes(key), ZorvatCorelib::kDesEncipher);
  ZorvatCorelib::desTripleBlock(ubytes(plain), out.data());
  EXPECT_EQ("A826FD8CE53B855F", hexOf(out.data(), 8));

  std::mt19937 random(67);
  for (int i = 0; i < 100; ++i) {
    const auto k = randomBytes<24>(random);
    const auto p = randomBytes<8>(random);
    DES_cblock k1, k2, k3, in, expected;
    std::memcpy(k1, k.data(), 8);
    std::memcpy(k2, k.data() + 8, 8);
    std::memcpy(k3, k.data() + 16, 8);
    DES_key_schedule s1, s2, s3;
    DES_set_key_unchecked(&k1, &s1);
    DES_set_key_unchecked(&k2, &s2);
    DES_set_key_unchecked(&k3, &s3);
    std::memcpy(in, p.data(), 8);
    DES_ecb3_encrypt(&in, &expected, &s1, &s2, &s3, DES_ENCRYPT);
    ZorvatCorelib::desSetKey3(k.data(), ZorvatCorelib::kDesEncipher);
    ZorvatCorelib::desTripleBlock(p.data(), out.data());
    ASSERT_EQ(hexOf(expected, 8), hexOf(out.data(), 8)) << "round " << i;
    ZorvatCorelib::desSetKey3(k.data(), ZorvatCorelib::kDesDecipher);
    // The input and output are the same buffer here, so in-place use must work.
    ZorvatCorelib::desTripleBlock(out.data(), out.data());
    ASSERT_EQ(hexOf(p.data(), 8), hexOf(out.data(), 8)) << "round " << i;
  }
}

// A 16-byte key must behave as the 24-byte key k1, k2, k1 assembled here, in both directions.
TEST(DesTriple, TwoKeyFormIsThreeKeyFormWithTheFirstKeyRepeated) {
  std::mt19937 random(68);
  for (int i = 0; i < 50; ++i) {
    const auto k = randomBytes<16>(random);
    std::array<unsigned char, 24> k3;
    std::memcpy(k3.data(), k.data(), 16);
    std::memcpy(k3.data() + 16, k.data(), 8);
    const auto p = randomBytes<8>(random);
    for (int direction : {ZorvatCorelib::kDesEncipher, ZorvatCorelib::kDesDecipher}) {
      Block two;
      Block three;
      ZorvatCorelib::desSetKey2(k.data(), direction);
      ZorvatCorelib::desTripleBlock(p.data(), two.data());
      ZorvatCorelib::desSetKey3(k3.data(), direction);
      ZorvatCorelib::desTripleBlock(p.data(), three.data());
      ASSERT_EQ(three, two) << "round " << i << " direction " << direction;
    }
  }
}

// Two blocks through k1, k2 reversed, k1 with the words at the block seam exchanged between the
// passes, composed from libcrypto's single DES.
TEST(DesTriple, TwoBlockFormExchangesTheSeamWordsBetweenPasses) {
  std::mt19937 random(69);
  for (int i = 0; i < 50; ++i) {
    const auto k = randomBytes<16>(random);
    const auto p = randomBytes<16>(random);
    std::array<unsigned char, 16> expected = p;
    auto pass = [&expected](const unsigned char* key, bool encipher) {
      const Block first = referenceBlock(key, expected.data(), encipher);
      const Block second = referenceBlock(key, expected.data() + 8, encipher);
      std::memcpy(expected.data(), first.data(), 8);
      std::memcpy(expected.data() + 8, second.data(), 8);
    };
    auto exchange = [&expected]() {
      // Swaps bytes 4 to 7 with bytes 8 to 11, that is the second half of the first block with the
      // first half of the second.
      for (int j = 0; j < 4; ++j) std::swap(expected[4 + j], expected[8 + j]);
    };
    pass(k.data(), true);
    exchange();
    pass(k.data() + 8, false);
    exchange();
    pass(k.data(), true);

    std::array<unsigned char, 16> out;
    ZorvatCorelib::desSetKey2(k.data(), ZorvatCorelib::kDesEncipher);
    ZorvatCorelib::desTripleBlock2(p.data(), out.data());
    ASSERT_EQ(expected, out) << "round " << i;
    // Decrypting with the same two keys must undo all three passes and both exchanges.
    ZorvatCorelib::desSetKey2(k.data(), ZorvatCorelib::kDesDecipher);
    ZorvatCorelib::desTripleBlock2(out.data(), out.data());
    ASSERT_EQ(p, out) << "round " << i;
  }
}

// desSaveKeys keeps all three schedules. Once a different key has been set, loading them back must
// give the three-key answer again.
TEST(DesSaveKeys, RestoresAllThreeRegisters) {
  const std::string key = fromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  std::uint32_t saved[3 * ZorvatCorelib::kDesScheduleWords];
  ZorvatCorelib::desSetKey3(ubytes(key), ZorvatCorelib::kDesEncipher);
  ZorvatCorelib::desSaveKeys(saved);
  ZorvatCorelib::desSetKey3(ubytes(fromHex(std::string(48, '0'))), ZorvatCorelib::kDesEncipher);
  ZorvatCorelib::desLoadKeys(saved);
  Block out;
  ZorvatCorelib::desTripleBlock(ubytes(fromHex("5468652071756663")), out.data());
  EXPECT_EQ("A826FD8CE53B855F", hexOf(out.data(), 8));
}

// Pass-phrase keys of each length.
using KeyFromText = void (*)(char*, unsigned char*);
struct PhraseCase {
  const char* name;
  // Takes the phrase as writable text, since it is wiped, and writes the key bytes through the
  // second argument.
  KeyFromText derive;
  std::size_t size;
};
const PhraseCase kPhraseForms[] = {{"8 bytes", ZorvatCorelib::desKeyFromText, 8},
                                   {"16 bytes", ZorvatCorelib::desKey2FromText, 16},
                                   {"24 bytes", ZorvatCorelib::desKey3FromText, 24}};

// Takes the phrase by value so the wipe hits a copy, and writes exactly form.size bytes into a
// fresh string.
std::string derive(const PhraseCase& form, std::string phrase) {
  std::string key(form.size, '\0');
  form.derive(phrase.data(), reinterpret_cast<unsigned char*>(key.data()));
  return key;
}

// After each derivation every phrase byte must be zero and the saved three-key schedules must
// compare equal. This shows that deriving a key leaves the registers used by desTripleBlock alone.
TEST(DesKeyFromText, WipesThePhraseAndKeepsTheRegisters) {
  for (const auto& form : kPhraseForms) {
    SCOPED_TRACE(form.name);
    ZorvatCorelib::desSetKey3(ubytes(fromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123")),
                              ZorvatCorelib::kDesEncipher);
    std::uint32_t before[3 * ZorvatCorelib::kDesScheduleWords];
    ZorvatCorelib::desSaveKeys(before);
    std::string phrase = "a pass phrase longer than any key length";
    std::string key(form.size, '\0');
    form.derive(phrase.data(), reinterpret_cast<unsigned char*>(key.data()));
    EXPECT_EQ(std::string(phrase.size(), '\0'), phrase);
    std::uint32_t after[3 * ZorvatCorelib::kDesScheduleWords];
    ZorvatCorelib::desSaveKeys(after);
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
  }
}

TEST(DesKeyFromText, EveryCharacterCountsExceptItsTopBit) {
  for (const auto& form : kPhraseForms) {
    SCOPED_TRACE(form.name);
    // 3 × size + 1 characters give more than three rounds of size characters, with the last round
    // holding one. The same input must give the same key.
    const std::string phrase(3 * form.size + 1, 'k');
    const std::string key = derive(form, phrase);
    EXPECT_EQ(key, derive(form, phrase));
    // Characters of later rounds, the last one alone in its round, change the key.
    for (std::size_t at : {std::size_t{0}, form.size, 3 * form.size}) {
      std::string other = phrase;
      other[at] = 'K';
      EXPECT_NE(key, derive(form, other)) << "position " << at;
    }
    std::string high = phrase;
    // Setting the top bit of a character must leave the key as it was, while the empty phrase and
    // "k" must differ.
    high[1] = static_cast<char>('k' | 0x80);
    EXPECT_EQ(key, derive(form, high));
    EXPECT_NE(derive(form, ""), derive(form, "k"));
  }
}

}  // namespace
