#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/base/Exception.h"
#include "openssl/Vault.h"
#include "openssl/tests/OpenSslTesting.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::Vault;
using ZorvatOpenSSLTest::failureOf;
using ZorvatOpenSSLTest::rsaKey;

std::string modulusOf(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
  std::string bytes(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
  BN_bn2bin(n, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(n);
  return bytes;
}

// The vault file's cipher as its layout documents it: the key seed with the modulus folded in
// by XOR, and the IV seed XOR the modulus' last 16 bytes.
struct VaultCipher {
  std::string key;
  std::string iv;
  VaultCipher(EVP_PKEY* publicKey, const std::string& ivSeed, const std::string& keySeed)
      : key(keySeed), iv(ivSeed) {
    const std::string m = modulusOf(publicKey);
    for (std::size_t i = 0; i < m.size(); ++i) key[i % 32] ^= m[i];
    for (std::size_t i = 0; i < 16; ++i) iv[i] ^= m[m.size() - 16 + i];
  }

  std::string run(bool encrypt, const std::string& input) const {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::string out(input.size() + 16, '\0');
    int first = 0;
    int last = 0;
    EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr,
                      reinterpret_cast<const unsigned char*>(key.data()),
                      reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0);
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &first,
                     reinterpret_cast<const unsigned char*>(input.data()),
                     static_cast<int>(input.size()));
    const bool ok = EVP_CipherFinal_ex(
                        context, reinterpret_cast<unsigned char*>(out.data()) + first, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    out.resize(ok ? static_cast<std::size_t>(first + last) : 0);
    return out;
  }
};

// The plaintext of a vault file; "" when it does not decipher.
std::string openVaultFile(const std::string& path, EVP_PKEY* key,
                          const std::string& keySeed = Vault::defaultKeySeed()) {
  const std::string file = ZorvatTest::readFile(path);
  if (file.size() < 16) return "";
  return VaultCipher(key, file.substr(0, 16), keySeed).run(false, file.substr(16));
}

// Writes a vault file holding the given plaintext.
void sealVaultFile(const std::string& path, EVP_PKEY* key, const std::string& plain) {
  const std::string seed = "0123456789abcdef";
  const VaultCipher cipher(key, seed, Vault::defaultKeySeed());
  ASSERT_TRUE(ZorvatTest::writeFile(path, seed + cipher.run(true, plain)));
}

bool signatureHolds(EVP_PKEY* key, const std::string& message, const std::string& signature) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool ok =
      EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1;
  EVP_MD_CTX_free(context);
  return ok;
}

// A small tree of configuration files, key files of pair 0 and a file list naming
// "/a.conf" and "/sub/b.conf" below the root.
class VaultFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ + "/sub");
    write(root_ + "/a.conf", "alpha = 1\n");
    write(root_ + "/sub/b.conf", std::string("beta\0bytes\xff", 11));
    write(root_ + "/unlisted.conf", "gamma\n");
    write(list_, "/a.conf\n/sub/b.conf\n");
    ZorvatOpenSSLTest::writePrivatePem(rsaKey(0), privateKey_);
    ZorvatOpenSSLTest::writePublicPem(rsaKey(0), publicKey_);
  }

  static void write(const std::string& path, const std::string& content) {
    ASSERT_TRUE(ZorvatTest::writeFile(path, content)) << path;
  }

  void create() { Vault::create(root_, list_, privateKey_, vault_); }

  ZorvatTest::TempDir dir_;
  const std::string root_ = dir_.file("root");
  const std::string list_ = dir_.file("files.txt");
  const std::string privateKey_ = dir_.file("private.pem");
  const std::string publicKey_ = dir_.file("public.pem");
  const std::string vault_ = dir_.file("vault");
};

