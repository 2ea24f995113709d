/*
 * Splits a referenced text at its first separator character. The Splitter owns a CharScanner that
 * points at the same text. before() and after() ask the scanner for the first separator inside the
 * range, clamp the result to the text's current length, and copy out the part on one side. Nothing
 * is cached, so every call scans again.
 */
#include "corelib/base/Splitter.h"

#include <algorithm>

namespace ZorvatCorelib {

SplitScanner::~SplitScanner() = default;

CharScanner::CharScanner(const std::string* text, char separator)
    : SplitScanner(text), separators_(1, separator) {}

CharScanner::~CharScanner() = default;

bool CharScanner::usable(std::size_t start, std::size_t count) const {
  // A start at or past the end gives no result, and on an empty text every start does; so does a
  // count of 0.
  return text_ != nullptr && start < text_->size() && count != 0;
}

std::size_t CharScanner::scanEnd(std::size_t start, std::size_t count) const {
  // A count running past the end (the largest count among them) stops at the text's end.
  const std::size_t length = text_->size();
  // Comparing count with length - start avoids overflow: for a 5-character text, start 3 with
  // count 10 gives 5, and count 1 gives 4.
  return count > length - start ? length : start + count;
}

std::optional<std::size_t> CharScanner::findFirst(std::size_t start, std::size_t count) const {
  if (!usable(start, count)) return std::nullopt;
  const std::size_t end = scanEnd(start, count);
  for (std::size_t p = start; p < end; ++p) {
    if (separators_.find((*text_)[p]) != std::string::npos) return p;
  }
  return std::nullopt;
}

std::optional<std::size_t> CharScanner::findLast(std::size_t start, std::size_t count) const {
  if (!usable(start, count)) return std::nullopt;
  for (std::size_t p = scanEnd(start, count); p > start; --p) {
    // Reading index p - 1 lets the loop stop at start without going below 0 when start is 0.
    if (separators_.find((*text_)[p - 1]) != std::string::npos) return p - 1;
  }
  return std::nullopt;
}

Splitter::Splitter(const std::string& text, char separator)
    : text_(&text),
      scanner_(std::make_unique<CharScanner>(&text, separator)),
      rangeLength_(text.size()) {}

Splitter::~Splitter() = default;

std::size_t Splitter::rangeEnd() const {
  const std::size_t length = text_->size();
  if (rangeStart_ >= length) return length;
  return rangeLength_ > length - rangeStart_ ? length : rangeStart_ + rangeLength_;
}

std::string Splitter::before() const {
  const std::optional<std::size_t> at = scanner_->findFirst(rangeStart_, rangeLength_);
  if (!at) return std::string();
  const std::size_t end = std::min(*at, rangeEnd());
  if (end <= rangeStart_) return std::string();
  return text_->substr(rangeStart_, end - rangeStart_);
}

std::string Splitter::after() const {
  const std::optional<std::size_t> at = scanner_->findFirst(rangeStart_, rangeLength_);
  if (!at) return std::string();
  const std::size_t end = rangeEnd();
  // With "6." the separator is at 1 and the end is 2, so after() is empty; with "6.3" it returns
  // "3".
  if (*at + 1 >= end) return std::string();
  return text_->substr(*at + 1, end - *at - 1);
}

StringSplit::~StringSplit() = default;

}  // namespace ZorvatCorelib
