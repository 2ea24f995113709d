/*
 * Enciphers and deciphers texts under the process-wide key material by handing blocks to the DES
 * and AES units. encrypt and decrypt only dispatch on the method code. Methods 1 and 2 check the
 * text, build the prepared input with prepareInput, set the key and encipher the buffer block by
 * block in place. Deciphering checks the block count, deciphers into a fresh buffer, then
 * takePlainText reads the length prefix with readLength and unescapes that many bytes. Each call
 * reads currentKeys as it stands at that moment and sets the DES registers or a local AES context
 * itself before using them.
 */
#include "corelib/crypto/Crypto.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "corelib/base/StringTools.h"
#include "corelib/crypto/Aes.h"
#include "corelib/crypto/Des.h"

namespace ZorvatCorelib {

namespace {

// Returned by getMethodName and getMethodCode for any code they do not know; parseMethod maps it
// to kMethodInvalid.
constexpr char kError[] = "-ERROR-";
// Block sizes of the two ciphers; the prepared input is padded to a multiple of the one in use.
constexpr std::size_t kDesBlockSize = 8;
constexpr std::size_t kAesBlockSize = 16;
// Longest length prefix: the ten digits of a 32-bit length.
constexpr std::size_t kMaxPrefixLength = 10;

// Installations without a key file of their own sign and verify with these.
constexpr Crypto::KeyMaterial kBuiltInKeys = {
    {0xf8, 0x31, 0x83, 0xba, 0x00, 0x03, 0x7f, 0x82, 0x7a, 0xd6, 0x59,
     0x86, 0xcf, 0xfc, 0xa2, 0x1f, 0xf6, 0xa7, 0x7d, 0x2a, 0x7a, 0xec,
     0x42, 0x81, 0x9c, 0x96, 0xa1, 0x33, 0x8b, 0xea, 0x2d, 0x83},
    {0x10, 0x55, 0x88, 0xdf, 0x5a, 0xc1, 0xbe, 0x27, 0xa2, 0x36, 0xed, 0x6c,
     0x12, 0x65, 0x8d, 0xb5, 0xe8, 0xc6, 0x9d, 0x57, 0x60, 0x98, 0x79, 0x66},
    {0xbc, 0x5b, 0x7c, 0x11, 0x1d, 0x62, 0xb0, 0xfe},
    {0xd632c8b3, 0x3f4adac8, 0xefdcc63f, 0x6743df5d}};

// Every cipher call reads this as it stands when the call runs; it starts as a copy of the
// built-in set, and setKeyMaterial overwrites it whole, so a reference from keyMaterial sees later
// changes.
Crypto::KeyMaterial currentKeys = kBuiltInKeys;

// A one-character string holding NUL, built with a count because a NUL inside a literal would end
// a C string; escape and unescape take it as the character to replace.
const std::string kNul(1, '\0');

// Views a string's bytes as unsigned char for the cipher functions; the non-const form lets blocks
// be enciphered in place.
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The promised bytes after the length prefix, unescaped; the zero padding after them is
// ignored.
std::string takePlainText(const std::string& plain) {
  std::size_t position = 0;
  // For "3\nabc\0\0\0" this gives length 3 and position 2, leaving 6 bytes, so the 3 promised
  // bytes fit.
  const std::uint32_t length = Crypto::readLength(plain, position);
  // readLength leaves position at most plain.size(), so this subtraction cannot wrap.
  if (plain.size() - position < length) throw Crypto::Crypto_InvalidInput();
  return StringTools::unescape(plain.substr(position, length), "0", kNul, '\\');
}

}  // namespace

Crypto::Crypto_InvalidMethod::Crypto_InvalidMethod() { name_ = "Crypto_InvalidMethod"; }
Crypto::Crypto_InvalidMethod::~Crypto_InvalidMethod() = default;

Crypto::Crypto_InvalidInput::Crypto_InvalidInput() { name_ = "Crypto_InvalidInput"; }
Crypto::Crypto_InvalidInput::~Crypto_InvalidInput() = default;

// Only this exception hands a message to the base; name_ is set in each constructor body.
Crypto::Crypto_OutOfMemory::Crypto_OutOfMemory() : Exception("@out-of-memory{Out of memory};") {
  name_ = "Crypto_OutOfMemory";
}
Crypto::Crypto_OutOfMemory::~Crypto_OutOfMemory() = default;

const Crypto::KeyMaterial& Crypto::builtInKeys() { return kBuiltInKeys; }
const Crypto::KeyMaterial& Crypto::keyMaterial() { return currentKeys; }
void Crypto::setKeyMaterial(const KeyMaterial& keys) { currentKeys = keys; }

// Method 0 returns the text unchanged, even when empty, because only methods 1-3 call
// requireInput.
std::string Crypto::encrypt(const std::string& text, int method) {
  switch (method) {
    case kMethodNone:
      return text;
    case kMethodDES:
      return encryptDES(text);
    case kMethodAES:
      return encryptAES(text);
    case kMethodDES16:
      return encryptDES16(text);
    default:
      throw Crypto_InvalidMethod();
  }
}

std::string Crypto::decrypt(const std::string& text, int method) {
  switch (method) {
    case kMethodNone:
      return text;
    case kMethodDES:
      return decryptDES(text);
    case kMethodAES:
      return decryptAES(text);
    default:  // method 3 keeps only 16 bytes of its text: it cannot be undone
      throw Crypto_InvalidMethod();
  }
}

std::string Crypto::encryptDES(const std::string& text) {
  requireInput(text);
  std::string buffer = prepareInput(text, kDesBlockSize, false);
  // Bytes 8-15 go to a register that single DES does not read.
  desSetKey2(currentKeys.des.data(), kDesEncipher);
  // Blocks are enciphered on their own, in order and in place; the buffer is a multiple of 8
  // bytes, so the loop ends on a block boundary.
  for (std::size_t at = 0; at < buffer.size(); at += kDesBlockSize) {
    desBlock(bytes(buffer) + at, bytes(buffer) + at);
  }
  return buffer;
}

std::string Crypto::encryptAES(const std::string& text) {
  requireInput(text);
  std::string buffer = prepareInput(text, kAesBlockSize, false);
  AesContext context;
  // The 256-bit key is expanded afresh into a local context on every call, so no AES key state
  // outlives the call.
  aesExpandKey(context, currentKeys.aes.data(), 256);
  for (std::size_t at = 0; at < buffer.size(); at += kAesBlockSize) {
    aesEncryptBlock(context, bytes(buffer) + at, bytes(buffer) + at);
  }
  return buffer;
}

std::string Crypto::encryptDES16(const std::string& text) {
  requireInput(text);
  // Always 16 zero bytes: a longer text is cut to 16 bytes, a shorter one is zero-filled, and no
  // length is kept.
  std::string buffer = allocate(2 * kDesBlockSize);
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size()));
  // Only the main register is set; both halves are enciphered separately under the same key.
  desSetKey(currentKeys.des16.data(), kDesEncipher);
  desBlock(bytes(buffer), bytes(buffer));
  desBlock(bytes(buffer) + kDesBlockSize, bytes(buffer) + kDesBlockSize);
  return buffer;
}

