#pragma once

#include <openssl/evp.h>

#include <string>

#include "openssl/Binary.h"

namespace ZorvatOpenSSL {

// A message being digested for a signature: any sequence of texts and byte runs, digested in
// the order given. Every operation returns the object so that calls chain.
class DigestX {
 public:
  virtual ~DigestX() = default;

  virtual DigestX& setDigest(const EVP_MD* digest) = 0;
  // Every byte of the text, NUL bytes included.
  virtual DigestX& update(const std::string& text) = 0;
  virtual DigestX& update(const Binary& bytes) = 0;
};

}  // namespace ZorvatOpenSSL
