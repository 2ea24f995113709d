#include "openssl/RsaPubKey.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "openssl/Failure.h"
#include "openssl/FileBio.h"

namespace ZorvatOpenSSL {

namespace {

// The first SubjectPublicKeyInfo block ("PUBLIC KEY") of the PEM text, other blocks skipped.
// OpenSSL's general public-key reader would also take the bare PKCS#1 form, which the key
// files of this system never use.
EVP_PKEY* readSubjectPublicKeyInfo(BIO* bio) {
  unsigned char* der = nullptr;
  long length = 0;
  char* name = nullptr;
  if (PEM_bytes_read_bio(&der, &length, &name, PEM_STRING_PUBLIC, bio, nullptr, nullptr) != 1) {
    return nullptr;
  }
  const unsigned char* p = der;
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, length);
  OPENSSL_free(der);
  OPENSSL_free(name);
  return key;
}

}  // namespace

RsaPubKey::RsaPubKey(const std::string& fileName) : XPubKey<rsa_st*>(fileName) {
  setPKey(readSubjectPublicKeyInfo(getBio()));
  if (!holdsKey()) fail("Cannot read RSA Public Key on file " + fileName);
}

RsaPubKey::RsaPubKey(EVP_PKEY* key) : XPubKey<rsa_st*>(key) {}

void RsaPubKey::write(const std::string& fileName) const {
  BIO* bio = openFileBio(fileName, "w");
  if (bio == nullptr) fail("Cannot open file for writing: " + fileName);
  // The flush brings out a failed write that BIO_free would not report.
  const bool written =
      holdsKey() && PEM_write_bio_PUBKEY(bio, getPKey()) == 1 && BIO_flush(bio) == 1;
  const bool freed = BIO_free(bio) == 1;
  if (!written) fail("Cannot write RSA Public Key to file: " + fileName);
  if (!freed) fail("Cannot free file stream: " + fileName);
}

PubKey RsaPubKey::toPubKey() const {
  if (!holdsKey()) fail("Cannot create PubKey.");
  return PubKey(getPKey());
}

}  // namespace ZorvatOpenSSL
