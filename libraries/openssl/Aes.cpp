/*
 * Runs the configured cipher from one stream to the other. setMode picks the cipher and direction
 * and learns its key and IV lengths. setKey and setIv check their inputs against those lengths.
 * execute loads the key and IV into the same context and pushes fixed chunks through update and
 * final, throwing through fail on any cipher or stream error.
 */
#include "openssl/Aes.h"

#include <openssl/crypto.h>

#include "openssl/Failure.h"

namespace ZorvatOpenSSL {

namespace {

// End of data is how every read ends; anything else on the stream is an error.
bool streamFailed(const std::ios& stream) {
  // A short last read sets eofbit and failbit together, which is the normal end here. Failbit
  // without eofbit, or badbit, means the stream broke.
  return stream.bad() || (stream.fail() && !stream.eof());
}

}  // namespace

Aes::Aes() : context_(EVP_CIPHER_CTX_new()) {
  if (context_ == nullptr) fail("Cannot initialize cipher operation.");
}

Aes::~Aes() {
  // The key and IV copies are wiped before their memory is released, so the secret bytes do not
  // stay in freed memory.
  OPENSSL_cleanse(key_.data(), key_.size());
  OPENSSL_cleanse(iv_.data(), iv_.size());
  EVP_CIPHER_CTX_free(context_);
}

Aes& Aes::setEncrypt() {
  direction_ = 1;
  return *this;
}

Aes& Aes::setDecrypt() {
  direction_ = 0;
  return *this;
}

Aes& Aes::setMode(const EVP_CIPHER* cipher) {
  // With no key or IV given, this call only fixes the cipher and the direction; the key and IV are
  // loaded later, in execute.
  if (cipher == nullptr ||
      EVP_CipherInit_ex(context_, cipher, nullptr, nullptr, nullptr, direction_) != 1) {
    fail("Cannot initialize cipher operation when setting mode.");
  }
  // The lengths come from the context, so they match the chosen cipher; until this runs they stay
  // -1, which setKey and setIv refuse.
  keyLength_ = EVP_CIPHER_CTX_get_key_length(context_);
  ivLength_ = EVP_CIPHER_CTX_get_iv_length(context_);
  return *this;
}

Aes& Aes::setKey(const std::string& key) {
  if (keyLength_ < 0) fail("Cannot set the key before the cipher mode.");
  if (key.size() != static_cast<size_t>(keyLength_)) {
    fail("Invalid key length. Must be " + std::to_string(keyLength_) + " bytes.");
  }
  // The previous key is wiped before the new one replaces it.
  OPENSSL_cleanse(key_.data(), key_.size());
  key_ = key;
  keySet_ = true;
  return *this;
}

Aes& Aes::setIv(const std::string& iv) {
  if (ivLength_ < 0) fail("Cannot set the iv before the cipher mode.");
  if (iv.size() != static_cast<size_t>(ivLength_)) {
    fail("Invalid iv length. Must be " + std::to_string(ivLength_) + " bytes.");
  }
  iv_ = iv;
  ivSet_ = true;
  return *this;
}

Aes& Aes::setInput(std::istream& input) {
  input_ = &input;
  return *this;
}

Aes& Aes::setOutput(std::ostream& output) {
  output_ = &output;
  return *this;
}

void Aes::execute() {
  // A cipher run without its key (or IV, where the mode has one) would use whatever the
  // context holds, so it is refused like a failed set-up.
  if (!keySet_ || (ivLength_ > 0 && !ivSet_)) fail("Cannot initialize cipher operation.");
  if (input_ == nullptr) fail("Cannot write to input stream. Bad input stream.");
  if (output_ == nullptr) fail("Cannot write to output stream. Bad output stream.");

  const auto* key = reinterpret_cast<const unsigned char*>(key_.data());
  // A null IV leaves the context's IV alone; execute only gets here without an IV when the mode
  // has none, because ivLength_ is then 0.
  const auto* iv = ivSet_ ? reinterpret_cast<const unsigned char*>(iv_.data()) : nullptr;
  // A null cipher keeps the one setMode chose; this call only loads the key and IV.
  if (EVP_CipherInit_ex(context_, nullptr, nullptr, key, iv, direction_) != 1) {
    fail("Cannot initialize cipher operation.");
  }

  char in[kChunk];
  // An update can emit more bytes than it was given, up to almost one block of held-back data plus
  // the new input, hence the extra block. For example, AES-CBC encrypting 1500 bytes gives 1024
  // bytes, then 464 bytes (29 blocks, with 12 held back), then 16 from final, 1504 in all.
  unsigned char out[kChunk + EVP_MAX_BLOCK_LENGTH];
  int produced = 0;
  for (;;) {
    input_->read(in, kChunk);
    const auto got = static_cast<int>(input_->gcount());
    if (streamFailed(*input_)) fail("Cannot write to input stream. Bad input stream.");
    // Nothing read means the input is used up; a shorter last chunk was already ciphered on the
    // previous pass.
    if (got == 0) break;
    if (EVP_CipherUpdate(context_, out, &produced, reinterpret_cast<const unsigned char*>(in),
                         got) != 1) {
      fail("Failed cipher update.");
    }
    output_->write(reinterpret_cast<const char*>(out), produced);
    if (streamFailed(*output_)) {
      fail("Cannot write to output stream. Bad output stream.");
    }
  }
  // Final writes the padded last block when encrypting. When decrypting it checks and strips the
  // padding, so a wrong key or corrupted data usually fails here.
  if (EVP_CipherFinal_ex(context_, out, &produced) != 1) {
    fail("Failed final cipher execution.");
  }
  output_->write(reinterpret_cast<const char*>(out), produced);
  if (streamFailed(*output_)) fail("Cannot write to output stream. Bad output stream.");
}

}  // namespace ZorvatOpenSSL
