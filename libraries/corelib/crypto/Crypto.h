#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "corelib/base/Exception.h"

namespace ZorvatCorelib {

// The core library's own ciphers, which turn a text into a byte string and, for methods 1 and
// 2, back:
//   0 "NON" ("C0")  the text unchanged
//   1 "DES" ("C1")  single DES, each 8-byte block by itself, of the prepared input
//   2 "AES" ("C2")  AES-256, each 16-byte block by itself, of the prepared input
//   3 (no name)     DES of the text's first 16 bytes as two blocks; 16 bytes, one way only
// Prepared input: the decimal length of the escaped text, a line feed, the escaped text (NUL
// written as backslash '0', a backslash doubled), zero bytes up to the block size; "abc" for
// method 1 is "3\nabc\0\0\0". Nothing authenticates a cipher text: a wrong key or damaged bytes
// that pass the length checks decipher to a wrong text without error.
//
// Key material is process-wide: built-in constants unless an installation's own keys were set
// (setKeyMaterial). Thread rule: the DES registers and the key material are shared and
// unguarded, so cipher operations must not run in two threads at once. Never instantiated.
class Crypto {
 public:
  Crypto() = delete;

  class Signature;  // the digest object, corelib/crypto/Signature.h

  static constexpr int kMethodNone = 0;
  static constexpr int kMethodDES = 1;
  static constexpr int kMethodAES = 2;
  static constexpr int kMethodDES16 = 3;
  // What parseMethod gives for a text outside its table.
  static constexpr int kMethodInvalid = 4;

  // A method code outside 0-3 to encipher, outside 0-2 to decipher.
  class Crypto_InvalidMethod : public Exception {
   public:
    Crypto_InvalidMethod();
    ~Crypto_InvalidMethod() override;
  };
  // Empty text to encipher with methods 1-3; a cipher text of a wrong length; a length prefix
  // that is too long, lacks its line feed or promises more bytes than there are.
  class Crypto_InvalidInput : public Exception {
   public:
    Crypto_InvalidInput();
    ~Crypto_InvalidInput() override;
  };
  // "@out-of-memory{Out of memory};": no buffer for the result.
  class Crypto_OutOfMemory : public Exception {
   public:
    Crypto_OutOfMemory();
    ~Crypto_OutOfMemory() override;
  };

  // Keys of the cipher methods and the start words of the variant MD5 digest
  // (Crypto::Signature). Whoever writes data-log check lines and whoever verifies them must
  // use the same material.
  struct KeyMaterial {
    std::array<unsigned char, 32> aes;      // method 2
    std::array<unsigned char, 24> des;      // method 1; only the first 8 bytes take part
    std::array<unsigned char, 8> des16;     // method 3
    std::array<std::uint32_t, 4> md5Start;  // A, B, C, D
  };
  static const KeyMaterial& builtInKeys();
  static const KeyMaterial& keyMaterial();
  // Every later cipher operation and every digest made or reset later uses these keys.
  static void setKeyMaterial(const KeyMaterial& keys);

  static std::string encrypt(const std::string& text, int method);
  static std::string decrypt(const std::string& text, int method);
  static std::string encryptDES(const std::string& text);
  static std::string encryptAES(const std::string& text);
  static std::string encryptDES16(const std::string& text);
  static std::string decryptDES(const std::string& text);
  static std::string decryptAES(const std::string& text);

  // "NON", "DES", "AES"; "-ERROR-" for any other code, 3 included.
  static std::string getMethodName(int method);
  // "C0", "C1", "C2"; "-ERROR-" for any other code, 3 included.
  static std::string getMethodCode(int method);
  // Names and codes of methods 0-2 to their numbers, any other text to kMethodInvalid.
  static int parseMethod(const std::string& text);

  // Steps shared by the methods.
  // Throws Crypto_InvalidInput for an empty text.
  static void requireInput(const std::string& text);
  // The prepared input for the block size; with raw only the zero padding of text.
  static std::string prepareInput(const std::string& text, std::size_t blockSize, bool raw);
  // length zero bytes, or Crypto_OutOfMemory.
  static std::string allocate(std::size_t length);
  // text's length, which must be a positive multiple of blockSize, else Crypto_InvalidInput.
  static std::size_t requireBlocks(const std::string& text, std::size_t blockSize);
  // The length prefix of deciphered bytes: up to 10 characters read as strtoul reads base 10,
  // kept to 32 bits; position is set just past its line feed. Crypto_InvalidInput when no line
  // feed follows within 11 characters.
  static std::uint32_t readLength(const std::string& plain, std::size_t& position);
};

}  // namespace ZorvatCorelib
