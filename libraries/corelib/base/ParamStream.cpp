/*
 * Keeps parameter values as a list of typed text elements with one read position, used both as a
 * stream and to fill '%' placeholders. write appends, and read walks on from the read position.
 * Copies and assignments restart reading at the first element, and format rewinds before filling,
 * so one stream renders the same template the same way each time. The streaming operators forward
 * to StreamBase and return this object.
 */
#include "corelib/base/ParamStream.h"

namespace ZorvatCorelib {

// A read position at end() means nothing is left to read.
ParamStream::ParamStream() : readPosition_(values_.end()) {}

ParamStream::ParamStream(const ParamStream& other)
    : StreamBase(other), values_(other.values_), readPosition_(values_.begin()) {}

ParamStream& ParamStream::operator=(const ParamStream& other) {
  if (this != &other) values_ = other.values_;
  // Even a self-assignment rewinds the read position.
  readPosition_ = values_.begin();
  return *this;
}

ParamStream::~ParamStream() = default;

bool ParamStream::read(ElementDef& element) {
  if (readPosition_ == values_.end()) return false;
  element.type = readPosition_->type;
  element.text = readPosition_->text;
  ++readPosition_;
  return true;
}

bool ParamStream::write(ElementDef& element) {
  // Only types inside the ET_BOOL to ET_WCHAR range are kept; any other type is refused with
  // false.
  if (element.type < ET_BOOL || element.type > ET_WCHAR) return false;
  // A value with empty text is refused unless it is a narrow or wide string, where empty is a real
  // value.
  if (element.text.empty() && element.type != ET_STRING && element.type != ET_WSTRING) {
    return false;
  }
  values_.push_back(element);
  // The first element replaces the end() position set on construction, so it can be read.
  if (values_.size() == 1) readPosition_ = values_.begin();
  return true;
}

void ParamStream::concatenate(const ParamStream& other) {
  if (this == &other) {
    // Inserting a list's own range into it would never end; append a snapshot instead.
    std::list<ElementDef> copy(other.values_);
    values_.splice(values_.end(), copy);
    return;
  }
  // Copies of the other stream's values are appended; this stream's read position stays where it
  // was.
  values_.insert(values_.end(), other.values_.begin(), other.values_.end());
}

namespace {

// Fills the '%' placeholders of a template; see ParamStream::format.
template <typename Str, typename NextText>
Str fillTemplate(const Str& text, NextText nextText) {
  using Char = typename Str::value_type;
  Str result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    // Each '%' takes the next value, and an empty text once they run out: "% of %" with the single
    // value 5 gives "5 of ".
    if (c == static_cast<Char>('%')) {
      result += nextText();
    } else if (c == static_cast<Char>('\\')) {
      result += c;
      if (i + 1 == text.size()) break;
      result += text[++i];
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

std::string ParamStream::format(const std::string& text) {
  // Without values the template comes back untouched, placeholders and backslashes included.
  if (values_.empty()) return text;
  // Filling always starts at the first value, whatever was read before.
  readPosition_ = values_.begin();
  return fillTemplate(text, [this] { return getNext(); });
}

std::wstring ParamStream::format(const std::wstring& text) {
  if (values_.empty()) return text;
  readPosition_ = values_.begin();
  return fillTemplate(text, [this] { return getNextW(); });
}

std::string ParamStream::getNext() {
  ElementDef element;
  // An exhausted stream yields an empty text instead of failing.
  if (!read(element)) return std::string();
  return element.getAsString();
}

std::wstring ParamStream::getNextW() {
  ElementDef element;
  if (!read(element)) return std::wstring();
  return element.getAsWString();
}

// Each insertion forwards to StreamBase and returns this object as a ParamStream, so a chain of
// insertions keeps that type.
ParamStream& ParamStream::operator<<(bool value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(char value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(wchar_t value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(int value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(unsigned int value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(long long value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(unsigned long long value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(double value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(const char* value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(const wchar_t* value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(const std::string& value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(const std::wstring& value) {
  StreamBase::operator<<(value);
  return *this;
}

ParamStream& ParamStream::operator<<(const SharedString& value) {
  StreamBase::operator<<(value);
  return *this;
}

// Each extraction likewise forwards to StreamBase and returns this object as a ParamStream for
// chaining.
ParamStream& ParamStream::operator>>(bool& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(char& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(wchar_t& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(int& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(unsigned int& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(long long& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(unsigned long long& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(double& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(std::string& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(std::wstring& value) {
  StreamBase::operator>>(value);
  return *this;
}

ParamStream& ParamStream::operator>>(SharedString& value) {
  StreamBase::operator>>(value);
  return *this;
}

}  // namespace ZorvatCorelib
