#include "openssl/RsaPriKey.h"

#include <openssl/pem.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "openssl/Failure.h"
#include "openssl/FileBio.h"

namespace ZorvatOpenSSL {

namespace {

// Answers OpenSSL's request for a pass phrase with none, so an encrypted key fails to read
// instead of waiting for someone to type at the terminal.
int noPassPhrase(char*, int, int, void*) { return -1; }

// A write BIO on the file that only its owner can read and write, emptied. An existing file
// is narrowed to that mode before anything is written to it.
BIO* openPrivateFile(const std::string& fileName) {
#ifdef _WIN32
  return openFileBio(fileName, "w");
#else
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  BIO* bio = BIO_new_fd(fd, BIO_CLOSE);
  if (bio == nullptr) ::close(fd);
  return bio;
#endif
}

}  // namespace

RsaPriKey::RsaPriKey(const std::string& fileName) : XPriKey<rsa_st*>(fileName) {
  setPKey(PEM_read_bio_PrivateKey(getBio(), nullptr, noPassPhrase, nullptr));
  if (!holdsKey()) fail("Cannot read RSA Private Key on file " + fileName);
}

RsaPriKey::RsaPriKey(EVP_PKEY* key) : XPriKey<rsa_st*>(key) {}

void RsaPriKey::write(const std::string& fileName) const {
  BIO* bio = openPrivateFile(fileName);
  if (bio == nullptr) fail("Cannot open file for writing: " + fileName);
  const bool written = holdsKey() &&
                       PEM_write_bio_PrivateKey_traditional(bio, getPKey(), nullptr, nullptr, 0,
                                                            nullptr, nullptr) == 1 &&
                       BIO_flush(bio) == 1;
  const bool freed = BIO_free(bio) == 1;
  if (!written) fail("Cannot write RSA Private Key to file: " + fileName);
  if (!freed) fail("Cannot free file stream: " + fileName);
}

PriKey RsaPriKey::toPriKey() const {
  if (!holdsKey()) fail("Cannot create PriKey.");
  return PriKey(getPKey());
}

}  // namespace ZorvatOpenSSL
