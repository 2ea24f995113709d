#pragma once

#include <cstddef>
#include <string>

namespace ZorvatOpenSSL {

// A run of bytes and the cell that holds its length, as the digest and signature wrappers take
// them. How the object relates to the bytes is set by its mode flags:
//   kCopy       the object makes its own copy of the bytes and of the length (and adds kOwned);
//   kReference  it points at the caller's bytes and at the caller's length variable, so a later
//               change of that variable shows through getSize(); the caller keeps both alive;
//   kOwned      it allocated the buffer and frees it when it goes.
// With neither kCopy nor kReference the buffer is empty; kCopy wins when both are given.
// Owned buffers come from OpenSSL's allocator. Not copyable: it may own its buffer.
class Binary {
 public:
  static constexpr int kCopy = 1;
  static constexpr int kReference = 2;
  static constexpr int kOwned = 4;

  Binary(const unsigned char* data, const size_t* length, int mode);
  // The whole file, read in binary mode. Throws ZorvatCorelib::Exception when the file is empty
  // or cannot be examined (as an allocation failure of that size), or cannot be read.
  explicit Binary(const std::string& fileName);
  virtual ~Binary();
  Binary(const Binary&) = delete;
  Binary& operator=(const Binary&) = delete;

  const unsigned char* getData() const { return data_; }
  // Null for an empty buffer.
  const size_t* getSize() const { return length_; }
  int getMode() const { return mode_; }
  // The number of bytes, 0 for an empty buffer.
  size_t size() const { return length_ == nullptr ? 0 : *length_; }

 private:
  const unsigned char* data_ = nullptr;
  const size_t* length_ = nullptr;
  unsigned char* owned_ = nullptr;
  size_t ownedLength_ = 0;
  int mode_ = 0;
};

// Describes a run of bytes that belongs to someone else (a signer hands out its signature
// through it): the three values are stored as given and never freed here.
class BinaryIO {
 public:
  BinaryIO() = default;
  virtual ~BinaryIO();

  void setBinary(const unsigned char* data, const size_t* length, int mode);
  // A Binary over the stored values; with mode kCopy the caller receives its own copy.
  Binary getBinary() const;
  // Writes the bytes as the whole file. Throws ZorvatCorelib::Exception when the file cannot be
  // created or not every byte reaches it (an empty buffer counts as a failed write).
  void toFile(const std::string& fileName) const;

 private:
  const unsigned char* data_ = nullptr;
  const size_t* length_ = nullptr;
  int mode_ = 0;
};

}  // namespace ZorvatOpenSSL
