/*
 * Checks the Signature digest class: its MD5 against the RFC 1321 vectors and against OpenSSL's
 * MD5 with input in many piece sizes, a variant whose start words come from Crypto's key material,
 * and the rules of its life cycle. A Signature collects text through add() and turns it into text
 * with getSignature(cipher, header, digest). An MD5 signature closes the digest until reset(),
 * while a running-hash signature leaves it open. The text is a header such as "C2(S2):", naming
 * cipher and digest, followed by the hex of the enciphered digest. getSignatureLike() reads such a
 * header back to pick the same form, and isSignature() recognises the two accepted shapes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "corelib/crypto/Crypto.h"
#include "corelib/crypto/HexTools.h"
#include "corelib/crypto/Signature.h"

namespace {

using ZorvatCorelib::Crypto;
using ZorvatCorelib::HexTools;
using Signature = ZorvatCorelib::Crypto::Signature;

// Digest methods are passed as plain ints; parseMethod reads kMD5 from "S2" and kHash from "HSH",
// and a kHash signature carries "S1" in its header.
constexpr int kMD5 = Signature::kMethodMD5;
constexpr int kHash = Signature::kMethodHash;

// The MD5 result itself: cipher 0, no header.
std::string md5Hex(Signature& digest) { return digest.getSignature(Crypto::kMethodNone, false, 0); }

// Computes the expected hex with OpenSSL's one-shot EVP_Digest, apart from the class under test;
// EVP_Digest returns 1 on success and sets size to the digest length.
std::string referenceMD5(const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(1, EVP_Digest(text.data(), text.size(), out, &size, EVP_md5(), nullptr));
  return HexTools::toHex(std::string(reinterpret_cast<const char*>(out), size));
}

// Restores the built-in keys after a test that sets others.
class SignatureKeys : public ::testing::Test {
 protected:
  // setKeyMaterial is a static call on Crypto, so without this a changed start word would carry
  // into every later test of the run.
  void TearDown() override { Crypto::setKeyMaterial(Crypto::builtInKeys()); }
};

struct Md5Case {
  const char* text;
  const char* md5;
};

// The test suite of RFC 1321.
const Md5Case kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

// Pieces of 1, 3, 63, 64 and 200 bytes make the buffered input straddle the 64-byte MD5 block in
// different ways; the 80-character vector in pieces of 63, for example, arrives as 63 and then 17
// bytes.
TEST(SignatureMD5, PassesTheRfc1321SuiteInAnyPieces) {
  for (const auto& c : kRfc1321) {
    const std::string text = c.text;
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{64}, std::size_t{200}}) {
      SCOPED_TRACE(text + " in pieces of " + std::to_string(piece));
      Signature digest(kMD5, false);
      // An empty add() before the data must change nothing, so even the empty vector still gives
      // the hash of empty input.
      digest.add("");
      for (std::size_t at = 0; at < text.size(); at += piece) digest.add(text.substr(at, piece));
      EXPECT_EQ(c.md5, md5Hex(digest));
    }
  }
}

// Every size from 0 to 300 is tried. This covers the MD5 padding cases: with 55 bytes in the last
// block the 0x80 byte and the 8-byte length still fit, while at 56 they spill into an extra block.
// The 64, 128, 192 and 256 block edges are crossed too.
TEST(SignatureMD5, AgreesWithLibcryptoAcrossBlockAndPaddingBoundaries) {
  // The fixed seed gives the same random text on every run, so a failing size can be repeated.
  std::mt19937 random(1321);
  for (std::size_t size = 0; size <= 300; ++size) {
    std::string text(size, '\0');
    for (auto& c : text) c = static_cast<char>(random());
    Signature digest(kMD5, false);
    // Splitting at size/3 sends each text in two adds, the first of them empty for sizes below 3.
    digest.add(text.substr(0, size / 3));
    digest.add(text.substr(size / 3));
    // ASSERT stops at the first size that disagrees rather than reporting every later size as
    // well.
    ASSERT_EQ(referenceMD5(text), md5Hex(digest)) << "size " << size;
  }
  // One million 'a' characters, fed as a thousand adds of 1000 bytes, is the long-message vector
  // and runs the block loop over many blocks.
  Signature million(kMD5, false);
  const std::string thousand(1000, 'a');
  for (int i = 0; i < 1000; ++i) million.add(thousand);
  EXPECT_EQ("7707D6AE4E027C70EEA2A935C2296F21", md5Hex(million));
}

// The second constructor argument selects the variant; with the built-in keys its digest of "abc"
// must differ from standard MD5.
TEST_F(SignatureKeys, VariantDiffersFromStandardMD5OnlyInTheStartWords) {
  Signature standard(kMD5, false);
  Signature variant(kMD5, true);
  standard.add("abc");
  variant.add("abc");
  EXPECT_NE(md5Hex(standard), md5Hex(variant));

  Crypto::KeyMaterial keys = Crypto::builtInKeys();
  // These are the start words of standard MD5, so with them the variant must give the RFC 1321
  // digest of "abc"; the fixture's TearDown puts the built-in words back.
  keys.md5Start = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  Crypto::setKeyMaterial(keys);
  Signature rfcStart(kMD5, true);
  rfcStart.add("abc");
  EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", md5Hex(rfcStart));
}

// Before any add(), and again after reset(), every way of asking for a signature throws
// Signature_NoDigest, whatever cipher is asked for.
TEST(SignatureLifecycle, NoDataGivesNoSignature) {
  Signature digest(kMD5, true);
  EXPECT_THROW(digest.getSignature(Crypto::kMethodAES, true, 0), Signature::Signature_NoDigest);
  EXPECT_THROW(digest.getSignatureLike("0123456789ABCDEF0123456789ABCDEF"),
               Signature::Signature_NoDigest);
  digest.add("x");
  digest.reset();
  EXPECT_THROW(digest.getSignature(Crypto::kMethodNone, false, 0), Signature::Signature_NoDigest);
}

// An add("") counts as data: unlike never calling add(), it yields the MD5 of empty input.
TEST(SignatureLifecycle, OneEmptyTextIsSignableAsEmptyInput) {
  Signature digest(kMD5, false);
  digest.add("");
  EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", md5Hex(digest));
}

// Taking an MD5 signature finalises the digest. Later adds throw Digest_AlreadyFinalized, while a
// second request returns the same text. Only reset() opens the digest again, after which the same
// input gives the same signature.
TEST(SignatureLifecycle, MD5SignatureFinalisesUntilReset) {
  Signature digest(kMD5, true);
  digest.add("first line\n");
  const std::string first = digest.getSignature(Crypto::kMethodAES, true, 0);
  EXPECT_THROW(digest.add("more"), Signature::Digest_AlreadyFinalized);
  EXPECT_EQ(first, digest.getSignature(Crypto::kMethodAES, true, 0));

  digest.reset();
  digest.add("first line\n");
  EXPECT_EQ(first, digest.getSignature(Crypto::kMethodAES, true, 0));
}

// Asking an MD5 digest for the running hash (digest kHash) does not finalise it; the text is
// "C0(S1):" followed by the hex of a decimal number.
TEST(SignatureLifecycle, RunningHashSignatureLeavesTheDigestOpen) {
  Signature digest(kMD5, true);
  digest.add("abc");
  const std::string hash = digest.getSignature(Crypto::kMethodNone, true, kHash);
  ASSERT_EQ(0u, hash.find("C0(S1):"));
  // Skipping the 7 header characters leaves hex that must decode to 1 to 20 decimal digits with no
  // leading zero unless the number is 0.
  const std::string decimal = HexTools::fromHex(hash.substr(7));
  EXPECT_FALSE(decimal.empty());
  EXPECT_LE(decimal.size(), 20u);
  EXPECT_EQ(std::string::npos, decimal.find_first_not_of("0123456789"));
  EXPECT_TRUE(decimal == "0" || decimal[0] != '0');

  // Text added after the running-hash signature continues both the running hash and the MD5, as if
  // "abcdef" had been added in one piece.
  EXPECT_NO_THROW(digest.add("def"));
  Signature whole(kMD5, true);
  whole.add("abcdef");
  EXPECT_EQ(whole.getSignature(Crypto::kMethodNone, true, kHash),
            digest.getSignature(Crypto::kMethodNone, true, kHash));
  EXPECT_EQ(md5Hex(whole), md5Hex(digest));
}

TEST(SignatureLifecycle, RunningHashTakesEveryByte) {
  // Two texts that differ only in a byte above 0x7F must hash differently, so the high bytes enter
  // the running hash as well.
  Signature a(kHash, false);
  Signature b(kHash, false);
  a.add(std::string("ab\x80", 3));
  b.add(std::string("ab\x81", 3));
  EXPECT_NE(a.getSignature(Crypto::kMethodNone, false, 0),
            b.getSignature(Crypto::kMethodNone, false, 0));
}

TEST(SignatureState, RestoredStateContinuesFromThePointOfSaving) {
  Signature digest(kMD5, true);
  // 70 bytes is one full 64-byte block plus 6 buffered bytes, so the saved State must hold the
  // buffered tail besides the running words and the running hash.
  digest.add(std::string(70, 'p'));
  const Signature::State saved = digest.getState();
  digest.add("a detour that is undone");
  // Restoring drops the detour, so the result must equal a digest fed the 70 bytes and "xyz"
  // directly, both for MD5 and for the running hash.
  digest.setState(saved);
  digest.add("xyz");

  Signature straight(kMD5, true);
  straight.add(std::string(70, 'p') + "xyz");
  EXPECT_EQ(md5Hex(straight), md5Hex(digest));
  EXPECT_EQ(straight.getSignature(Crypto::kMethodNone, false, kHash),
            digest.getSignature(Crypto::kMethodNone, false, kHash));
}

// The state is saved before finalising, yet restoring it after md5Hex() leaves the digest
// finalised: add still throws and the signature stays the same.
TEST(SignatureState, RestoringStateDoesNotReopenAFinalisedDigest) {
  Signature digest(kMD5, true);
  digest.add("abc");
  const Signature::State saved = digest.getState();
  const std::string signature = md5Hex(digest);
  digest.setState(saved);
  EXPECT_THROW(digest.add("x"), Signature::Digest_AlreadyFinalized);
  EXPECT_EQ(signature, md5Hex(digest));
}

// Length is the header plus the hex of the enciphered 16 MD5 bytes: AES gives 7 + 64 = 71, DES 7 +
// 48 = 55, the DES16 form 12 + 32 = 44 and no cipher 7 + 32 = 39. Without the header, the same
// call returns just the hex part.
TEST(SignatureText, HasTheLengthAndHeaderOfItsCipher) {
  struct Row {
    int cipher;
    const char* header;
    std::size_t length;
  };
  // MD5 digests whose bytes hold fewer than six NUL or backslash bytes.
  const Row rows[] = {{Crypto::kMethodAES, "C2(S2):", 71},
                      {Crypto::kMethodDES, "C1(S2):", 55},
                      {Crypto::kMethodDES16, "-ERROR-(S2):", 44},
                      {Crypto::kMethodNone, "C0(S2):", 39}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.header);
    Signature digest(kMD5, true);
    digest.add("abc");
    const std::string text = digest.getSignature(r.cipher, true, 0);
    EXPECT_EQ(r.length, text.size());
    EXPECT_EQ(0u, text.find(r.header));
    EXPECT_EQ(text.substr(std::string(r.header).size()), digest.getSignature(r.cipher, false, 0));
  }
  // With the variant off and no cipher, the text is the header followed by the RFC 1321 digest of
  // "abc" unchanged.
  Signature plain(kMD5, false);
  plain.add("abc");
  EXPECT_EQ("C0(S2):900150983CD24FB0D6963F7D28E17F72",
            plain.getSignature(Crypto::kMethodNone, true, 0));
}

// The AES signature is exactly toHex of Crypto::encryptAES over the 16 raw MD5 bytes, and
// decrypting its decoded hex gives those bytes back.
TEST(SignatureText, IsTheHexOfTheEncipheredDigest) {
  Signature digest(kMD5, false);
  digest.add("abc");
  const std::string md5 = HexTools::fromHex("900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(HexTools::toHex(Crypto::encryptAES(md5)),
            digest.getSignature(Crypto::kMethodAES, false, 0));
  EXPECT_EQ(
      Crypto::decryptAES(HexTools::fromHex(digest.getSignature(Crypto::kMethodAES, false, 0))),
      md5);
}

// Each row gives a text for getSignatureLike and the cipher and digest of the signature it should
// produce; digest 3 is one that parseMethod does not know.
struct LikeCase {
  const char* given;
  const char* expectedHeader;  // nullptr: a cipher error
  int cipher;
  int digest;
};

// Only the part up to the ':' is read, so trailing text such as "0000" or "anything" is ignored;
// names such as AES, MD5 and DES select the same forms as the codes C2, S2 and C1.
const LikeCase kLike[] = {
    {"C2(S2):0000", "C2(S2):", Crypto::kMethodAES, kMD5},
    {"AES(MD5):", "C2(S2):", Crypto::kMethodAES, kMD5},
    {"DES(S2):", "C1(S2):", Crypto::kMethodDES, kMD5},
    {"NON(NON):anything", "C0(S2):", Crypto::kMethodNone, kMD5},
    {"C2(HSH):", "C2(S1):", Crypto::kMethodAES, kHash},
    {"C2(S2:", "C2(S2):", Crypto::kMethodAES, kMD5},  // no ')': the name runs to the ':'
    {"C0(XYZ):", "C0(-ERROR-):", Crypto::kMethodNone, 3},
    {"C0:", "C0(-ERROR-):", Crypto::kMethodNone, 3},  // no '(': no digest name
    {"C2(XYZ):", nullptr, 0, 0},                      // no digest bytes to encipher
    {"XYZ(S2):", nullptr, 0, 0},
    {"C3(S2):", nullptr, 0, 0},
    {":", nullptr, 0, 0},
};

TEST(SignatureLike, ReadsCipherAndDigestFromTheGivenHeader) {
  for (const auto& c : kLike) {
    SCOPED_TRACE(c.given);
    Signature digest(kMD5, true);
    digest.add("a usage data log\n");
    if (c.expectedHeader == nullptr) {
      EXPECT_ANY_THROW(digest.getSignatureLike(c.given));
      continue;
    }
    const std::string like = digest.getSignatureLike(c.given);
    // For an unknown digest name with no cipher, the result is the header alone, with no digest
    // text after it; in every other case it must equal getSignature with the row's cipher and
    // digest.
    const std::string expected = c.digest == 3 ? std::string(c.expectedHeader)
                                               : digest.getSignature(c.cipher, true, c.digest);
    EXPECT_EQ(expected, like);
    EXPECT_EQ(0u, like.find(c.expectedHeader));
  }
}

// An unknown cipher name fails as Crypto_InvalidMethod, while an unknown digest name with AES
// fails later, in the cipher, as Crypto_InvalidInput.
TEST(SignatureLike, HeaderCipherOutsideTheTableIsAnInvalidMethod) {
  Signature digest(kMD5, true);
  digest.add("x");
  EXPECT_THROW(digest.getSignatureLike("XYZ(S2):"), Crypto::Crypto_InvalidMethod);
  EXPECT_THROW(digest.getSignatureLike("C2(XYZ):"), Crypto::Crypto_InvalidInput);
}

// A text with no header at all, like these 32 hex characters, selects the DES16 form without a
// header, which is 32 characters long.
TEST(SignatureLike, BareTextGivesTheTwoBlockDesForm) {
  Signature digest(kMD5, true);
  digest.add("old data log\n");
  const std::string bare = digest.getSignatureLike("0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(32u, bare.size());
  EXPECT_EQ(digest.getSignature(Crypto::kMethodDES16, false, 0), bare);
}

// isSignature accepts a 7-character header shaped like "C2(S2):" followed by exactly 64 hex digits
// of either case, or a bare text of exactly 32 hex digits. Any other length is refused, such as
// the 55-character DES text or 66 hex digits.
TEST(SignatureForm, RecognisesOnlyTheTwoSignatureShapes) {
  const std::string hex64(64, 'A');
  struct Row {
    std::string text;
    bool expected;
  };
  const Row rows[] = {
      {"C2(S2):" + hex64, true},
      {"C2(S2):" + std::string(64, 'f'), true},
      {"C?(S?):" + hex64, true},  // positions 1 and 4 are not looked at
      {"X2(S2):" + hex64, false},
      {"C2(S2)-" + hex64, false},
      {"C2(S2):" + hex64.substr(1) + "G", false},
      {"C2(S2):" + hex64 + "AA", false},
      {"C2(S2):" + std::string(96, 'A'), false},  // the 103-character AES text
      {"C1(S2):" + std::string(48, 'A'), false},
      {std::string(32, 'a'), true},
      {std::string(33, 'a'), false},
      {std::string(31, 'a') + "g", false},
      {"", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.expected, Signature::isSignature(r.text));
  }
}

// Method 2 constructs, while 3 throws Signature_InvalidMethod. parseMethod does not accept the
// lowercase "md5" and returns 3 for it, and 3 has the code "-ERROR-".
TEST(SignatureMethods, ConstructionRefusesUnknownDigestMethods) {
  EXPECT_THROW(Signature(3, false), Signature::Signature_InvalidMethod);
  EXPECT_NO_THROW(Signature(2, false));
  EXPECT_EQ(3, Signature::parseMethod("md5"));
  EXPECT_EQ(kMD5, Signature::parseMethod("S2"));
  EXPECT_EQ(kHash, Signature::parseMethod("HSH"));
  EXPECT_EQ("-ERROR-", Signature::getMethodCode(3));
  EXPECT_EQ("MD5", Signature::getMethodName(kMD5));
}

}  // namespace
