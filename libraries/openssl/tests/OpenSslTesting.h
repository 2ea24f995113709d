#pragma once

#include <openssl/evp.h>

#include <functional>
#include <string>

namespace ZorvatOpenSSLTest {

// RSA key pairs made once per test run and shared by the tests: making them is the slow part.
// Index 0 and 1 give two different 2048-bit pairs.
EVP_PKEY* rsaKey(int index);
// A 1024-bit pair, for what must refuse other key sizes.
EVP_PKEY* smallRsaKey();

// PEM files of a key: the private key unencrypted, the public key as SubjectPublicKeyInfo.
void writePrivatePem(EVP_PKEY* key, const std::string& path);
void writePublicPem(EVP_PKEY* key, const std::string& path);

// The message of the ZorvatCorelib::Exception that body throws; "no exception" when it
// returns, "other exception" for anything else.
std::string failureOf(const std::function<void()>& body);

// Bytes from hex text ("6bc1be...").
std::string fromHex(const std::string& hex);

}  // namespace ZorvatOpenSSLTest
