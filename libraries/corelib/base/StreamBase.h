#pragma once

#include <string>

#include "corelib/base/PrimitiveStream.h"
#include "corelib/base/SharedString.h"

namespace ZorvatCorelib {

// Adds insertion and extraction operators to PrimitiveStream. An insertion writes one element
// (strings and wide strings through push(), so the escape hook runs); an extraction pulls one.
// Neither reports whether the element was taken or read; use write() and pull() for that.
class StreamBase : public PrimitiveStream {
 public:
  virtual StreamBase& operator<<(bool value);
  virtual StreamBase& operator<<(char value);
  virtual StreamBase& operator<<(wchar_t value);
  virtual StreamBase& operator<<(int value);
  virtual StreamBase& operator<<(unsigned int value);
  virtual StreamBase& operator<<(long long value);
  virtual StreamBase& operator<<(unsigned long long value);
  virtual StreamBase& operator<<(double value);
  virtual StreamBase& operator<<(const char* value);
  virtual StreamBase& operator<<(const wchar_t* value);
  virtual StreamBase& operator<<(const std::string& value);
  virtual StreamBase& operator<<(const std::wstring& value);
  virtual StreamBase& operator<<(const SharedString& value);

  virtual StreamBase& operator>>(bool& value);
  virtual StreamBase& operator>>(char& value);
  virtual StreamBase& operator>>(wchar_t& value);
  virtual StreamBase& operator>>(int& value);
  virtual StreamBase& operator>>(unsigned int& value);
  virtual StreamBase& operator>>(long long& value);
  virtual StreamBase& operator>>(unsigned long long& value);
  virtual StreamBase& operator>>(double& value);
  virtual StreamBase& operator>>(std::string& value);
  virtual StreamBase& operator>>(std::wstring& value);
  virtual StreamBase& operator>>(SharedString& value);

 protected:
  StreamBase() = default;
  StreamBase(const StreamBase&) = default;
  StreamBase& operator=(const StreamBase&) = default;
};

}  // namespace ZorvatCorelib
