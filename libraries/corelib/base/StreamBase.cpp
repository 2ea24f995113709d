/*
 * Gives PrimitiveStream typed insertion and extraction operators. Most insertions wrap the value
 * in a PrimitiveStream::ElementDef and pass it to write(). std::string and std::wstring go through
 * push() instead, while C strings are first copied into a std::string or std::wstring and then
 * written as elements. Every extraction forwards to pull() with the caller's variable. Each
 * operator returns *this so calls can be chained, and all of them are virtual, so a subclass can
 * replace any single one.
 */
#include "corelib/base/StreamBase.h"

namespace ZorvatCorelib {

namespace {

// Writes the element of one value; whether the stream took it is not reported.
template <typename T>
void writeValue(PrimitiveStream& stream, const T& value) {
  PrimitiveStream::ElementDef element(value);
  stream.write(element);
}

}  // namespace

StreamBase& StreamBase::operator<<(bool value) {
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator<<(char value) {
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator<<(wchar_t value) {
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator<<(int value) {
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator<<(unsigned int value) {
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator<<(long long value) {
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator<<(unsigned long long value) {
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator<<(double value) {
  writeValue(*this, value);
  return *this;
}

// A null pointer is written as an empty string rather than being dereferenced.
StreamBase& StreamBase::operator<<(const char* value) {
  // Bypasses the escape hook, as push(const char*) does.
  writeValue(*this, std::string(value != nullptr ? value : ""));
  return *this;
}

StreamBase& StreamBase::operator<<(const wchar_t* value) {
  // A null wide pointer becomes an empty wide string, and, like the narrow form, this does not go
  // through push().
  writeValue(*this, std::wstring(value != nullptr ? value : L""));
  return *this;
}

StreamBase& StreamBase::operator<<(const std::string& value) {
  push(value);
  return *this;
}

StreamBase& StreamBase::operator<<(const std::wstring& value) {
  push(value);
  return *this;
}

StreamBase& StreamBase::operator<<(const SharedString& value) {
  // A SharedString is written directly as an element, not through push().
  writeValue(*this, value);
  return *this;
}

StreamBase& StreamBase::operator>>(bool& value) {
  // The result of pull() is not passed on, so a chained read cannot tell whether this value was
  // read.
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(char& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(wchar_t& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(int& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(unsigned int& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(long long& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(unsigned long long& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(double& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(std::string& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(std::wstring& value) {
  pull(value);
  return *this;
}

StreamBase& StreamBase::operator>>(SharedString& value) {
  pull(value);
  return *this;
}

}  // namespace ZorvatCorelib
