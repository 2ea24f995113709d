#pragma once

#include <cstddef>
#include <cstdint>

namespace ZorvatCorelib {

// Round keys of one AES key (FIPS 197): the key expansion for enciphering and, for
// deciphering, the round keys of the equivalent inverse cipher. A plain value; the cipher
// methods make one per call.
struct AesContext {
  std::uint32_t encipherKeys[64] = {};
  std::uint32_t decipherKeys[64] = {};
  int rounds = 0;  // 10, 12 or 14 once a key was expanded
};

// The AES unit of the core library's ciphers. Its lookup tables (S-box, inverse S-box, four
// forward and four reverse round tables, round constants, and the tables that turn round keys
// into those of the inverse cipher) are process-wide, built once at the first key expansion
// and read-only afterwards; building them is safe from any thread.

// Builds the tables unless they exist.
void aesMakeTables();
// A key of 128, 192 or 256 bits; any other size returns and leaves the context as it was.
void aesExpandKey(AesContext& context, const unsigned char* key, int bits);
// One 16-byte block; in and out may be the same buffer.
void aesEncryptBlock(const AesContext& context, const unsigned char* in, unsigned char* out);
void aesDecryptBlock(const AesContext& context, const unsigned char* in, unsigned char* out);
// Cipher block chaining over length bytes; chain is the 16-byte chaining value, left at the
// value that continues the chain. In and out may be the same buffer.
// REQUIRES: length is a multiple of 16.
void aesCbcEncrypt(const AesContext& context, unsigned char* chain, const unsigned char* in,
                   unsigned char* out, std::size_t length);
void aesCbcDecrypt(const AesContext& context, unsigned char* chain, const unsigned char* in,
                   unsigned char* out, std::size_t length);

}  // namespace ZorvatCorelib
