#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <string>

#include "openssl/Failure.h"
#include "openssl/FileBio.h"
#include "openssl/PKey.h"

// OpenSSL's RSA key structure. Keys are held as EVP_PKEY; the name only selects the algorithm.
struct rsa_st;

namespace ZorvatOpenSSL {

// The OpenSSL algorithm name of the keys that an XPKey<Raw> accepts, told by the raw key
// structure of that algorithm.
template <typename Raw>
struct KeyAlgorithm;

template <>
struct KeyAlgorithm<rsa_st*> {
  static constexpr const char* kName = "RSA";
};

// Holds one OpenSSL key of the algorithm that Raw names and owns a reference on it. A key
// read from a file keeps that file's BIO open for the holder's life; a key given by pointer is
// shared with its giver (each keeps its own reference). PriKey and PubKey views handed out by
// the subclasses must not outlive the holder. Not copyable: it owns the key and the BIO.
template <typename Raw>
class XPKey {
 public:
  // Opens the file for the subclass to read its key from getBio(). Throws
  // ZorvatCorelib::Exception when the file cannot be opened.
  explicit XPKey(const std::string& fileName) : bio_(openFileBio(fileName, "r")) {
    if (bio_ == nullptr) fail("Failed to read file " + fileName);
  }
  // A null key gives a holder without a key, which no view can be made of.
  explicit XPKey(EVP_PKEY* key) : key_(key) {
    if (key_ != nullptr) EVP_PKEY_up_ref(key_);
  }
  virtual ~XPKey() {
    BIO_free(bio_);
    EVP_PKEY_free(key_);
  }
  XPKey(const XPKey&) = delete;
  XPKey& operator=(const XPKey&) = delete;

  virtual void write(const std::string& fileName) const = 0;

  BIO* getBio() const { return bio_; }
  EVP_PKEY* getPKey() const { return key_; }
  // Whether a key of the holder's algorithm is held.
  bool holdsKey() const {
    return key_ != nullptr && EVP_PKEY_is_a(key_, KeyAlgorithm<Raw>::kName) == 1;
  }

 protected:
  // Takes over a key that the subclass has read; null drops the key held.
  void setPKey(EVP_PKEY* key) {
    EVP_PKEY_free(key_);
    key_ = key;
  }

 private:
  BIO* bio_ = nullptr;
  EVP_PKEY* key_ = nullptr;
};

// A key holder that can sign.
template <typename Raw>
class XPriKey : public XPKey<Raw> {
 public:
  explicit XPriKey(const std::string& fileName) : XPKey<Raw>(fileName) {}
  explicit XPriKey(EVP_PKEY* key) : XPKey<Raw>(key) {}

  virtual PriKey toPriKey() const = 0;
};

// A key holder that can verify.
template <typename Raw>
class XPubKey : public XPKey<Raw> {
 public:
  explicit XPubKey(const std::string& fileName) : XPKey<Raw>(fileName) {}
  explicit XPubKey(EVP_PKEY* key) : XPKey<Raw>(key) {}

  virtual PubKey toPubKey() const = 0;
};

}  // namespace ZorvatOpenSSL
