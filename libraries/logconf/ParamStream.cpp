/*
 * Encodes each streamed parameter as its type letter, its value as text and kSeparator, appended
 * to one string that travels in a log record. Numbers, instants and spans pass through an output
 * stream; texts are copied as they are.
 */
#include "logconf/ParamStream.h"

#include <sstream>

#include "common/DateTime.h"
#include "common/TimeSpan.h"

namespace Zorvat {

template <typename T>
ParamStream& ParamStream::appendStreamed(char letter, const T& value) {
  // A fresh stream for each value keeps the default formatting, so no flags carry over between
  // entries.
  std::ostringstream out;
  out << letter << value << kSeparator;
  text_ += out.str();
  return *this;
}

ParamStream& ParamStream::operator<<(const std::string& text) {
  text_ += 's';
  text_ += text;
  // An empty text still gets its entry, 's' followed by kSeparator, so the count of parameters
  // stays right.
  if (text.empty() || text.back() != kSeparator) text_ += kSeparator;
  return *this;
}

ParamStream& ParamStream::operator<<(const char* text) {
  return *this << std::string(text == nullptr ? "" : text);
}

ParamStream& ParamStream::operator<<(int value) { return appendStreamed('n', value); }
ParamStream& ParamStream::operator<<(unsigned int value) { return appendStreamed('n', value); }
ParamStream& ParamStream::operator<<(long value) { return appendStreamed('n', value); }
ParamStream& ParamStream::operator<<(unsigned long value) { return appendStreamed('n', value); }
ParamStream& ParamStream::operator<<(long long value) { return appendStreamed('n', value); }
ParamStream& ParamStream::operator<<(unsigned long long value) {
  return appendStreamed('n', value);
}
ParamStream& ParamStream::operator<<(double value) { return appendStreamed('n', value); }

ParamStream& ParamStream::operator<<(const DateTime& value) {
  return appendStreamed('e', value.getInternalTime());
}

ParamStream& ParamStream::operator<<(const TimeSpan& value) {
  return appendStreamed('p', value.getInternalTime());
}

}  // namespace Zorvat
