#pragma once

#include <openssl/evp.h>

#include <string>

#include "openssl/PKey.h"
#include "openssl/XPKey.h"

namespace ZorvatOpenSSL {

// An RSA public key, read from a PEM file or shared from a key the caller holds (a private
// key serves too), and the PubKey view that verifies with it. Failures throw
// ZorvatCorelib::Exception.
class RsaPubKey : public XPubKey<rsa_st*> {
 public:
  // The file holds the key in SubjectPublicKeyInfo PEM ("-----BEGIN PUBLIC KEY-----"); the
  // bare PKCS#1 form and certificates are refused.
  explicit RsaPubKey(const std::string& fileName);
  explicit RsaPubKey(EVP_PKEY* key);

  // Writes the public key in SubjectPublicKeyInfo PEM.
  void write(const std::string& fileName) const override;
  PubKey toPubKey() const override;
};

}  // namespace ZorvatOpenSSL
