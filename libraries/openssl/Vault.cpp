/*
 * Builds and reads an encrypted list of file signatures. create signs each listed file's bytes
 * followed by its name with an RSA private key, puts the records after a header derived from the
 * key's modulus, and writes them AES-256-CBC encrypted behind a random seed. load reverses this
 * with the matching public key: it checks the header before it parses the records into the
 * name-to-signature table. verify, isVerified and verifyAll then check files on disk against that
 * table through matches. Key, IV and header all come from the 256-byte modulus, so the maker and
 * the reader must share both the key pair and the key seed.
 */
#include "openssl/Vault.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "corelib/base/Exception.h"
#include "corelib/base/StringTools.h"
#include "corelib/file/FileTools.h"
#include "openssl/Aes.h"
#include "openssl/Binary.h"
#include "openssl/DigestSign.h"
#include "openssl/DigestVerify.h"
#include "openssl/Failure.h"
#include "openssl/RsaPriKey.h"
#include "openssl/RsaPubKey.h"

namespace Zorvat {

namespace {

using ZorvatCorelib::FileTools;
using ZorvatOpenSSL::fail;

// A 2048-bit modulus is 256 bytes. header looks up modulus[b ^ k] for any byte b, which stays
// inside the modulus only when it has exactly this length.
constexpr std::size_t kModulusSize = 256;
// One AES block: the seed is stored in clear at the front of the vault file and becomes the IV
// once it is masked.
constexpr std::size_t kSeedSize = 16;
// The 6 tag bytes plus one derived byte for each of the 10 mask bytes.
constexpr std::size_t kHeaderSize = 16;
constexpr char kHeaderTag[] = "VAULT=";
// sizeof counts the terminating NUL, so subtracting 1 gives the 6 visible characters.
constexpr std::size_t kHeaderTagSize = sizeof kHeaderTag - 1;

// The seed of every Vault before setKeySeed and the default for create; it is spelt as bytes, so
// defaultKeySeed must copy it with its explicit size.
constexpr std::array<unsigned char, Vault::kKeySeedSize> kDefaultKeySeed = {
    0x0d, 0x7b, 0xa3, 0xe7, 0xe1, 0xd7, 0x1b, 0x08, 0x44, 0xe3, 0xba, 0xeb, 0xbd, 0xfb, 0x53, 0xa9,
    0xe6, 0xfc, 0xa0, 0x0e, 0xdd, 0xc7, 0x54, 0x52, 0x74, 0x4e, 0xca, 0x6e, 0x6a, 0xbc, 0x4a, 0x9f};
// Sized so there is one mask byte for each header byte after the tag.
constexpr std::array<unsigned char, kHeaderSize - kHeaderTagSize> kHeaderMask = {
    0x5a, 0xc4, 0x4b, 0x7e, 0x05, 0xda, 0xe8, 0x50, 0x10, 0x81};

// Reads a byte as 0..255, so bytes of 0x80 and above index and XOR correctly instead of turning
// negative.
unsigned char at(const std::string& bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// The key's modulus, unsigned big-endian. The record layout and the header derivation need
// exactly 256 bytes, so other key sizes are refused.
std::string modulusBytes(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  std::string bytes;
  // BN_num_bytes drops leading zero bytes, so only a modulus whose top byte is non-zero, that is a
  // full 2048-bit key, passes this size check.
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
      static_cast<std::size_t>(BN_num_bytes(n)) == kModulusSize) {
    bytes.resize(kModulusSize);
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(bytes.data()));
  }
  // BN_free accepts null, so this runs whether or not the parameter lookup succeeded.
  BN_free(n);
  // An empty result stands for both a failed lookup and a wrong key size.
  if (bytes.empty()) fail("The vault needs a 2048-bit RSA key.");
  return bytes;
}

// Folds the modulus into the seed by XOR. Byte i goes into key[i % seed size], so with a 32-byte
// seed key[0] ^= M[0]^M[32]^...^M[224]. The seed must not be empty, because its size is the
// divisor; setKeySeed and create require 32 bytes.
std::string cipherKey(const std::string& modulus, const std::string& keySeed) {
  std::string key = keySeed;
  for (std::size_t i = 0; i < modulus.size(); ++i) key[i % key.size()] ^= modulus[i];
  return key;
}

// The IV belonging to a vault file's seed bytes.
std::string cipherIv(const std::string& modulus, const std::string& seed) {
  std::string iv = seed;
  // With a 256-byte modulus this is 240, so iv[i] ^= M[240 + i].
  const std::size_t mask = modulus.size() - kSeedSize;
  for (std::size_t i = 0; i < kSeedSize; ++i) iv[i] ^= modulus[mask + i];
  return iv;
}

// Header byte i is M[M[i] ^ k] ^ k. For example, with M[i] = 0x10 and mask byte 0x01, it is
// M[0x11] ^ 0x01. Only a reader holding the same modulus rebuilds the same 16 bytes.
std::string header(const std::string& modulus) {
  std::string h(kHeaderTag, kHeaderTagSize);
  for (std::size_t i = 0; i < kHeaderMask.size(); ++i) {
    const unsigned char k = kHeaderMask[i];
    h += static_cast<char>(at(modulus, at(modulus, i) ^ k) ^ k);
  }
  return h;
}

// Runs AES-256-CBC over in into out. REQUIRES: a 32-byte key and a 16-byte IV.
void runCipher(bool encrypt, const std::string& key, const std::string& iv, std::istream& in,
               std::ostream& out) {
  ZorvatOpenSSL::Aes aes;
  if (encrypt) {
    aes.setEncrypt();
  } else {
    aes.setDecrypt();
  }
  // The direction has to be set before this chain; execute streams in through the cipher into out,
  // padding or unpadding the end.
  aes.setMode(EVP_aes_256_cbc()).setKey(key).setIv(iv).setInput(in).setOutput(out).execute();
}

// One entry name per line; see Vault::create.
std::vector<std::string> readFileList(const std::string& fileList) {
  std::string all;
  // Read in binary mode, so "\r" stays in the text and is removed by the trimming below.
  std::FILE* file = std::fopen(fileList.c_str(), "rb");
  if (file != nullptr) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) all.append(buffer, got);
  }
  // A list that cannot be read (a directory, say) must not pass for an empty one.
  const bool failed = file == nullptr || std::ferror(file) != 0;
  if (file != nullptr) std::fclose(file);
  if (failed) fail("Cannot read the file list.");

  std::vector<std::string> names;
  std::size_t pos = 0;
  // Splits on '\n'. A final line with no newline is still taken, and a trailing newline adds no
  // entry. "a\n\nb\n" gives "a", "", "b", and create refuses the empty one.
  while (pos < all.size()) {
    std::size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string name = all.substr(pos, end - pos);
    ZorvatCorelib::StringTools::trimRight(ZorvatCorelib::StringTools::trimLeft(name, true), true);
    names.push_back(std::move(name));
    pos = end + 1;
  }
  return names;
}

