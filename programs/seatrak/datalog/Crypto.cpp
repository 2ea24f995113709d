/*
 * Wraps the core library's digest and ciphers behind static calls that report failure as false or
 * an empty text instead of throwing core exceptions, and loads an installation's own key material
 * at start-up. A caller creates a digest handle, adds text, then asks for a signature or compares
 * with getSignatureLike, and finally deletes the handle. loadInstallationKeys looks up the
 * key-file setting, and readKeyFile reads the file through readKeyFileText. readKeyFile parses and
 * checks the lines and packs them into KeyMaterial, which is installed only once the whole file
 * has passed its checks.
 */
#include "seatrak/datalog/Crypto.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/StringTools.h"
#include "common/SystemInfo.h"
#include "corelib/crypto/HexTools.h"
#include "seatrak/datalog/KeyFileAccess.h"

namespace Zorvat {

namespace {

using CoreCrypto = ZorvatCorelib::Crypto;
using Signature = CoreCrypto::Signature;

// A key file holds four short lines; anything much longer is not one.
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

// Shared by the three signature getters; any core or standard exception becomes an empty text, as
// does a null handle.
std::string signatureOf(Signature* digest, int cipher, bool withHeader) {
  if (digest == nullptr) return std::string();
  try {
    return digest->getSignature(cipher, withHeader, Signature::kMethodNone);
  } catch (const ZorvatCorelib::Exception&) {
  } catch (const std::exception&) {
  }
  return std::string();
}

template <typename Operation>
bool cipherInto(std::string& result, Operation operation) {
  // result is assigned only after the operation returns, so a throw leaves the caller's result as
  // it was.
  try {
    std::string out = operation();
    result = std::move(out);
    return true;
  } catch (const ZorvatCorelib::Exception&) {
  } catch (const std::exception&) {
  }
  return false;
}

// ------------------------------------------------------------------------------ key file

std::string quoted(const std::string& path) { return "Signature key file \"" + path + "\""; }

// Throws a FileException that names the key file; line is the caller's __LINE__, so the report
// points at the check that failed.
[[noreturn]] void fileFault(int code, const std::string& path, const std::string& reason,
                            int line) {
  throw FileException(code, quoted(path) + " " + reason, __FILE__, line);
}

[[noreturn]] void contentFault(const std::string& path, std::size_t lineNumber,
                               const std::string& reason, int line) {
  std::string where = quoted(path);
  if (lineNumber > 0) where += ", line " + std::to_string(lineNumber);
  throw ConfigException(ConfigException::CF_CONF, where + ": " + reason, __FILE__, line);
}

// The file's bytes after the checks of kind, access and size.
std::string readKeyFileText(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(FileOps::systemPath(path), error);
  // Checked before error, because a missing file also sets the error code and should read as "does
  // not exist".
  if (status.type() == fs::file_type::not_found) {
    fileFault(FileException::FL_EXISTS_NOT, path, "does not exist", __LINE__);
  }
  if (error) {
    fileFault(FileException::FL_ACCESS, path, "cannot be examined: " + error.message(), __LINE__);
  }
  if (status.type() != fs::file_type::regular) {
    fileFault(FileException::FL_ACCESS, path, "is not a regular file", __LINE__);
  }
  // An exposed key file is refused before it is opened, with keyFileExposure's text as the reason.
  const std::string exposure = keyFileExposure(path);
  if (!exposure.empty()) fileFault(FileException::FL_ACCESS, path, exposure, __LINE__);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    fileFault(FileException::FL_CANNOT_OPEN, path,
              std::string("cannot be read: ") + std::strerror(errno), __LINE__);
  }
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  // Reading stops once the text has grown past the limit, so an oversized file costs at most one
  // extra buffer before the size check below rejects it.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxKeyFileSize) {
    text.append(buffer, got);
  }
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which may overwrite it.
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    fileFault(FileException::FL_READ, path,
              std::string("cannot be read: ") + std::strerror(readError), __LINE__);
  }
  if (text.size() > kMaxKeyFileSize) {
    contentFault(path, 0, "is larger than " + std::to_string(kMaxKeyFileSize) + " bytes", __LINE__);
  }
  return text;
}

