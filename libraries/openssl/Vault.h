#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace ZorvatOpenSSL {
class RsaPubKey;
}  // namespace ZorvatOpenSSL

namespace Zorvat {

// A store of file signatures. A vault file, made once with a 2048-bit RSA private key, lists
// files by name relative to a root directory, each with an RSA signature (PKCS#1 v1.5 over
// SHA-256) of the file's bytes followed by its name. Loaded with the matching public key, it
// tells whether a file is listed and whether its current contents still carry the listed
// signature.
//
// Vault file: 16 random IV seed bytes, then the AES-256-CBC (PKCS#7 padded) ciphertext of
//   "VAULT=" + 10 header bytes, then one record per file, back to back:
//   name "=" signature(256 bytes)            e.g. "/conf/a.conf=<256 bytes>"
// Key, IV and header are derived from the modulus bytes M of the key (256 bytes, big-endian):
// the AES key is the key seed with M folded into it by XOR (byte i of M into i mod 32); the IV
// is the IV seed XOR the last 16 bytes of M; header byte i is M[M[i] ^ k(i)] ^ k(i) for ten
// constant mask bytes k. So a vault opens only with the public key it was made for.
//
// The key seed is a setting: the vault's maker and its readers must use the same one. Every
// vault uses defaultKeySeed() unless told otherwise.
//
// The vault owns its public key (whose file stays open while it is loaded) and its table. One
// thread at a time. Failures throw ZorvatCorelib::Exception; those of the OpenSSL wrappers
// pass through with their own messages.
class Vault {
 public:
  static constexpr std::size_t kSignatureSize = 256;
  static constexpr std::size_t kKeySeedSize = 32;

  // Empty: verify answers -1 for every file.
  Vault();
  virtual ~Vault();
  Vault(const Vault&) = delete;
  Vault& operator=(const Vault&) = delete;

  // Reads the vault file with the public key (SubjectPublicKeyInfo PEM). Its records join the
  // table, a name already there taking the new signature, and the key replaces any earlier
  // one. A failed load changes nothing.
  void load(const std::string& vaultFile, const std::string& publicKeyFile,
            const std::string& rootDir);

  // 1 when the file is listed and its signature matches, 0 when it is listed and does not
  // match (modified), -1 when it is not listed (it is not read then). Both sides are compared
  // after FileTools::processPath, the entry's path being the root directory followed directly
  // by its name; of entries that normalise alike, the first in name order counts. Throws when
  // a listed file cannot be read (a vanished or empty file).
  int verify(const std::string& fileName) const;
  // Whether the file may be trusted: only a listed file whose signature matches (verify 1).
  bool isVerified(const std::string& fileName) const;
  // Checks every listed file and writes a line for each problem, "<path> does not exist." or
  // "<path> has been modified.", and with verbose "<path> verification OK." for each good
  // one. True only when every listed file exists and matches.
  // REQUIRES: a vault has been loaded.
  bool verifyAll(std::ostream& out, bool verbose) const;

  // Makes a vault file of the files that the file list names, one name per line (trimmed of
  // blanks and line-end characters; the root path and the name are joined directly), signed
  // with the private key (PEM). Every file is read and signed before the vault file is
  // replaced, and that goes through a temporary file beside it, so a failure leaves an
  // earlier vault file as it was.
  static void create(const std::string& rootPath, const std::string& fileList,
                     const std::string& privateKeyFile, const std::string& vaultFile,
                     const std::string& keySeed = defaultKeySeed());

  // The key seed of every vault that no setting gives another.
  static std::string defaultKeySeed();
  // Takes the seed of later loads. REQUIRES: kKeySeedSize bytes, else it throws.
  void setKeySeed(const std::string& keySeed);

  // The paths of the last successful load.
  const std::string& getVaultFile() const { return vaultFile_; }
  const std::string& getPublicKeyFile() const { return publicKeyFile_; }
  const std::string& getRootDir() const { return rootDir_; }

 private:
  // Whether the file's bytes followed by name carry the signature.
  bool matches(const std::string& path, const std::string& name,
               const std::string& signature) const;

  std::string vaultFile_;
  std::string publicKeyFile_;
  std::string rootDir_;
  // Entry name to signature bytes, in unsigned byte order.
  std::map<std::string, std::string> signatures_;
  std::unique_ptr<ZorvatOpenSSL::RsaPubKey> publicKey_;
  std::string keySeed_;
};

}  // namespace Zorvat