// Both the vault entries and the caller's paths go through this, so verify compares them in one
// form.
std::string normalised(std::string path) { return FileTools::processPath(path); }

}  // namespace

// A new vault holds no key and an empty table, so verify answers -1 until load succeeds.
Vault::Vault() : keySeed_(defaultKeySeed()) {}

Vault::~Vault() = default;

std::string Vault::defaultKeySeed() {
  // The explicit size keeps every byte of the table, zero bytes included.
  return std::string(reinterpret_cast<const char*>(kDefaultKeySeed.data()), kDefaultKeySeed.size());
}

// Only later loads use the new seed; a table already loaded stays as it is.
void Vault::setKeySeed(const std::string& keySeed) {
  if (keySeed.size() != kKeySeedSize) fail("The vault key seed must be 32 bytes.");
  keySeed_ = keySeed;
}

void Vault::load(const std::string& vaultFile, const std::string& publicKeyFile,
                 const std::string& rootDir) {
  if (!FileTools::exists(vaultFile)) fail("Vault file does not exist.");
  if (!FileTools::exists(publicKeyFile)) fail("Public key file does not exist.");
  if (!FileTools::exists(rootDir)) fail("Root directory does not exist.");

  // Everything is read into locals first: the vault takes the new state only when all of it
  // has been read, so a failed load leaves the key and table that were there.
  auto publicKey = std::make_unique<ZorvatOpenSSL::RsaPubKey>(publicKeyFile);
  // This refuses a key of the wrong size before the vault file is even opened.
  const std::string modulus = modulusBytes(publicKey->getPKey());

  std::ifstream in(vaultFile, std::ios::binary);
  if (!in.good()) fail("Cannot open the vault.");
  std::string seed(kSeedSize, '\0');
  // The first 16 bytes are the clear IV seed; runCipher then reads the ciphertext from the
  // stream's current position.
  in.read(seed.data(), kSeedSize);
  std::ostringstream deciphered;
  // A wrong key seed or wrong public key usually fails here on the padding. When a wrong key
  // happens to yield valid padding, the header comparison below still refuses it.
  try {
    runCipher(false, cipherKey(modulus, keySeed_), cipherIv(modulus, seed), in, deciphered);
  } catch (...) {
    fail("Failed to open the vault.");
  }
  in.close();
  const std::string plain = deciphered.str();

  // Anything shorter than 16 bytes cannot hold a full header; the outer exception carries the
  // detail as a contained one.
  if (plain.size() < kHeaderSize) {
    ZorvatCorelib::Exception failure("Failed to open input stream.");
    failure.addContained(ZorvatCorelib::Exception("Failed to read vault header."));
    throw failure;
  }
  if (plain.compare(0, kHeaderSize, header(modulus)) != 0) fail("Invalid vault header.");

  // A name runs to the next "="; a stray "=" makes an empty name and is skipped. The vault
  // maker never cuts a signature short; should the data end inside one, the entry keeps the
  // bytes there are and will not verify.
  std::map<std::string, std::string> records;
  // Records are parsed by a fixed signature length because signature bytes may contain '='. For
  // "a=<256 bytes>" after the header, '=' sits at 17, the name is "a", the signature starts at 18,
  // and the next record starts at 18 + 256 = 274.
  std::size_t pos = kHeaderSize;
  while (pos < plain.size()) {
    std::size_t end = plain.find('=', pos);
    if (end == std::string::npos) end = plain.size();
    if (end == pos) {
      ++pos;
      continue;
    }
    // Trailing text with no '=' becomes an entry with an empty signature.
    std::string signature = end < plain.size() ? plain.substr(end + 1, kSignatureSize) : "";
    records.insert_or_assign(plain.substr(pos, end - pos), std::move(signature));
    pos = end + 1 + kSignatureSize;
  }

  // State changes only here, after every read and check has passed.
  vaultFile_ = vaultFile;
  publicKeyFile_ = publicKeyFile;
  rootDir_ = rootDir;
  publicKey_ = std::move(publicKey);
  // The new records merge into the table, and a name seen before takes the new signature.
  for (auto& [name, signature] : records) signatures_.insert_or_assign(name, std::move(signature));
}

