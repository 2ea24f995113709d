/*
 * Computes two digests of one byte stream side by side: add folds each byte into a 64-bit
 * multiply-and-add hash and hands the bytes to absorb, which buffers them into 64-byte blocks for
 * compress, the MD5 block step. finalise pads the stream, stores the 16-byte result and blocks
 * further add until reset. getSignature takes the digest bytes from digestBytes, has Crypto
 * encipher them and writes them as hex with an optional header; getSignatureLike reads such a
 * header to pick the methods.
 */
#include "corelib/crypto/Signature.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "corelib/base/StringTools.h"
#include "corelib/crypto/HexTools.h"

namespace ZorvatCorelib {

namespace {

constexpr char kError[] = "-ERROR-";

// The running hash: hash = hash * multiplier + byte, modulo 2^64.
constexpr std::uint64_t kHashStart = 0x9e6964032728f65eULL;
constexpr std::uint64_t kHashMultiplier = 0xbcf7d1ec227b1b45ULL;

constexpr std::uint32_t kStandardStart[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// The additive constants of RFC 1321: the integer part of 2^32 * |sin(i + 1)|.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left rotations of each round, four per round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr char kHexDigits[] = "abcdefABCDEF0123456789";

std::uint32_t loadLittle(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

void storeLittle(std::uint32_t word, unsigned char* p) {
  p[0] = static_cast<unsigned char>(word);
  p[1] = static_cast<unsigned char>(word >> 8);
  p[2] = static_cast<unsigned char>(word >> 16);
  p[3] = static_cast<unsigned char>(word >> 24);
}

bool allHex(const std::string& text, std::size_t from) {
  return text.find_first_not_of(kHexDigits, from) == std::string::npos;
}

}  // namespace

Crypto::Signature::Signature_InvalidMethod::Signature_InvalidMethod() {
  name_ = "Signature_InvalidMethod";
}
Crypto::Signature::Signature_InvalidMethod::~Signature_InvalidMethod() = default;

Crypto::Signature::Digest_AlreadyFinalized::Digest_AlreadyFinalized() {
  name_ = "Digest_AlreadyFinalized";
}
Crypto::Signature::Digest_AlreadyFinalized::~Digest_AlreadyFinalized() = default;

Crypto::Signature::Signature_NoDigest::Signature_NoDigest() { name_ = "Signature_NoDigest"; }
Crypto::Signature::Signature_NoDigest::~Signature_NoDigest() = default;

Crypto::Signature::Signature(int method, bool variant) : method_(method), variant_(variant) {
  // Only codes above kMethodMD5 are refused; reset comes after the initialisers because it reads
  // variant_.
  if (method > kMethodMD5) throw Signature_InvalidMethod();
  reset();
}

void Crypto::Signature::reset() {
  hash_ = kHashStart;
  // Read at every reset, so the key material in force at that moment decides the start words.
  const std::uint32_t* start = variant_ ? Crypto::keyMaterial().md5Start.data() : kStandardStart;
  std::memcpy(md5_, start, sizeof md5_);
  bitCount_[0] = bitCount_[1] = 0;
  std::memset(block_, 0, sizeof block_);
  std::memset(result_, 0, sizeof result_);
  dataAdded_ = false;
  finalised_ = false;
}

void Crypto::Signature::add(const std::string& data) {
  if (finalised_) throw Digest_AlreadyFinalized();
  // Under _WIN32 a byte of 0x80 or more is sign-extended: 0xFF adds 2^64 - 1, that is subtracts 1
  // modulo 2^64, where other builds add 255.
  for (const char c : data) {
#ifdef _WIN32
    // Verifiers of that build read the bytes as signed values.
    hash_ = hash_ * kHashMultiplier + static_cast<std::uint64_t>(static_cast<signed char>(c));
#else
    hash_ = hash_ * kHashMultiplier + static_cast<unsigned char>(c);
#endif
  }
  absorb(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // Set even for empty data, so a digest given only empty texts can be signed.
  dataAdded_ = true;
}

void Crypto::Signature::absorb(const unsigned char* data, std::size_t length) {
  // Bytes waiting in block_, taken from the count before it grows; the low word alone suffices
  // since 2^32 bits is a whole number of blocks. Example: 100 bytes so far give 800 bits and 36
  // waiting bytes.
  std::size_t used = bitCount_[0] >> 3 & 63;
  const std::uint64_t bits =
      (std::uint64_t{bitCount_[1]} << 32 | bitCount_[0]) + (std::uint64_t{length} << 3);
  bitCount_[0] = static_cast<std::uint32_t>(bits);
  bitCount_[1] = static_cast<std::uint32_t>(bits >> 32);
  // Example: used 60 and length 10 take 4 bytes, compress the filled block and leave 6 bytes for
  // the steps below; a block that is still short returns with the bytes buffered.
  if (used > 0) {
    const std::size_t take = std::min(length, 64 - used);
    std::memcpy(block_ + used, data, take);
    data += take;
    length -= take;
    used += take;
    if (used < 64) return;
    compress(block_);
  }
  for (; length >= 64; data += 64, length -= 64) compress(data);
  // The rest, under 64 bytes, starts the next partial block at offset 0.
  std::memcpy(block_, data, length);
}

void Crypto::Signature::compress(const unsigned char* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = loadLittle(block + 4 * i);
  std::uint32_t a = md5_[0];
  std::uint32_t b = md5_[1];
  std::uint32_t c = md5_[2];
  std::uint32_t d = md5_[3];
  for (int i = 0; i < 64; ++i) {
    // Each 16-step round has its own mix and word order: step 17 (round 1) reads word (5 * 17 + 1)
    // & 15 = 6, and step 33 (round 2) reads word (3 * 33 + 5) & 15 = 8.
    const int round = i / 16;
    std::uint32_t mixed;
    int word;
    switch (round) {
      case 0:
        mixed = (b & c) | (~b & d);
        word = i;
        break;
      case 1:
        mixed = (b & d) | (c & ~d);
        word = (5 * i + 1) & 15;
        break;
      case 2:
        mixed = b ^ c ^ d;
        word = (3 * i + 5) & 15;
        break;
      default:
        mixed = c ^ (b | ~d);
        word = (7 * i) & 15;
        break;
    }
    const std::uint32_t rotated = std::rotl(a + mixed + kSine[i] + x[word], kShifts[round][i & 3]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  // The block's result is added to the chaining words, not stored over them.
  md5_[0] += a;
  md5_[1] += b;
  md5_[2] += c;
  md5_[3] += d;
}

void Crypto::Signature::finalise() {
  unsigned char length[8];
  // Captured before padding, since absorbing the padding raises bitCount_.
  storeLittle(bitCount_[0], length);
  storeLittle(bitCount_[1], length + 4);
  // A 0x80 byte and zeros up to 56 bytes into a block, then the bit count.
  static constexpr unsigned char kPadding[64] = {0x80};
  const std::size_t used = bitCount_[0] >> 3 & 63;
  // Padding ends 56 bytes into a block so that the 8 count bytes finish it: used 20 gives 36
  // bytes, and used 60 gives 120 - 60 = 60, running into a second block.
  absorb(kPadding, used < 56 ? 56 - used : 120 - used);
  absorb(length, sizeof length);
  for (int i = 0; i < 4; ++i) storeLittle(md5_[i], result_ + 4 * i);
  finalised_ = true;
}

Crypto::Signature::State Crypto::Signature::getState() const {
  State state;
  std::memcpy(state.md5, md5_, sizeof md5_);
  std::memcpy(state.bitCount, bitCount_, sizeof bitCount_);
  std::memcpy(state.block, block_, sizeof block_);
  state.hash = hash_;
  return state;
}

// The flags are untouched, so a state put into a fresh object still needs an add before
// getSignature signs it.
void Crypto::Signature::setState(const State& state) {
  std::memcpy(md5_, state.md5, sizeof md5_);
  std::memcpy(bitCount_, state.bitCount, sizeof bitCount_);
  std::memcpy(block_, state.block, sizeof block_);
  hash_ = state.hash;
}

std::string Crypto::Signature::digestBytes(int method) {
  switch (method) {
    case kMethodHash:
      // The hash never finalises, so HSH signatures can be taken while data is still being added.
      return StringTools::toString(static_cast<unsigned long long>(hash_));
    case kMethodMD5:
      // Only the first MD5 request finalises; later ones return result_ as stored.
      if (!finalised_) finalise();
      return std::string(reinterpret_cast<const char*>(result_), sizeof result_);
    default:
      return std::string();
  }
}

std::string Crypto::Signature::getSignature(int cipherMethod, bool withHeader, int digestMethod) {
  if (!dataAdded_) throw Signature_NoDigest();
  if (digestMethod == kMethodNone) digestMethod = method_;
  const std::string hex = HexTools::toHex(Crypto::encrypt(digestBytes(digestMethod), cipherMethod));
  if (!withHeader) return hex;
  return Crypto::getMethodCode(cipherMethod) + "(" + getMethodCode(digestMethod) + "):" + hex;
}

std::string Crypto::Signature::getSignatureLike(const std::string& signature) {
  const std::size_t colon = signature.find(':');
  if (colon == std::string::npos) {
    if (!dataAdded_) throw Signature_NoDigest();
    return HexTools::toHex(Crypto::encryptDES16(digestBytes(method_)));
  }
  const std::string header = signature.substr(0, colon);
  // Example: "C2(S2)" gives cipher "C2" and digest "S2". Without ')' the digest name runs to the
  // header's end; without '(' the digest name stays empty and parses as kMethodInvalid.
  const std::size_t open = header.find('(');
  const std::string cipherName = header.substr(0, open);
  std::string digestName;
  if (open != std::string::npos) {
    const std::size_t close = header.find(')', open + 1);
    digestName = header.substr(open + 1, close == std::string::npos ? close : close - open - 1);
  }
  // The unqualified parseMethod is this class's own, distinct from Crypto's.
  return getSignature(Crypto::parseMethod(cipherName), true, parseMethod(digestName));
}

bool Crypto::Signature::isSignature(const std::string& text) {
  // 71 is the 7-character "Cx(Sx):" header plus 64 digits; the method digits at positions 1 and 4
  // are not checked, and kHexDigits admits lower case.
  if (text.size() == 32) return allHex(text, 0);
  return text.size() == 71 && text[0] == 'C' && text[2] == '(' && text[3] == 'S' &&
         text[5] == ')' && text[6] == ':' && allHex(text, 7);
}

std::string Crypto::Signature::getMethodName(int method) {
  switch (method) {
    case kMethodNone:
      return "NON";
    case kMethodHash:
      return "HSH";
    case kMethodMD5:
      return "MD5";
    default:
      return kError;
  }
}

std::string Crypto::Signature::getMethodCode(int method) {
  switch (method) {
    case kMethodNone:
      return "S0";
    case kMethodHash:
      return "S1";
    case kMethodMD5:
      return "S2";
    default:
      return kError;
  }
}

int Crypto::Signature::parseMethod(const std::string& text) {
  // Any other text, the empty one included, gives kMethodInvalid.
  if (text == "NON" || text == "S0") return kMethodNone;
  if (text == "HSH" || text == "S1") return kMethodHash;
  if (text == "MD5" || text == "S2") return kMethodMD5;
  return kMethodInvalid;
}

}  // namespace ZorvatCorelib