TEST_F(VaultFiles, CreatedVaultVerifiesListedFilesUnderAnySpelling) {
  create();
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  for (const std::string& path : {root_ + "/a.conf", root_ + "/sub/b.conf",
                                  root_ + "/sub/../a.conf", root_ + "/./sub//b.conf"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(1, vault.verify(path));
  }
  EXPECT_EQ(vault_, vault.getVaultFile());
  EXPECT_EQ(publicKey_, vault.getPublicKeyFile());
  EXPECT_EQ(root_, vault.getRootDir());
}

TEST_F(VaultFiles, ModifiedFileAnswersZeroUntilRestored) {
  create();
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  const std::string path = root_ + "/sub/b.conf";
  const std::string original = ZorvatTest::readFile(path);
  std::string changed = original;
  changed[5] ^= 0x20;
  for (const std::string& content : {changed, original + "x", original.substr(1)}) {
    write(path, content);
    EXPECT_EQ(0, vault.verify(path));
  }
  write(path, original);
  EXPECT_EQ(1, vault.verify(path));
}

TEST_F(VaultFiles, OnlyAListedFileWhoseSignatureMatchesPasses) {
  create();
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  write(root_ + "/sub/b.conf", "tampered");
  const struct {
    std::string path;
    int answer;
    bool passes;
  } cases[] = {
      {root_ + "/a.conf", 1, true},
      {root_ + "/sub/b.conf", 0, false},
      {root_ + "/unlisted.conf", -1, false},
      {root_ + "/missing.conf", -1, false},
      {root_, -1, false},
      {vault_, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.answer, vault.verify(c.path));
    EXPECT_EQ(c.passes, vault.isVerified(c.path));
  }
}

TEST_F(VaultFiles, ListedFileThatCannotBeReadIsReported) {
  create();
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  write(root_ + "/a.conf", "");
  std::filesystem::remove(root_ + "/sub/b.conf");
  for (const std::string& path : {root_ + "/a.conf", root_ + "/sub/b.conf"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ("Failed to allocate memory of size 0 for file " + path,
              failureOf([&] { vault.verify(path); }));
  }
}

TEST_F(VaultFiles, VerifyAllWritesALineForEveryProblem) {
  write(root_ + "/c.conf", "charlie\n");
  write(list_, "/sub/b.conf\n/c.conf\n/a.conf\n");
  create();
  Vault vault;
  vault.load(vault_, publicKey_, root_);

  std::ostringstream allGood;
  EXPECT_TRUE(vault.verifyAll(allGood, false));
  EXPECT_EQ("", allGood.str());

  write(root_ + "/a.conf", "alpha = 2\n");
  std::filesystem::remove(root_ + "/sub/b.conf");
  std::ostringstream quiet;
  EXPECT_FALSE(vault.verifyAll(quiet, false));
  EXPECT_EQ(root_ + "/a.conf has been modified.\n" + root_ + "/sub/b.conf does not exist.\n",
            quiet.str());
  std::ostringstream verbose;
  EXPECT_FALSE(vault.verifyAll(verbose, true));
  EXPECT_EQ(root_ + "/a.conf has been modified.\n" + root_ + "/c.conf verification OK.\n" + root_ +
                "/sub/b.conf does not exist.\n",
            verbose.str());
}

TEST_F(VaultFiles, NewVaultListsNothingAndRefusesVerifyAll) {
  Vault vault;
  EXPECT_EQ(-1, vault.verify(root_ + "/a.conf"));
  std::ostringstream out;
  EXPECT_EQ("No vault is loaded.", failureOf([&] { vault.verifyAll(out, true); }));
}

TEST_F(VaultFiles, EmptyFileListMakesAVaultOfItsHeaderOnly) {
  write(list_, "");
  create();
  EXPECT_EQ(16u, openVaultFile(vault_, rsaKey(0)).size());
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  EXPECT_EQ(-1, vault.verify(root_ + "/a.conf"));
  std::ostringstream out;
  EXPECT_TRUE(vault.verifyAll(out, true));
  EXPECT_EQ("", out.str());
}

TEST_F(VaultFiles, VaultFileHoldsTheDocumentedLayout) {
  create();
  const std::string file = ZorvatTest::readFile(vault_);
  EXPECT_EQ(0u, (file.size() - 16) % 16);
  const std::string plain = openVaultFile(vault_, rsaKey(0));
  ASSERT_EQ(16u + 8 + 256 + 12 + 256, plain.size());
  EXPECT_EQ("VAULT=", plain.substr(0, 6));
  std::size_t pos = 16;
  for (const std::string name : {"/a.conf", "/sub/b.conf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name + "=", plain.substr(pos, name.size() + 1));
    pos += name.size() + 1;
    const std::string message = ZorvatTest::readFile(root_ + name) + name;
    EXPECT_TRUE(signatureHolds(rsaKey(0), message, plain.substr(pos, 256)));
    pos += 256;
  }
}

TEST_F(VaultFiles, FileListLinesAreTrimmed) {
  write(list_, " /a.conf \r\n\t/sub/b.conf\x0b\x08\x0c\n");
  create();
  const std::string plain = openVaultFile(vault_, rsaKey(0));
  ASSERT_GT(plain.size(), 16u + 8);
  EXPECT_EQ("/a.conf=", plain.substr(16, 8));
  EXPECT_EQ("/sub/b.conf=", plain.substr(16 + 8 + 256, 12));
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  EXPECT_EQ(1, vault.verify(root_ + "/a.conf"));
  EXPECT_EQ(1, vault.verify(root_ + "/sub/b.conf"));
}

TEST_F(VaultFiles, EveryCreationDrawsAFreshIvSeed) {
  create();
  const std::string first = ZorvatTest::readFile(vault_);
  create();
  const std::string second = ZorvatTest::readFile(vault_);
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
  EXPECT_NE(first.substr(16), second.substr(16));
  const std::string secondPlain = openVaultFile(vault_, rsaKey(0));
  write(vault_, first);
  EXPECT_EQ(secondPlain, openVaultFile(vault_, rsaKey(0)));
}

TEST_F(VaultFiles, LoadFailuresNameTheirCause) {
  create();
  const std::string good = ZorvatTest::readFile(vault_);
  const std::string header = openVaultFile(vault_, rsaKey(0)).substr(0, 16);
  std::string badHeader = header;
  badHeader[9] ^= 0x01;
  write(dir_.file("seed-only"), good.substr(0, 16));
  write(dir_.file("truncated"), good.substr(0, good.size() - 5));
  sealVaultFile(dir_.file("short"), rsaKey(0), "VAULT=abc");
  sealVaultFile(dir_.file("bad-header"), rsaKey(0), badHeader);
  ZorvatOpenSSLTest::writePublicPem(rsaKey(1), dir_.file("other.pem"));
  ZorvatOpenSSLTest::writePublicPem(ZorvatOpenSSLTest::smallRsaKey(), dir_.file("small.pem"));

  const struct {
    const char* name;
    std::string vault;
    std::string publicKey;
    std::string root;
    std::vector<std::string> messages;  // any one of them
  } cases[] = {
      {"vault missing", dir_.file("none"), publicKey_, root_, {"Vault file does not exist."}},
      {"key missing", vault_, dir_.file("none"), root_, {"Public key file does not exist."}},
      {"root missing", vault_, publicKey_, dir_.file("none"), {"Root directory does not exist."}},
      {"seed bytes only", dir_.file("seed-only"), publicKey_, root_, {"Failed to open the vault."}},
      {"ciphertext cut", dir_.file("truncated"), publicKey_, root_, {"Failed to open the vault."}},
      {"plaintext shorter than the header",
       dir_.file("short"),
       publicKey_,
       root_,
       {"Failed to open input stream."}},
      {"header differs", dir_.file("bad-header"), publicKey_, root_, {"Invalid vault header."}},
      {"other key pair",
       vault_,
       dir_.file("other.pem"),
       root_,
       {"Failed to open the vault.", "Invalid vault header."}},
      {"key of another size",
       vault_,
       dir_.file("small.pem"),
       root_,
       {"The vault needs a 2048-bit RSA key."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vault vault;
    EXPECT_THAT(c.messages,
                testing::Contains(failureOf([&] { vault.load(c.vault, c.publicKey, c.root); })));
    EXPECT_EQ(-1, vault.verify(root_ + "/a.conf"));
    EXPECT_EQ("", vault.getVaultFile());
  }
}

TEST_F(VaultFiles, ShortPlaintextCarriesTheHeaderReadFailure) {
  sealVaultFile(vault_, rsaKey(0), "VAULT=abc");
  Vault vault;
  try {
    vault.load(vault_, publicKey_, root_);
    FAIL() << "loaded";
  } catch (const ZorvatCorelib::Exception& e) {
    EXPECT_EQ("Failed to open input stream.", e.getMessage());
    ASSERT_EQ(1u, e.getContainedExceptions().size());
    EXPECT_EQ("Failed to read vault header.", e.getContainedExceptions()[0].getMessage());
  }
}

TEST_F(VaultFiles, FailedLoadKeepsWhatWasLoaded) {
  create();
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  // These loads fail after reading pair 1's public key: had a failed load kept that key, the
  // files of the first vault would no longer verify.
  ZorvatOpenSSLTest::writePublicPem(rsaKey(1), dir_.file("other.pem"));
  write(dir_.file("seed-only"), ZorvatTest::readFile(vault_).substr(0, 16));
  sealVaultFile(dir_.file("short"), rsaKey(1), "VAULT=");
  for (const std::string& bad : {dir_.file("seed-only"), dir_.file("short")}) {
    SCOPED_TRACE(bad);
    EXPECT_NE("no exception", failureOf([&] { vault.load(bad, dir_.file("other.pem"), root_); }));
    EXPECT_EQ(1, vault.verify(root_ + "/a.conf"));
    EXPECT_EQ(vault_, vault.getVaultFile());
    EXPECT_EQ(publicKey_, vault.getPublicKeyFile());
  }
}

TEST_F(VaultFiles, SecondLoadAddsItsEntries) {
  write(list_, "/a.conf\n");
  create();
  Vault vault;
  vault.load(vault_, publicKey_, root_);
  write(list_, "/sub/b.conf\n");
  create();
  vault.load(vault_, publicKey_, root_);
  EXPECT_EQ(1, vault.verify(root_ + "/a.conf"));
  EXPECT_EQ(1, vault.verify(root_ + "/sub/b.conf"));
}

TEST_F(VaultFiles, FailedCreationLeavesTheEarlierVault) {
  create();
  const std::string earlier = ZorvatTest::readFile(vault_);
  write(root_ + "/empty.conf", "");
  write(root_ + "/x=y.conf", "value\n");
  ZorvatOpenSSLTest::writePrivatePem(ZorvatOpenSSLTest::smallRsaKey(), dir_.file("small.pem"));
  // A list of "" is not written; the list file is then the one the row names.
  const struct {
    const char* name;
    std::string root;
    std::string list;
    std::string key;
    std::string message;
    std::string listFile = "";
  } cases[] = {
      {"root missing", dir_.file("none"), "/a.conf\n", privateKey_, "Root Path does not exist."},
      {"list missing", root_, "", privateKey_, "File list does not exist.", dir_.file("none")},
      {"list is a folder", root_, "", privateKey_, "Cannot read the file list.", root_},
      {"key missing", root_, "/a.conf\n", dir_.file("none"), "Private key file does not exist."},
      {"public key given", root_, "/a.conf\n", publicKey_,
       "Cannot read RSA Private Key on file " + publicKey_},
      {"key of another size", root_, "/a.conf\n", dir_.file("small.pem"),
       "The vault needs a 2048-bit RSA key."},
      {"listed file missing", root_, "/a.conf\n/none.conf\n", privateKey_,
       "/none.conf in file list does not exist."},
      {"listed file empty", root_, "/empty.conf\n", privateKey_,
       "/empty.conf is empty. It cannot be added in the vault."},
      {"name holding =", root_, "/a.conf\n/x=y.conf\n", privateKey_,
       "/x=y.conf holds \"=\". It cannot be added in the vault."},
      {"empty line", root_, "/a.conf\n \n/sub/b.conf\n", privateKey_,
       "An empty name cannot be added in the vault."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = c.list.empty() ? c.listFile : list_;
    if (!c.list.empty()) write(list_, c.list);
    EXPECT_EQ(c.message, failureOf([&] { Vault::create(c.root, list, c.key, vault_); }));
    EXPECT_EQ(earlier, ZorvatTest::readFile(vault_));
  }
  EXPECT_FALSE(ZorvatTest::pathExists(vault_ + ".temp"));
}

TEST_F(VaultFiles, VaultThatCannotBeWrittenIsReported) {
  const std::string vault = dir_.file("no/such/vault");
  EXPECT_EQ("Cannot write to output stream. Bad output stream.",
            failureOf([&] { Vault::create(root_, list_, privateKey_, vault); }));
  EXPECT_FALSE(ZorvatTest::pathExists(vault));
}

TEST_F(VaultFiles, KeySeedSettingMustMatchTheMaker) {
  const std::string seed(32, 'S');
  Vault::create(root_, list_, privateKey_, vault_, seed);
  EXPECT_EQ(16u + 8 + 256 + 12 + 256, openVaultFile(vault_, rsaKey(0), seed).size());
  Vault byDefault;
  EXPECT_THAT(std::vector<std::string>({"Failed to open the vault.", "Invalid vault header."}),
              testing::Contains(failureOf([&] { byDefault.load(vault_, publicKey_, root_); })));
  Vault configured;
  configured.setKeySeed(seed);
  configured.load(vault_, publicKey_, root_);
  EXPECT_EQ(1, configured.verify(root_ + "/a.conf"));
  EXPECT_EQ("The vault key seed must be 32 bytes.",
            failureOf([&] { configured.setKeySeed(std::string(31, 'S')); }));
}

}  // namespace
