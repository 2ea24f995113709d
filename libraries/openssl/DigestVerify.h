#pragma once

#include <openssl/evp.h>

#include <string>

#include "openssl/Binary.h"
#include "openssl/DigestX.h"
#include "openssl/PKey.h"

namespace ZorvatOpenSSL {

// Checks a signature over a message with a public key, the counterpart of DigestSign. Used
// once: setDigest, init, the updates in message order, final. It owns its digest context; the
// key view must stay valid until final. Set-up and digest failures throw
// ZorvatCorelib::Exception; final only answers.
class DigestVerify : public DigestX {
 public:
  DigestVerify();
  ~DigestVerify() override;
  DigestVerify(const DigestVerify&) = delete;
  DigestVerify& operator=(const DigestVerify&) = delete;

  DigestVerify& setDigest(const EVP_MD* digest) override;
  DigestVerify& init(const PubKey& key);
  DigestVerify& update(const std::string& text) override;
  DigestVerify& update(const Binary& bytes) override;
  // True only when the signature matches the message. A wrong signature, one of the wrong
  // length and any OpenSSL error all give false; nothing is thrown.
  bool final(const Binary& signature) noexcept;

 private:
  void digest(const void* data, size_t length);

  const EVP_MD* digest_ = nullptr;
  EVP_MD_CTX* context_;
  EVP_PKEY* key_ = nullptr;
};

}  // namespace ZorvatOpenSSL