bool Vault::matches(const std::string& path, const std::string& name,
                    const std::string& signature) const {
  // Reads the whole file; Binary throws for a missing or empty file, and that throw reaches
  // verify's caller.
  const ZorvatOpenSSL::Binary file(path);
  // The reference Binary keeps pointers to these bytes and to this length, so both have to outlive
  // stored.
  const std::size_t length = signature.size();
  const ZorvatOpenSSL::Binary stored(reinterpret_cast<const unsigned char*>(signature.data()),
                                     &length, ZorvatOpenSSL::Binary::kReference);
  ZorvatOpenSSL::DigestVerify check;
  check.setDigest(EVP_sha256());
  // The update order, file bytes then name, must be the same as the order in create's signing.
  check.init(publicKey_->toPubKey()).update(file).update(name);
  return check.final(stored);
}

int Vault::verify(const std::string& fileName) const {
  const std::string wanted = normalised(fileName);
  // A linear scan that normalises every entry's path. The first match in map order decides, and
  // the caller's own path is the one that is read.
  for (const auto& [name, signature] : signatures_) {
    if (normalised(rootDir_ + name) == wanted) return matches(fileName, name, signature) ? 1 : 0;
  }
  return -1;
}

bool Vault::isVerified(const std::string& fileName) const { return verify(fileName) == 1; }