// Trims whitespace from both ends of text[from, to) without copying the untrimmed part.
std::string trimmed(const std::string& text, std::size_t from, std::size_t to) {
  while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
  return text.substr(from, to - from);
}

struct KeyName {
  const char* name;
  std::size_t digits;
};

// Digits per key: aes 64 (32 bytes), des 48 (24), des16 16 (8) and md5 32 (16, the four start
// words). The array order is the index order of values and seen in readKeyFile.
constexpr KeyName kKeyNames[] = {{"aes", 64}, {"des", 48}, {"des16", 16}, {"md5", 32}};

}  // namespace

Crypto::~Crypto() = default;

void Crypto::createDigest(Signature*& digest, bool variant) {
  // The caller owns the new object and must release it with deleteDigest.
  digest = new Signature(Signature::kMethodMD5, variant);
}

void Crypto::deleteDigest(Signature*& digest) {
  // delete of a null pointer does nothing, so deleting a null handle is harmless.
  delete digest;
  digest = nullptr;
}

bool Crypto::addToDigest(Signature*& digest, const std::string& data) {
  if (digest == nullptr) return false;
  try {
    digest->add(data);
    return true;
  } catch (const ZorvatCorelib::Exception&) {
    // A core-library exception, e.g. adding to a finalised digest, becomes false.
    return false;
  }
}

std::string Crypto::getSignatureAES(Signature*& digest, bool withHeader) {
  return signatureOf(digest, CoreCrypto::kMethodAES, withHeader);
}

std::string Crypto::getSignatureDES(Signature*& digest, bool withHeader) {
  return signatureOf(digest, CoreCrypto::kMethodDES, withHeader);
}

std::string Crypto::getSignatureDES16(Signature*& digest, bool withHeader) {
  return signatureOf(digest, CoreCrypto::kMethodDES16, withHeader);
}

std::string Crypto::getSignatureLike(Signature*& digest, const std::string& signature) {
  if (digest == nullptr) return std::string();
  try {
    return digest->getSignatureLike(signature);
  } catch (const ZorvatCorelib::Exception&) {
  } catch (const std::exception&) {
  }
  return std::string();
}

bool Crypto::isSignature(Signature*& digest, const std::string& text) {
  // Only the form of text is checked; the digest serves only as the null test.
  return digest != nullptr && Signature::isSignature(text);
}

bool Crypto::saveDigestState(Signature*& digest, Signature::State& state) {
  if (digest == nullptr) return false;
  state = digest->getState();
  return true;
}

bool Crypto::restoreDigestState(Signature*& digest, const Signature::State& state) {
  if (digest == nullptr) return false;
  digest->setState(state);
  return true;
}

bool Crypto::resetDigest(Signature*& digest) {
  if (digest == nullptr) return false;
  digest->reset();
  return true;
}

bool Crypto::encryptAES(const std::string& text, std::string& result) {
  return cipherInto(result, [&text] { return CoreCrypto::encryptAES(text); });
}

bool Crypto::encryptDES(const std::string& text, std::string& result) {
  return cipherInto(result, [&text] { return CoreCrypto::encryptDES(text); });
}

bool Crypto::encryptDES16(const std::string& text, std::string& result) {
  return cipherInto(result, [&text] { return CoreCrypto::encryptDES16(text); });
}

bool Crypto::decryptAES(const std::string& text, std::string& result) {
  return cipherInto(result, [&text] { return CoreCrypto::decryptAES(text); });
}

bool Crypto::decryptDES(const std::string& text, std::string& result) {
  return cipherInto(result, [&text] { return CoreCrypto::decryptDES(text); });
}

bool Crypto::decryptDES16(const std::string& text, std::string& result) {
  return cipherInto(result,
                    [&text] { return CoreCrypto::decrypt(text, CoreCrypto::kMethodDES16); });
}

