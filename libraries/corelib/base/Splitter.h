#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ZorvatCorelib {

// Finds separators in a text it refers to. A range is a start and a count; the scan stays
// inside both the range and the text. The text must outlive the scanner.
class SplitScanner {
 public:
  explicit SplitScanner(const std::string* text) : text_(text) {}
  virtual ~SplitScanner();
  SplitScanner(const SplitScanner&) = delete;
  SplitScanner& operator=(const SplitScanner&) = delete;

  // The first separator's position in the range; nothing when there is no text, the start
  // is not inside it, the count is 0, or no separator lies in the range.
  virtual std::optional<std::size_t> findFirst(std::size_t start, std::size_t count) const = 0;
  // The last separator's position in the range, on the same conditions.
  virtual std::optional<std::size_t> findLast(std::size_t start, std::size_t count) const = 0;

 protected:
  const std::string* text_;
};

// A scanner whose separators are a set of characters (made from one character).
class CharScanner : public SplitScanner {
 public:
  CharScanner(const std::string* text, char separator);
  ~CharScanner() override;

  std::optional<std::size_t> findFirst(std::size_t start, std::size_t count) const override;
  std::optional<std::size_t> findLast(std::size_t start, std::size_t count) const override;

 private:
  // The scan's end: start + count, kept inside the text.
  std::size_t scanEnd(std::size_t start, std::size_t count) const;
  bool usable(std::size_t start, std::size_t count) const;

  std::string separators_;
};

// Cuts a text at its first separator: before() and after() are the parts on either side. The
// range is the whole text as long as it was at construction. The splitter refers to the text,
// which must outlive it, and owns its scanner.
class Splitter {
 public:
  Splitter(const std::string& text, char separator);
  virtual ~Splitter();
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  // The part of the range before the first separator; empty when there is none.
  std::string before() const;
  // The part of the range after the first separator (later separators included); empty when
  // there is none.
  std::string after() const;

 private:
  // The end of the range, kept inside the text as it is now.
  std::size_t rangeEnd() const;

  const std::string* text_;
  std::unique_ptr<SplitScanner> scanner_;
  std::size_t rangeStart_ = 0;
  std::size_t rangeLength_;
};

// The splitter that callers create: "6.3" split at '.' gives "6" before and "3" after.
class StringSplit : public Splitter {
 public:
  StringSplit(const std::string& text, char separator) : Splitter(text, separator) {}
  ~StringSplit() override;
};

}  // namespace ZorvatCorelib
