/*
 * Verifies a signature. init binds the public key and digest to the context, the updates feed the
 * message in order, and final compares the signature, answering true or false.
 */
#include "openssl/DigestVerify.h"

#include "openssl/Failure.h"

namespace ZorvatOpenSSL {

DigestVerify::DigestVerify() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) fail("Failed to allocate and initialize digest context");
}

DigestVerify::~DigestVerify() { EVP_MD_CTX_free(context_); }

DigestVerify& DigestVerify::setDigest(const EVP_MD* digest) {
  digest_ = digest;
  return *this;
}

DigestVerify& DigestVerify::init(const PubKey& key) {
  key_ = key.get();
  if (EVP_DigestVerifyInit(context_, nullptr, digest_, nullptr, key_) <= 0) {
    fail("Failed to hash public key to the context.");
  }
  return *this;
}

void DigestVerify::digest(const void* data, size_t length) {
  if (EVP_DigestUpdate(context_, data, length) <= 0) fail("Failed to digest.");
}

DigestVerify& DigestVerify::update(const std::string& text) {
  digest(text.data(), text.size());
  return *this;
}

DigestVerify& DigestVerify::update(const Binary& bytes) {
  digest(bytes.getData(), bytes.size());
  return *this;
}

bool DigestVerify::final(const Binary& signature) noexcept {
  // A signature with no bytes is refused without asking OpenSSL.
  if (signature.getData() != nullptr &&
      EVP_DigestVerifyFinal(context_, signature.getData(), signature.size()) == 1) {
    return true;
  }
  // The queued errors of a rejected check are dropped, so a later OpenSSL call on this thread does
  // not find them.
  clearErrors();
  return false;
}

}  // namespace ZorvatOpenSSL
