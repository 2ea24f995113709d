#pragma once

#include <openssl/evp.h>

namespace ZorvatOpenSSL {

// A view of an OpenSSL key that a key holder (XPKey) owns; it must not outlive that holder.
// PriKey and PubKey mark what the view is for: signing and verifying.
class PKey {
 public:
  explicit PKey(EVP_PKEY* key) : key_(key) {}
  virtual ~PKey() = default;
  PKey(const PKey&) = default;
  PKey& operator=(const PKey&) = default;

  EVP_PKEY* get() const { return key_; }

 private:
  EVP_PKEY* key_;
};

class PriKey : public PKey {
 public:
  explicit PriKey(EVP_PKEY* key) : PKey(key) {}
};

class PubKey : public PKey {
 public:
  explicit PubKey(EVP_PKEY* key) : PKey(key) {}
};

}  // namespace ZorvatOpenSSL
