/*
 * Signs a message. init binds the private key and digest to the context, the updates feed the
 * message bytes in order, and final asks OpenSSL for the signature size, fills an owned buffer and
 * publishes it through BinaryIO.
 */
#include "openssl/DigestSign.h"

#include <openssl/crypto.h>

#include "openssl/Failure.h"

namespace ZorvatOpenSSL {

DigestSign::DigestSign() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) fail("Failed to allocate and initialize digest context");
}

DigestSign::~DigestSign() {
  EVP_MD_CTX_free(context_);
  OPENSSL_free(signature_);
}

DigestSign& DigestSign::setDigest(const EVP_MD* digest) {
  digest_ = digest;
  return *this;
}

DigestSign& DigestSign::init(const PriKey& key) {
  if (EVP_DigestSignInit(context_, nullptr, digest_, nullptr, key.get()) <= 0) {
    fail("Failed to hash private key to the context.");
  }
  return *this;
}

void DigestSign::digest(const void* data, size_t length) {
  if (EVP_DigestUpdate(context_, data, length) <= 0) fail("Failed to digest.");
}

DigestSign& DigestSign::update(const std::string& text) {
  digest(text.data(), text.size());
  return *this;
}

DigestSign& DigestSign::update(const Binary& bytes) {
  digest(bytes.getData(), bytes.size());
  return *this;
}

DigestSign& DigestSign::final() {
  size_t length = 0;
  // With a null buffer, OpenSSL only reports the largest signature size.
  if (EVP_DigestSignFinal(context_, nullptr, &length) < 1) {
    fail("Failed to determine signature length.");
  }
  OPENSSL_free(signature_);
  signature_ = static_cast<unsigned char*>(OPENSSL_malloc(length));
  signatureLength_ = 0;
  // The old description is cleared first, so a failure below leaves none pointing at the freed
  // buffer.
  setBinary(nullptr, nullptr, 0);
  if (signature_ == nullptr || EVP_DigestSignFinal(context_, signature_, &length) < 1) {
    fail("Failed to obtain the signature");
  }
  // The second call sets the actual length, which can be less than the size reported first.
  signatureLength_ = length;
  // kCopy makes getBinary give each caller a copy the caller owns.
  setBinary(signature_, &signatureLength_, Binary::kCopy);
  return *this;
}

}  // namespace ZorvatOpenSSL
