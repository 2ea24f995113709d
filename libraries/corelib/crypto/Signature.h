#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/crypto/Crypto.h"

namespace ZorvatCorelib {

// A digest of data given piece by piece, kept two ways at once: a 64-bit running hash
// ("HSH", method 1) and MD5 (RFC 1321, "MD5", method 2). Its signature text is the digest
// bytes of one of them, enciphered by a Crypto method and written in upper-case hex, on request
// behind a header naming cipher and digest:
//   C2(S2):<64 hex digits>
// With the variant flag the MD5 state starts from the start words of the key material instead
// of RFC 1321's; everything else is standard MD5.
//
// The first MD5 signature finalises the digest: add is refused from then on until reset.
// The holder creates and deletes the object; it owns nothing. One thread at a time; the
// signature operations use the shared cipher state of Crypto.
class Crypto::Signature {
 public:
  static constexpr int kMethodNone = 0;
  static constexpr int kMethodHash = 1;
  static constexpr int kMethodMD5 = 2;
  // What parseMethod gives for a text outside its table.
  static constexpr int kMethodInvalid = 3;

  // A method code above 2 at construction.
  class Signature_InvalidMethod : public Exception {
   public:
    Signature_InvalidMethod();
    ~Signature_InvalidMethod() override;
  };
  // add on a finalised digest.
  class Digest_AlreadyFinalized : public Exception {
   public:
    Digest_AlreadyFinalized();
    ~Digest_AlreadyFinalized() override;
  };
  // A signature of a digest that was given no data.
  class Signature_NoDigest : public Exception {
   public:
    Signature_NoDigest();
    ~Signature_NoDigest() override;
  };

  // The running state; method, flags and result are not part of it.
  struct State {
    std::uint32_t md5[4];
    std::uint32_t bitCount[2];  // low word first
    unsigned char block[64];
    std::uint64_t hash;
  };

  Signature(int method, bool variant);

  // Empty again: same method and variant, start state taken from the key material in force.
  void reset();
  // Feeds every byte to both digests; an empty text counts as data too.
  void add(const std::string& data);
  State getState() const;
  // A finalised digest stays finalised.
  void setState(const State& state);

  // Digest method 0 means the object's own. Cipher failures of Crypto pass through.
  std::string getSignature(int cipherMethod, bool withHeader, int digestMethod);
  // The verification aid: this digest's signature in the form of a given one. A text without
  // ':' is bare and gives the method-3 form without header; otherwise the header's cipher and
  // digest names (or codes) select the methods and the result carries a header in codes.
  std::string getSignatureLike(const std::string& signature);
  // Whether text has the form of a 71-character header signature or of 32 hex digits.
  static bool isSignature(const std::string& text);

  // "NON", "HSH", "MD5"; "-ERROR-" for any other code.
  static std::string getMethodName(int method);
  // "S0", "S1", "S2"; "-ERROR-" for any other code.
  static std::string getMethodCode(int method);
  static int parseMethod(const std::string& text);

 private:
  std::string digestBytes(int method);
  // The MD5 part of add: bit count, partial block, compression of full blocks.
  void absorb(const unsigned char* data, std::size_t length);
  void compress(const unsigned char* block);
  void finalise();

  std::int32_t method_;
  std::uint64_t hash_;
  std::uint32_t md5_[4];
  std::uint32_t bitCount_[2];
  unsigned char block_[64];
  bool variant_;
  bool dataAdded_;
  bool finalised_;
  unsigned char result_[16];
};

}  // namespace ZorvatCorelib
