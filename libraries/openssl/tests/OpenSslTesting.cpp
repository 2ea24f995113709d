#include "openssl/tests/OpenSslTesting.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

#include "corelib/base/Exception.h"

namespace ZorvatOpenSSLTest {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

EVP_PKEY* makeKey(unsigned int bits) {
  EVP_PKEY* key = EVP_RSA_gen(bits);
  if (key == nullptr) ADD_FAILURE() << "no RSA key of " << bits << " bits";
  return key;
}

using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

}  // namespace

EVP_PKEY* rsaKey(int index) {
  static const KeyPtr keys[2] = {KeyPtr(makeKey(2048)), KeyPtr(makeKey(2048))};
  return keys[index].get();
}

EVP_PKEY* smallRsaKey() {
  static const KeyPtr key(makeKey(1024));
  return key.get();
}

void writePrivatePem(EVP_PKEY* key, const std::string& path) {
  BioPtr bio(BIO_new_file(path.c_str(), "w"), &BIO_free);
  ASSERT_TRUE(bio != nullptr) << path;
  ASSERT_EQ(1, PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr));
}

void writePublicPem(EVP_PKEY* key, const std::string& path) {
  BioPtr bio(BIO_new_file(path.c_str(), "w"), &BIO_free);
  ASSERT_TRUE(bio != nullptr) << path;
  ASSERT_EQ(1, PEM_write_bio_PUBKEY(bio.get(), key));
}

std::string failureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ZorvatCorelib::Exception& e) {
    return e.getMessage();
  } catch (...) {
    return "other exception";
  }
  return "no exception";
}

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace ZorvatOpenSSLTest
