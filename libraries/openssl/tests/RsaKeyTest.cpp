#include <gtest/gtest.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "openssl/Binary.h"
#include "openssl/DigestSign.h"
#include "openssl/DigestVerify.h"
#include "openssl/RsaPriKey.h"
#include "openssl/RsaPubKey.h"
#include "openssl/tests/OpenSslTesting.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatOpenSSL::Binary;
using ZorvatOpenSSL::RsaPriKey;
using ZorvatOpenSSL::RsaPubKey;
using ZorvatOpenSSLTest::failureOf;
using ZorvatOpenSSLTest::rsaKey;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Writes a key file in a form of the caller's choice.
void writeWith(const std::string& path, const std::function<int(BIO*)>& writer) {
  BioPtr bio(BIO_new_file(path.c_str(), "w"), &BIO_free);
  ASSERT_TRUE(bio != nullptr);
  ASSERT_EQ(1, writer(bio.get()));
}

// The bare PKCS#1 form of the public key ("BEGIN RSA PUBLIC KEY").
int writePkcs1Public(BIO* bio, EVP_PKEY* key) {
  OSSL_ENCODER_CTX* encoder =
      OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr);
  const int ok = OSSL_ENCODER_to_bio(encoder, bio);
  OSSL_ENCODER_CTX_free(encoder);
  return ok;
}

bool signAndVerify(const RsaPriKey& priKey, const RsaPubKey& pubKey) {
  const std::string message = "configuration";
  ZorvatOpenSSL::DigestSign signer;
  signer.setDigest(EVP_sha256());
  signer.init(priKey.toPriKey()).update(message).final();
  const Binary signature = signer.getBinary();
  ZorvatOpenSSL::DigestVerify verifier;
  verifier.setDigest(EVP_sha256());
  verifier.init(pubKey.toPubKey()).update(message);
  return verifier.final(signature);
}

// Reading a key of kind Key from each file of dir named in others (each holding something else
// than such a key) fails naming the file, as it does for a file of text and one not there.
template <typename Key>
void expectReadRefused(const ZorvatTest::TempDir& dir, const std::string& refused,
                       std::initializer_list<const char*> others) {
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("text.pem"), "no key here\n"));
  struct Case {
    std::string name;
    std::string prefix;
  };
  std::vector<Case> cases;
  for (const char* name : others) cases.push_back({name, refused});
  cases.push_back({"text.pem", refused});
  cases.push_back({"missing.pem", "Failed to read file "});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    EXPECT_EQ(c.prefix + path, failureOf([&] { Key key(path); }));
  }
}

class RsaKeyFiles : public testing::Test {
 protected:
  RsaKeyFiles() : ecKey_(EVP_EC_gen("P-256"), &EVP_PKEY_free) {}

  ZorvatTest::TempDir dir_;
  KeyPtr ecKey_;
};

TEST_F(RsaKeyFiles, WrittenKeysReadBackAsAWorkingPair) {
  RsaPriKey(rsaKey(0)).write(dir_.file("private.pem"));
  RsaPubKey(rsaKey(0)).write(dir_.file("public.pem"));
  EXPECT_EQ(0u, ZorvatTest::readFile(dir_.file("private.pem")).find("-----BEGIN RSA PRIVATE KEY"));
  EXPECT_EQ(0u, ZorvatTest::readFile(dir_.file("public.pem")).find("-----BEGIN PUBLIC KEY"));

  const RsaPriKey priKey(dir_.file("private.pem"));
  const RsaPubKey pubKey(dir_.file("public.pem"));
  EXPECT_NE(nullptr, priKey.getBio());
  EXPECT_TRUE(signAndVerify(priKey, pubKey));
  EXPECT_FALSE(signAndVerify(RsaPriKey(rsaKey(1)), pubKey));
}

TEST_F(RsaKeyFiles, ReadsThePkcs8FormOfThePrivateKey) {
  ZorvatOpenSSLTest::writePrivatePem(rsaKey(0), dir_.file("pkcs8.pem"));
  ASSERT_EQ(0u, ZorvatTest::readFile(dir_.file("pkcs8.pem")).find("-----BEGIN PRIVATE KEY"));
  EXPECT_TRUE(signAndVerify(RsaPriKey(dir_.file("pkcs8.pem")), RsaPubKey(rsaKey(0))));
}