bool Vault::verifyAll(std::ostream& out, bool verbose) const {
  if (publicKey_ == nullptr) fail("No vault is loaded.");
  bool allGood = true;
  for (const auto& [name, signature] : signatures_) {
    const std::string path = normalised(rootDir_ + name);
    // Checking existence first turns a missing file into a reported line instead of a throw from
    // matches.
    if (!FileTools::exists(path)) {
      out << path << " does not exist." << std::endl;
      allGood = false;
    } else if (!matches(path, name, signature)) {
      out << path << " has been modified." << std::endl;
      allGood = false;
    } else if (verbose) {
      out << path << " verification OK." << std::endl;
    }
  }
  return allGood;
}

void Vault::create(const std::string& rootPath, const std::string& fileList,
                   const std::string& privateKeyFile, const std::string& vaultFile,
                   const std::string& keySeed) {
  // Checked before any work, because cipherKey takes the seed's size as its divisor.
  if (keySeed.size() != kKeySeedSize) fail("The vault key seed must be 32 bytes.");
  if (!FileTools::exists(rootPath)) fail("Root Path does not exist.");
  if (!FileTools::exists(fileList)) fail("File list does not exist.");
  if (!FileTools::exists(privateKeyFile)) fail("Private key file does not exist.");

  const ZorvatOpenSSL::RsaPriKey key(privateKeyFile);
  const ZorvatOpenSSL::PriKey signingKey = key.toPriKey();
  // The private key's modulus is the same as the public key's, so load derives the same key, IV
  // and header.
  const std::string modulus = modulusBytes(key.getPKey());

  std::string plain = header(modulus);
  for (const std::string& name : readFileList(fileList)) {
    // A record's name ends at its "=", and a record without a name is skipped on reading:
    // either would make the records after it unreadable.
    if (name.empty()) fail("An empty name cannot be added in the vault.");
    if (name.find('=') != std::string::npos) {
      fail(name + " holds \"=\". It cannot be added in the vault.");
    }
    const std::string path = rootPath + name;
    if (!FileTools::exists(path)) fail(name + " in file list does not exist.");
    // Empty files are refused because Binary cannot read them, so they could never be verified
    // later.
    if (FileTools::size(path) == 0) fail(name + " is empty. It cannot be added in the vault.");
    const ZorvatOpenSSL::Binary file(path);
    ZorvatOpenSSL::DigestSign sign;
    sign.setDigest(EVP_sha256());
    // The file bytes go in first and the name second, the same order that matches uses.
    sign.init(signingKey).update(file).update(name).final();
    const ZorvatOpenSSL::Binary signature = sign.getBinary();
    plain += name;
    plain += '=';
    // With a 2048-bit key the signature is 256 bytes, which is the fixed record length that load
    // relies on.
    plain.append(reinterpret_cast<const char*>(signature.getData()), signature.size());
  }

  std::string seed(kSeedSize, '\0');
  // A fresh random seed each time, so the same file list gives a different ciphertext and IV on
  // every creation.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()), kSeedSize) != 1) {
    fail("Cannot make the vault's initialisation vector.");
  }

  const std::string temporary = vaultFile + ".temp";
  try {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(seed.data(), kSeedSize);
    std::istringstream in(plain);
    runCipher(true, cipherKey(modulus, keySeed), cipherIv(modulus, seed), in, out);
    // Closing before the stream is tested makes buffered write failures show in its state.
    out.close();
    // A rename that replaces the vault of an earlier creation in one step, on Windows too
    // (where the C library's rename refuses an existing target).
    if (!out || !FileTools::move(temporary, vaultFile, true, 0, false, nullptr)) {
      fail("Cannot write to output stream. Bad output stream.");
    }
  } catch (...) {
    // Removes the partial temporary file, then rethrows the original exception; the earlier vault
    // file was never touched.
    std::remove(temporary.c_str());
    throw;
  }
}

}  // namespace Zorvat
