#pragma once

#include <string>

namespace Zorvat {

class DateTime;
class TimeSpan;

// The parameters of one log message, kept already encoded as the bytes that travel inside a
// log record: per entry one type letter, the value as text and the separator 0x1A. Letters:
// 's' text, 'n' number, 'e' instant (seconds since 1970), 'p' time span (seconds). Example,
// after << "abc" << 42: "sabc\x1An42\x1A". A plain value.
class ParamStream {
 public:
  static constexpr char kSeparator = '\x1A';

  ParamStream() = default;
  ParamStream(const ParamStream&) = default;
  ParamStream& operator=(const ParamStream&) = default;
  virtual ~ParamStream() = default;

  // A text that already ends in the separator gets no second one; a separator inside the
  // text is not escaped and splits the entry when the list is read.
  ParamStream& operator<<(const std::string& text);
  ParamStream& operator<<(const char* text);
  ParamStream& operator<<(int value);
  ParamStream& operator<<(unsigned int value);
  ParamStream& operator<<(long value);
  ParamStream& operator<<(unsigned long value);
  ParamStream& operator<<(long long value);
  ParamStream& operator<<(unsigned long long value);
  // Six significant digits, as a default output stream writes it: 0.1, 1e+20.
  ParamStream& operator<<(double value);
  ParamStream& operator<<(const DateTime& value);
  ParamStream& operator<<(const TimeSpan& value);

  void append(const ParamStream& other) { text_ += other.text_; }
  std::string getText() const { return text_; }
  void setText(const std::string& text) { text_ = text; }

 private:
  template <typename T>
  ParamStream& appendStreamed(char letter, const T& value);

  std::string text_;
};

}  // namespace Zorvat
