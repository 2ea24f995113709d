#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>
#include <vector>

#include "openssl/Binary.h"
#include "openssl/DigestSign.h"
#include "openssl/DigestVerify.h"
#include "openssl/RsaPriKey.h"
#include "openssl/RsaPubKey.h"
#include "openssl/tests/OpenSslTesting.h"

namespace {

using ZorvatOpenSSL::Binary;
using ZorvatOpenSSL::DigestSign;
using ZorvatOpenSSL::DigestVerify;
using ZorvatOpenSSL::PriKey;
using ZorvatOpenSSL::PubKey;
using ZorvatOpenSSL::RsaPriKey;
using ZorvatOpenSSL::RsaPubKey;
using ZorvatOpenSSLTest::failureOf;
using ZorvatOpenSSLTest::fromHex;
using ZorvatOpenSSLTest::rsaKey;

// One chunk of a message: a text or a byte buffer.
struct Chunk {
  std::string bytes;
  bool binary = false;
};

template <typename Digest>
void feed(Digest& digest, const std::vector<Chunk>& message) {
  for (const Chunk& p : message) {
    if (p.binary) {
      const size_t length = p.bytes.size();
      digest.update(Binary(reinterpret_cast<const unsigned char*>(p.bytes.data()), &length,
                           Binary::kReference));
    } else {
      digest.update(p.bytes);
    }
  }
}

std::string sign(EVP_PKEY* key, const std::vector<Chunk>& message) {
  const RsaPriKey holder(key);
  DigestSign signer;
  signer.setDigest(EVP_sha256());
  signer.init(holder.toPriKey());
  feed(signer, message);
  signer.final();
  const Binary signature = signer.getBinary();
  return std::string(reinterpret_cast<const char*>(signature.getData()), signature.size());
}

bool verify(EVP_PKEY* key, const std::vector<Chunk>& message, const std::string& signature) {
  const RsaPubKey holder(key);
  DigestVerify verifier;
  verifier.setDigest(EVP_sha256());
  verifier.init(holder.toPubKey());
  feed(verifier, message);
  const size_t length = signature.size();
  return verifier.final(Binary(reinterpret_cast<const unsigned char*>(signature.data()), &length,
                               Binary::kReference));
}

// What the public key operation turns the signature back into: for PKCS#1 v1.5 over SHA-256
// the DER DigestInfo, whose last 32 bytes are the digest.
std::string recoverDigestInfo(EVP_PKEY* key, const std::string& signature) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
  std::string out(512, '\0');
  size_t length = out.size();
  const bool ok =
      EVP_PKEY_verify_recover_init(context) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
      EVP_PKEY_verify_recover(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                              reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size()) == 1;
  EVP_PKEY_CTX_free(context);
  out.resize(ok ? length : 0);
  return out;
}

const std::string kSha256DigestInfoPrefix = fromHex("3031300d060960864801650304020105000420");

std::string sha256(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

TEST(DigestSignature, IsPkcs1OverTheSha256OfAllChunksInOrder) {
  struct Case {
    const char* name;
    std::vector<Chunk> message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", {{"abc"}}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"no chunk", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"two blocks in three chunks",
       {{"abcdbcdecdefdefgefgh"}, {"fghighijhijkijkl", true}, {"jklmklmnlmnomnopnopq"}},
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string signature = sign(rsaKey(0), c.message);
    EXPECT_EQ(256u, signature.size());
    EXPECT_EQ(kSha256DigestInfoPrefix + fromHex(c.digest), recoverDigestInfo(rsaKey(0), signature));
    EXPECT_TRUE(verify(rsaKey(0), c.message, signature));
  }
}

TEST(DigestSignature, TextWithNulByteIsDigestedWhole) {
  const std::string text("conf\0tail", 9);
  const std::string signature = sign(rsaKey(0), {{text}});
  EXPECT_EQ(kSha256DigestInfoPrefix + sha256(text), recoverDigestInfo(rsaKey(0), signature));
  EXPECT_TRUE(verify(rsaKey(0), {{text}}, signature));
  EXPECT_FALSE(verify(rsaKey(0), {{"conf"}}, signature));
}

TEST(DigestVerification, RejectsEveryAlterationWithoutThrowing) {
  const std::vector<Chunk> message = {{"file bytes\n"}, {"/a.conf"}};
  const std::string signature = sign(rsaKey(0), message);
  std::string flippedSignature = signature;
  flippedSignature[100] ^= 0x01;
  struct Case {
    const char* name;
    EVP_PKEY* key;
    std::vector<Chunk> message;
    std::string signature;
  };
  const Case cases[] = {
      {"message byte flipped", rsaKey(0), {{"file bytes\r"}, {"/a.conf"}}, signature},
      {"name differs", rsaKey(0), {{"file bytes\n"}, {"/b.conf"}}, signature},
      {"signature byte flipped", rsaKey(0), message, flippedSignature},
      {"signature cut short", rsaKey(0), message, signature.substr(0, 255)},
      {"signature too long", rsaKey(0), message, signature + "x"},
      {"empty signature", rsaKey(0), message, ""},
      {"other key", rsaKey(1), message, signature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool verified = true;
    EXPECT_NO_THROW(verified = verify(c.key, c.message, c.signature));
    EXPECT_FALSE(verified);
  }
}

TEST(DigestVerification, FinalOnAnUninitialisedVerifierAnswersFalse) {
  DigestVerify verifier;
  const std::string signature(256, 's');
  const size_t length = signature.size();
  const Binary b(reinterpret_cast<const unsigned char*>(signature.data()), &length,
                 Binary::kReference);
  bool verified = true;
  EXPECT_NO_THROW(verified = verifier.final(b));
  EXPECT_FALSE(verified);
}

TEST(DigestSetUp, ReportsMissingKeyAndUpdateBeforeInit) {
  DigestSign signer;
  signer.setDigest(EVP_sha256());
  EXPECT_EQ("Failed to hash private key to the context.",
            failureOf([&] { signer.init(PriKey(nullptr)); }));
  DigestVerify verifier;
  verifier.setDigest(EVP_sha256());
  EXPECT_EQ("Failed to hash public key to the context.",
            failureOf([&] { verifier.init(PubKey(nullptr)); }));
  DigestSign fresh;
  EXPECT_EQ("Failed to digest.", failureOf([&] { fresh.update(std::string("text")); }));
}

}  // namespace
