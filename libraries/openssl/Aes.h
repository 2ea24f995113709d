#pragma once

#include <openssl/evp.h>

#include <istream>
#include <ostream>
#include <string>

namespace ZorvatOpenSSL {

// Runs one EVP block cipher over a whole input stream into an output stream, 1024 bytes at a
// time, so that data of any size passes through two fixed buffers. Padding is the cipher's
// default (PKCS#7 for the block modes); deciphering checks it in the final step.
//
// Used once, in this order: choose the direction, setMode, setKey, setIv, setInput, setOutput,
// execute. setMode comes first because it fixes the key and IV lengths that setKey and setIv
// check. The object owns its cipher context and copies of the key and IV (wiped when it goes);
// the streams are borrowed and must outlive execute. Every failure throws
// ZorvatCorelib::Exception.
class Aes {
 public:
  Aes();
  virtual ~Aes();
  Aes(const Aes&) = delete;
  Aes& operator=(const Aes&) = delete;

  Aes& setEncrypt();
  Aes& setDecrypt();
  Aes& setMode(const EVP_CIPHER* cipher);
  // REQUIRES: setMode has been called.
  Aes& setKey(const std::string& key);
  Aes& setIv(const std::string& iv);
  Aes& setInput(std::istream& input);
  Aes& setOutput(std::ostream& output);
  void execute();

 private:
  static constexpr int kChunk = 1024;

  EVP_CIPHER_CTX* context_;
  std::string key_;
  std::string iv_;
  bool keySet_ = false;
  bool ivSet_ = false;
  std::istream* input_ = nullptr;
  std::ostream* output_ = nullptr;
  int keyLength_ = -1;
  int ivLength_ = -1;
  // 1 encrypt, 0 decrypt, -1 unset: OpenSSL then keeps the context's direction (decrypt).
  int direction_ = -1;
};

}  // namespace ZorvatOpenSSL