TEST_F(RsaKeyFiles, PrivateKeyFileIsReadableByItsOwnerOnly) {
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("existing.pem"), std::string(5000, 'x')));
  ASSERT_EQ(0, chmod(dir_.file("existing.pem").c_str(), 0644));
  for (const char* name : {"new.pem", "existing.pem"}) {
    SCOPED_TRACE(name);
    RsaPriKey(rsaKey(0)).write(dir_.file(name));
    struct stat st {};
    ASSERT_EQ(0, stat(dir_.file(name).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    EXPECT_TRUE(signAndVerify(RsaPriKey(dir_.file(name)), RsaPubKey(rsaKey(0))));
  }
}

TEST_F(RsaKeyFiles, PublicKeyReaderRefusesOtherFormsNamingTheFile) {
  writeWith(dir_.file("pkcs1.pem"), [](BIO* b) { return writePkcs1Public(b, rsaKey(0)); });
  ASSERT_EQ(0u, ZorvatTest::readFile(dir_.file("pkcs1.pem")).find("-----BEGIN RSA PUBLIC KEY"));
  ZorvatOpenSSLTest::writePrivatePem(rsaKey(0), dir_.file("private.pem"));
  ZorvatOpenSSLTest::writePublicPem(ecKey_.get(), dir_.file("ec.pem"));
  expectReadRefused<RsaPubKey>(dir_, "Cannot read RSA Public Key on file ",
                               {"pkcs1.pem", "private.pem", "ec.pem"});
}

TEST_F(RsaKeyFiles, PrivateKeyReaderRefusesOtherFormsWithoutAskingForAPassPhrase) {
  writeWith(dir_.file("encrypted.pem"), [](BIO* b) {
    return PEM_write_bio_PKCS8PrivateKey(b, rsaKey(0), EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                         const_cast<char*>("secret"));
  });
  ASSERT_EQ(0u, ZorvatTest::readFile(dir_.file("encrypted.pem")).find("-----BEGIN ENCRYPTED"));
  ZorvatOpenSSLTest::writePublicPem(rsaKey(0), dir_.file("public.pem"));
  ZorvatOpenSSLTest::writePrivatePem(ecKey_.get(), dir_.file("ec.pem"));
  expectReadRefused<RsaPriKey>(dir_, "Cannot read RSA Private Key on file ",
                               {"encrypted.pem", "public.pem", "ec.pem"});
}

TEST_F(RsaKeyFiles, HolderWithoutAnRsaKeyGivesNoViewAndWritesNothing) {
  EXPECT_EQ("Cannot create PriKey.", failureOf([] { RsaPriKey(nullptr).toPriKey(); }));
  EXPECT_EQ("Cannot create PubKey.", failureOf([] { RsaPubKey(nullptr).toPubKey(); }));
  EXPECT_EQ("Cannot create PriKey.", failureOf([&] { RsaPriKey(ecKey_.get()).toPriKey(); }));
  EXPECT_EQ("Cannot create PubKey.", failureOf([&] { RsaPubKey(ecKey_.get()).toPubKey(); }));
  const std::string path = dir_.file("key.pem");
  EXPECT_EQ("Cannot write RSA Private Key to file: " + path,
            failureOf([&] { RsaPriKey(nullptr).write(path); }));
  EXPECT_EQ("Cannot write RSA Public Key to file: " + path,
            failureOf([&] { RsaPubKey(ecKey_.get()).write(path); }));
}

TEST_F(RsaKeyFiles, WriteNamesTheFileThatCannotBeOpened) {
  const std::string path = dir_.file("no/such/key.pem");
  EXPECT_EQ("Cannot open file for writing: " + path,
            failureOf([&] { RsaPriKey(rsaKey(0)).write(path); }));
  EXPECT_EQ("Cannot open file for writing: " + path,
            failureOf([&] { RsaPubKey(rsaKey(0)).write(path); }));
}

}  // namespace
