#pragma once

#include <string>

#include "corelib/crypto/Crypto.h"
#include "corelib/crypto/Signature.h"

namespace Zorvat {

// The poller's signing facade over the core library's digest and ciphers. A caller keeps a
// digest handle (null means no digest), creates it with createDigest, feeds it every text it
// writes and asks for a signature text, the enciphered digest in upper-case hex:
//   C2(S2):<64 hex digits>     getSignatureAES with header (data logs of version 24 and up)
//   <32 hex digits>            getSignatureDES16 without header (versions 23 and below)
// A reader verifies a file by digesting the bytes before its check line in a fresh digest
// (variant flag set) and comparing getSignatureLike(digest, checkLine) with the check line.
//
// The facade throws nothing of the core code: failures come back as false or an empty text;
// only createDigest lets memory exhaustion through. Ownership: whoever holds the handle owns
// the digest and releases it with deleteDigest. Thread rule: the ciphers share process-wide
// state, so signature, encipher and decipher operations run in one thread at a time.
//
// Keys: the built-in key material, unless loadInstallationKeys found a key file of the
// installation. The same keys must serve the writer and the verifier of a log.
class Crypto {
 public:
  using Signature = ZorvatCorelib::Crypto::Signature;

  // The settings-store text entry that names an installation's key file.
  static constexpr const char* kKeyFileSetting = "SignatureKeyFile";

  virtual ~Crypto();

  // A new, empty MD5 digest. The old object of the handle is not released: delete it first.
  static void createDigest(Signature*& digest, bool variant);
  // Releases the digest and clears the handle; nothing happens for a null handle.
  static void deleteDigest(Signature*& digest);
  // False for a null handle and for a digest already finalised by an MD5 signature.
  static bool addToDigest(Signature*& digest, const std::string& data);

  // Signature texts; empty for a null handle or a digest that got no data. The first one
  // finalises an MD5 digest; later requests give the same text.
  static std::string getSignatureAES(Signature*& digest, bool withHeader);
  static std::string getSignatureDES(Signature*& digest, bool withHeader);
  // Two-block DES of the digest; with header its cipher code reads "-ERROR-".
  static std::string getSignatureDES16(Signature*& digest, bool withHeader);
  // The digest's signature in the form of the given one (the verification aid); empty when the
  // given header names a cipher or digest outside the tables.
  static std::string getSignatureLike(Signature*& digest, const std::string& signature);
  // Whether text has the form of a 71-character header signature or of 32 hex digits; false
  // for a null handle.
  static bool isSignature(Signature*& digest, const std::string& text);

  static bool saveDigestState(Signature*& digest, Signature::State& state);
  static bool restoreDigestState(Signature*& digest, const Signature::State& state);
  // Empty again, same method and variant.
  static bool resetDigest(Signature*& digest);

  // True with result set, or false with result untouched.
  static bool encryptAES(const std::string& text, std::string& result);
  static bool encryptDES(const std::string& text, std::string& result);
  static bool encryptDES16(const std::string& text, std::string& result);
  static bool decryptAES(const std::string& text, std::string& result);
  static bool decryptDES(const std::string& text, std::string& result);
  // Always false: the two-block DES keeps only 16 bytes of a text and cannot be undone.
  static bool decryptDES16(const std::string& text, std::string& result);

  // Start-up: when the settings store holds the text entry SignatureKeyFile, reads that key
  // file (readKeyFile) and makes its keys those of every later digest and cipher; without the
  // entry, or without a readable store, the built-in keys stay. Throws Zorvat::FileException
  // or Zorvat::ConfigException whose description names the file and the fault; the keys are
  // unchanged then. No message ever holds key bytes.
  static void loadInstallationKeys();
  // Reads and checks a key file: a regular file kept to its owner (keyFileExposure: its mode on
  // POSIX systems, its access list on Windows), text lines "name = hex digits" for each of aes
  // (64 digits), des (48), des16 (16) and md5 (32: the start words A, B, C, D, each as 8 digits
  // of its value), blank lines, '#' lines and a byte-order mark at the start ignored.
  static ZorvatCorelib::Crypto::KeyMaterial readKeyFile(const std::string& path);
};

}  // namespace Zorvat
