/*
 * Holds byte buffers for the signature code, either copied, borrowed, or read whole from a file,
 * with OpenSSL's allocator for owned memory. BinaryIO stores a raw description of someone else's
 * bytes and hands out Binary objects over it or writes it to a file through a file BIO.
 */
#include "openssl/Binary.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "corelib/file/FileTools.h"
#include "openssl/Failure.h"
#include "openssl/FileBio.h"

namespace ZorvatOpenSSL {

Binary::Binary(const unsigned char* data, const size_t* length, int mode) {
  if ((mode & kCopy) != 0) {
    mode_ = mode | kOwned;
    // A null length pointer is taken as zero bytes.
    ownedLength_ = length == nullptr ? 0 : *length;
    // With zero bytes nothing is allocated, so data stays null while the length cell holds 0.
    if (ownedLength_ > 0) {
      owned_ = static_cast<unsigned char*>(OPENSSL_malloc(ownedLength_));
      if (owned_ == nullptr) throw std::bad_alloc();
      std::memcpy(owned_, data, ownedLength_);
    }
    data_ = owned_;
    length_ = &ownedLength_;
  } else if ((mode & kReference) != 0) {
    // kOwned is cleared so the destructor never frees the caller's bytes.
    mode_ = mode & ~kOwned;
    data_ = data;
    length_ = length;
  } else {
    // Neither flag: data and length stay null and size() is 0.
    mode_ = mode & ~kOwned;
  }
}

Binary::Binary(const std::string& fileName) : mode_(kOwned) {
  // OpenSSL's reads count in int, so a file must have between 1 byte and INT_MAX bytes.
  const unsigned long long size = ZorvatCorelib::FileTools::size(fileName, true, nullptr);
  // A size of 0 leaves owned_ null and takes the failure below, as does any size over INT_MAX. For
  // example, an empty file fails with "memory of size 0".
  if (size > 0 && size <= static_cast<unsigned long long>(INT_MAX)) {
    owned_ = static_cast<unsigned char*>(OPENSSL_malloc(size));
  }
  if (owned_ == nullptr) {
    fail("Failed to allocate memory of size " + std::to_string(size) + " for file " + fileName);
  }
  BIO* bio = openFileBio(fileName, "rb");
  if (bio == nullptr) {
    OPENSSL_free(owned_);
    fail("Failed to create new file Bio to read: " + fileName);
  }
  // The file may have shrunk since its size was taken: what is there is what counts.
  size_t got = 0;
  while (got < size) {
    // The cast fits because size is at most INT_MAX.
    const int n = BIO_read(bio, owned_ + got, static_cast<int>(size - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // A stop short of size counts as a failure only when the BIO is not at end of file. Running out
  // of file early means the file shrank, and the bytes read are kept.
  const bool readFailed = got == 0 || (got < size && BIO_eof(bio) == 0);
  const bool freed = BIO_free(bio) == 1;
  if (readFailed || !freed) {
    OPENSSL_free(owned_);
    fail((readFailed ? "Failed to read file Bio: " : "Failed to free up file Bio: ") + fileName);
  }
  ownedLength_ = got;
  data_ = owned_;
  length_ = &ownedLength_;
}

Binary::~Binary() {
  if ((mode_ & kOwned) != 0) OPENSSL_free(owned_);
}

BinaryIO::~BinaryIO() = default;

// The values are stored as given; nothing is copied or taken over.
void BinaryIO::setBinary(const unsigned char* data, const size_t* length, int mode) {
  data_ = data;
  length_ = length;
  mode_ = mode;
}

Binary BinaryIO::getBinary() const { return Binary(data_, length_, mode_); }

void BinaryIO::toFile(const std::string& fileName) const {
  BIO* bio = openFileBio(fileName, "wb");
  if (bio == nullptr) fail("Failed to create new file Bio to write: " + fileName);
  const size_t total = length_ == nullptr ? 0 : *length_;
  size_t written = 0;
  while (written < total) {
    // BIO_write counts in int, so each call writes at most INT_MAX bytes.
    const int chunk = static_cast<int>(std::min<size_t>(total - written, INT_MAX));
    const int n = BIO_write(bio, data_ + written, chunk);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // Bytes still in the stdio buffer can fail on the flush, which BIO_free would not report.
  const bool wroteAll = total > 0 && written == total && BIO_flush(bio) == 1;
  // The BIO is freed before any throw, so the file is closed either way; a write failure is
  // reported ahead of a free failure.
  const bool freed = BIO_free(bio) == 1;
  if (!wroteAll) fail("Failed to write file Bio: " + fileName);
  if (!freed) fail("Failed to free up file Bio: " + fileName);
}

}  // namespace ZorvatOpenSSL
