#pragma once

#include <openssl/evp.h>

#include <string>

#include "openssl/Binary.h"
#include "openssl/DigestX.h"
#include "openssl/PKey.h"

namespace ZorvatOpenSSL {

// Signs a message with a private key over a message digest (with SHA-256 and an RSA key: an
// RSA PKCS#1 v1.5 signature, as long as the key's modulus). Used once: setDigest, init, the
// updates in message order, final; afterwards the BinaryIO part describes the signature and
// getBinary() hands the caller an owned copy. The signer owns its digest context and the
// signature buffer; the key view must stay valid until final. Failures throw
// ZorvatCorelib::Exception.
class DigestSign : public DigestX, public BinaryIO {
 public:
  DigestSign();
  ~DigestSign() override;
  DigestSign(const DigestSign&) = delete;
  DigestSign& operator=(const DigestSign&) = delete;

  DigestSign& setDigest(const EVP_MD* digest) override;
  DigestSign& init(const PriKey& key);
  DigestSign& update(const std::string& text) override;
  DigestSign& update(const Binary& bytes) override;
  DigestSign& final();

 private:
  void digest(const void* data, size_t length);

  const EVP_MD* digest_ = nullptr;
  size_t signatureLength_ = 0;
  EVP_MD_CTX* context_;
  unsigned char* signature_ = nullptr;
};

}  // namespace ZorvatOpenSSL
