/*
 * Implements String's in-place edits over either an owned text or a referenced one. Every write
 * goes through text(), which runs detach() first. An unlocked reference is edited directly; a
 * locked one is copied into own_ once and then dropped; a locked constant one throws. Reads go
 * through constText(), which never copies. Range arguments are turned into an end by rangeEnd()
 * before any character is touched.
 */
#include "corelib/base/String.h"

#include <cctype>

namespace ZorvatCorelib {

String::CannotModifyConstRefLock::CannotModifyConstRefLock()
    : Exception("@string.const-reference{Trying to modify a const reference string};") {
  name_ = "CannotModifyConstRefLock";
}
String::CannotModifyConstRefLock::~CannotModifyConstRefLock() = default;

String::String(const std::string& text) : own_(text) {}

String::String(std::string* text, bool locked, bool constant)
    : reference_(text), locked_(locked), constant_(constant) {}

String::~String() = default;

void String::detach() {
  if (reference_ == nullptr || !locked_) return;
  if (constant_) throw CannotModifyConstRefLock();
  own_ = *reference_;
  reference_ = nullptr;
  locked_ = false;
  constant_ = false;
}

std::string& String::text() {
  detach();
  return reference_ != nullptr ? *reference_ : own_;
}

const std::string& String::constText() const { return reference_ != nullptr ? *reference_ : own_; }

std::size_t String::rangeEnd(std::uint32_t start, std::uint32_t count) const {
  const std::size_t length = constText().size();
  // In 64 bits, so that the largest count gives the largest end instead of wrapping.
  const std::uint64_t end = std::uint64_t{start} + count;
  // A count of 0 makes end equal start and so selects the whole rest: on "hello", start 2 with
  // count 0 gives 5, and count 2 gives 4.
  if (end > length || end <= start) return length;
  return static_cast<std::size_t>(end);
}

void String::toLower(std::uint32_t start, std::uint32_t count) {
  const std::size_t end = rangeEnd(start, count);
  // Returning before text() means an empty range neither copies a locked reference nor throws for
  // a constant one.
  if (start >= end) return;
  std::string& target = text();
  for (std::size_t i = start; i < end; ++i) {
    target[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(target[i])));
  }
}

void String::replace(const std::string& from, const std::string& to, std::uint32_t start,
                     std::uint32_t count) {
  if (from.empty()) return;
  std::size_t end = rangeEnd(start, count);
  std::size_t p = start;
  while (p < end) {
    // Only a match that ends inside the range counts.
    if (end - p >= from.size() && constText().compare(p, from.size(), from) == 0) {
      // text() is reached only on a match, so a locked constant reference throws only when
      // something would actually change.
      text().replace(p, from.size(), to);
      end = end - from.size() + to.size();
      // Skipping the inserted text keeps a replacement that contains from from matching again;
      // "abab" with "ab" to "x" becomes "xx".
      p += to.size();
    } else {
      ++p;
    }
  }
}

void String::replace(const char* from, const char* to, std::uint32_t start, std::uint32_t count) {
  replace(std::string(from), std::string(to), start, count);
}

std::uint64_t String::toUInt64() const {
  std::uint64_t value = 0;
  for (const char c : constText()) {
    // "42abc" gives 42, and "-5" gives 0.
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace ZorvatCorelib