void Crypto::loadInstallationKeys() {
  std::string path;
  // kWrongType means the entry exists but is not text, which is a configuration error rather than
  // a reason to use the built-in keys.
  const int32_t found = SystemInfo::getSystemInfo(kKeyFileSetting, path);
  if (found == SystemInfo::kWrongType) {
    throw ConfigException(ConfigException::CF_CONF,
                          "Settings store \"" + ConfigFile + "\": " + kKeyFileSetting +
                              " must be a text entry naming the signature key file",
                          __FILE__, __LINE__);
  }
  if (found != SystemInfo::kDone) return;  // no entry, or no store: the built-in keys
  if (path.empty()) {
    throw ConfigException(
        ConfigException::CF_CONF,
        "Settings store \"" + ConfigFile + "\": " + kKeyFileSetting + " names no file", __FILE__,
        __LINE__);
  }
  // The key material is replaced only after readKeyFile returns; any fault it throws leaves the
  // current keys in place.
  CoreCrypto::setKeyMaterial(readKeyFile(path));
}

// Example of a key file (the md5 line holds the standard start words, which an installation
// replaces by its own):
//   # signature keys of this installation
//   aes = 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f
//   des = 0123456789abcdef23456789abcdef01456789abcdef0123
//   des16 = 133457799bbcdff1
//   md5 = 67452301efcdab8998badcfe10325476
CoreCrypto::KeyMaterial Crypto::readKeyFile(const std::string& path) {
  std::string text = readKeyFileText(path);
  // Windows editors save UTF-8 with a byte-order mark; it is no part of the first line.
  StringTools::dropUtf8Bom(text);
  std::string values[std::size(kKeyNames)];
  bool seen[std::size(kKeyNames)] = {};
  std::size_t lineNumber = 0;
  // Every line is counted, blank and '#' lines too, so lineNumber matches the line number an
  // editor shows.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    const std::size_t lineStart = start;
    // start may go one past the end of the text, which ends the loop after the last line.
    start = end + 1;
    const std::string line = trimmed(text, lineStart, end);
    if (line.empty() || line[0] == '#') continue;
    // Nothing of a line goes into a message: a mistyped line may be a key.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      contentFault(path, lineNumber, "expected \"name = hex digits\"", __LINE__);
    }
    const std::string name = trimmed(line, 0, equals);
    std::string value = trimmed(line, equals + 1, line.size());
    std::size_t index = 0;
    while (index < std::size(kKeyNames) && name != kKeyNames[index].name) ++index;
    if (index == std::size(kKeyNames)) {
      contentFault(path, lineNumber, "unknown key name; the names are aes, des, des16 and md5",
                   __LINE__);
    }
    const KeyName& key = kKeyNames[index];
    // A second line for the same name is refused rather than taking the place of the first.
    if (seen[index]) {
      contentFault(path, lineNumber, std::string(key.name) + " is given twice", __LINE__);
    }
    if (value.size() != key.digits) {
      contentFault(path, lineNumber,
                   std::string(key.name) + " needs " + std::to_string(key.digits) +
                       " hex digits, found " + std::to_string(value.size()) + " characters",
                   __LINE__);
    }
    // Each character is checked and upper-cased in the same pass, so fromHex receives only 0-9 and
    // A-F.
    for (char& c : value) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) {
        contentFault(path, lineNumber,
                     std::string(key.name) + " holds a character that is not a hex digit",
                     __LINE__);
      }
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    seen[index] = true;
    values[index] = ZorvatCorelib::HexTools::fromHex(value);
  }
  std::string missing;
  for (std::size_t i = 0; i < std::size(kKeyNames); ++i) {
    // Builds e.g. "des, md5" when those two are missing, in table order.
    if (!seen[i]) missing += std::string(missing.empty() ? "" : ", ") + kKeyNames[i].name;
  }
  if (!missing.empty()) contentFault(path, 0, "lacks the keys " + missing, __LINE__);

  CoreCrypto::KeyMaterial keys;
  std::memcpy(keys.aes.data(), values[0].data(), keys.aes.size());
  std::memcpy(keys.des.data(), values[1].data(), keys.des.size());
  std::memcpy(keys.des16.data(), values[2].data(), keys.des16.size());
  // Each start word takes four bytes with the first byte highest: the digits "67452301" give the
  // word 0x67452301.
  for (std::size_t word = 0; word < keys.md5Start.size(); ++word) {
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      value = value << 8 | static_cast<unsigned char>(values[3][4 * word + b]);
    }
    keys.md5Start[word] = value;
  }
  return keys;
}

}  // namespace Zorvat