std::string Crypto::decryptDES(const std::string& text) {
  requireBlocks(text, kDesBlockSize);
  // The blocks go into a fresh buffer of the same size, so text is left untouched when
  // takePlainText throws.
  std::string plain = allocate(text.size());
  desSetKey2(currentKeys.des.data(), kDesDecipher);
  for (std::size_t at = 0; at < text.size(); at += kDesBlockSize) {
    desBlock(bytes(text) + at, bytes(plain) + at);
  }
  return takePlainText(plain);
}

std::string Crypto::decryptAES(const std::string& text) {
  // Empty or partial-block input is rejected before any key is expanded.
  requireBlocks(text, kAesBlockSize);
  std::string plain = allocate(text.size());
  AesContext context;
  aesExpandKey(context, currentKeys.aes.data(), 256);
  for (std::size_t at = 0; at < text.size(); at += kAesBlockSize) {
    aesDecryptBlock(context, bytes(text) + at, bytes(plain) + at);
  }
  return takePlainText(plain);
}

std::string Crypto::getMethodName(int method) {
  switch (method) {
    case kMethodNone:
      return "NON";
    case kMethodDES:
      return "DES";
    case kMethodAES:
      return "AES";
    default:
      return kError;
  }
}

std::string Crypto::getMethodCode(int method) {
  switch (method) {
    case kMethodNone:
      return "C0";
    case kMethodDES:
      return "C1";
    case kMethodAES:
      return "C2";
    default:
      return kError;
  }
}

// For methods 0-2 this inverts both getMethodName and getMethodCode; comparisons are exact, so
// "des" or " AES" give kMethodInvalid.
int Crypto::parseMethod(const std::string& text) {
  if (text == "NON" || text == "C0") return kMethodNone;
  if (text == "DES" || text == "C1") return kMethodDES;
  if (text == "AES" || text == "C2") return kMethodAES;
  return kMethodInvalid;
}

void Crypto::requireInput(const std::string& text) {
  if (text.empty()) throw Crypto_InvalidInput();
}

std::string Crypto::prepareInput(const std::string& text, std::size_t blockSize, bool raw) {
  try {
    std::string prefix;
    std::string escaped;
    if (!raw) {
      // The text is escaped first, so the prefix counts escaped bytes, which is what takePlainText
      // reads back before unescaping.
      escaped = StringTools::escape(text, kNul, "0", '\\');
      prefix = StringTools::toString(static_cast<unsigned long long>(escaped.size())) + '\n';
    }
    const std::string& body = raw ? text : escaped;
    const std::size_t used = prefix.size() + body.size();
    // Rounds up to the block size: with block 8, a used of 5 gives 8, a used of 16 gives 16 with
    // no extra block, and a raw empty text gives 0.
    const std::size_t padded = (used + blockSize - 1) / blockSize * blockSize;
    std::string buffer = allocate(padded);
    std::memcpy(buffer.data(), prefix.data(), prefix.size());
    std::memcpy(buffer.data() + prefix.size(), body.data(), body.size());
    return buffer;
  } catch (const std::bad_alloc&) {
    throw Crypto_OutOfMemory();
  }
}

std::string Crypto::allocate(std::size_t length) {
  try {
    return std::string(length, '\0');
  } catch (const std::bad_alloc&) {
    throw Crypto_OutOfMemory();
  } catch (const std::length_error&) {
    throw Crypto_OutOfMemory();
  }
}

std::size_t Crypto::requireBlocks(const std::string& text, std::size_t blockSize) {
  if (text.empty() || text.size() % blockSize != 0) throw Crypto_InvalidInput();
  return text.size();
}

std::uint32_t Crypto::readLength(const std::string& plain, std::size_t& position) {
  // At most kMaxPrefixLength digits and the line feed are scanned; a shorter plain text limits the
  // scan to its size.
  const std::size_t limit = std::min(plain.size(), kMaxPrefixLength + 1);
  std::size_t end = 0;
  while (end < limit && plain[end] != '\n') ++end;
  // Reached when no line feed lies within the scanned bytes, including for an empty plain text.
  if (end == limit) throw Crypto_InvalidInput();
  position = end + 1;
  return StringTools::toUInt32(plain.substr(0, end));
}

}  // namespace ZorvatCorelib
