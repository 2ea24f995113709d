#pragma once

#include <cstdint>
#include <string>

#include "corelib/base/Exception.h"

namespace ZorvatCorelib {

// A text with edits in place: lower-casing and replacing within a range, and reading a leading
// number. It normally owns its text. It can instead stand for a text it does not own: writes
// then go to that text, or, when the reference is locked, the first write copies it and works
// on the copy; a locked constant reference refuses every write.
//
// A range is a start and a count of characters; a count of 0, the largest count, or one that
// runs past the end all mean "to the end of the text". Ranges are clamped to the text, so no
// operation reads outside it.
//
// A String is a value of one thread. A referenced text must outlive the String that refers to
// it, and is not copied by copying the String.
class String {
 public:
  // A write to a locked constant reference.
  class CannotModifyConstRefLock : public Exception {
   public:
    CannotModifyConstRefLock();
    ~CannotModifyConstRefLock() override;
  };

  static constexpr std::uint32_t kToEnd = 0;

  explicit String(const std::string& text);
  // Refers to *text. locked: the first write copies the text and the copy is edited from then
  // on; with constant as well, writes throw CannotModifyConstRefLock. Without locked, writes
  // change *text itself.
  // REQUIRES: text is not null and outlives this object while it refers to it.
  String(std::string* text, bool locked, bool constant);
  virtual ~String();

  // The text to write to; a locked reference is copied first (see the class comment).
  std::string& text();
  // The text as it reads now, without copying a reference.
  const std::string& constText() const;
  // Whether the object still stands for an outside text.
  bool isReference() const { return reference_ != nullptr; }

  // Each character of the range through the C library's tolower.
  void toLower(std::uint32_t start = 0, std::uint32_t count = kToEnd);
  // Every occurrence of from lying wholly inside the range becomes to, scanning left to right
  // and going on after the inserted text. An empty from changes nothing.
  void replace(const std::string& from, const std::string& to, std::uint32_t start = 0,
               std::uint32_t count = kToEnd);
  void replace(const char* from, const char* to, std::uint32_t start = 0,
               std::uint32_t count = kToEnd);
  // The value of the leading decimal digits; 0 when the text does not begin with one. No sign
  // and no overflow check: a longer number wraps.
  std::uint64_t toUInt64() const;

 private:
  // Before a write: copies a locked reference, or throws for a constant one.
  void detach();
  // The end of a range (start, count) on the current text, clamped as the class comment says.
  std::size_t rangeEnd(std::uint32_t start, std::uint32_t count) const;

  std::string own_;
  std::string* reference_ = nullptr;
  bool locked_ = false;
  bool constant_ = false;
};

}  // namespace ZorvatCorelib
