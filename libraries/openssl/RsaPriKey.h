#pragma once

#include <openssl/evp.h>

#include <string>

#include "openssl/PKey.h"
#include "openssl/XPKey.h"

namespace ZorvatOpenSSL {

// An RSA private key, read from a PEM file or shared from a key the caller holds, and the
// PriKey view that signs with it. Failures throw ZorvatCorelib::Exception.
class RsaPriKey : public XPriKey<rsa_st*> {
 public:
  // Any unencrypted PEM form of an RSA private key that OpenSSL reads (PKCS#1 or PKCS#8). A
  // key protected by a pass phrase is refused like an unreadable one: nobody is asked for it.
  explicit RsaPriKey(const std::string& fileName);
  explicit RsaPriKey(EVP_PKEY* key);

  // Writes the key as an unencrypted PKCS#1 PEM. The file gets mode 0600, also when it
  // existed before, since anyone who can read it can sign.
  void write(const std::string& fileName) const override;
  PriKey toPriKey() const override;
};

}  // namespace ZorvatOpenSSL
