#pragma once

#include <list>
#include <string>

#include "corelib/base/SharedString.h"
#include "corelib/base/StreamBase.h"

namespace ZorvatCorelib {

// An ordered list of typed values with a read position: the values of a message template.
// A reporter builds one with insertions, e.g. `ParamStream() << 12 << "EINVAL"`, and passes it
// by value with the template; the renderer calls format(), which fills each '%' of the template
// with the next value's readable text. The stream owns copies of its values. Copies and
// assignments read from the first value again.
class ParamStream : public StreamBase {
 public:
  ParamStream();
  ParamStream(const ParamStream& other);
  ParamStream& operator=(const ParamStream& other);
  ~ParamStream() override;

  // Copies the value at the read position into the element and moves past it; false at the end.
  bool read(ElementDef& element) override;
  // Appends a copy of the element. Refuses types above ET_WCHAR and empty texts of types other
  // than ET_STRING and ET_WSTRING. The first value written into an empty stream becomes the read
  // position; a value written after everything was read stays unread until format(), a copy or
  // an assignment starts again from the first value.
  bool write(ElementDef& element) override;

  // Appends copies of the other's values; the read position does not move.
  void concatenate(const ParamStream& other);

  // The template with every '%' replaced by the readable text of the next value (nothing once
  // the values are used up). A backslash and the character after it are copied as they are, so
  // "\%" takes no value. An empty stream returns the template unchanged. "%%" is two values.
  std::string format(const std::string& text);
  std::wstring format(const std::wstring& text);

  // Readable text of the next value; empty when none is left.
  std::string getNext();
  std::wstring getNextW();

  ParamStream& operator<<(bool value) override;
  ParamStream& operator<<(char value) override;
  ParamStream& operator<<(wchar_t value) override;
  ParamStream& operator<<(int value) override;
  ParamStream& operator<<(unsigned int value) override;
  ParamStream& operator<<(long long value) override;
  ParamStream& operator<<(unsigned long long value) override;
  ParamStream& operator<<(double value) override;
  ParamStream& operator<<(const char* value) override;
  ParamStream& operator<<(const wchar_t* value) override;
  ParamStream& operator<<(const std::string& value) override;
  ParamStream& operator<<(const std::wstring& value) override;
  ParamStream& operator<<(const SharedString& value) override;

  ParamStream& operator>>(bool& value) override;
  ParamStream& operator>>(char& value) override;
  ParamStream& operator>>(wchar_t& value) override;
  ParamStream& operator>>(int& value) override;
  ParamStream& operator>>(unsigned int& value) override;
  ParamStream& operator>>(long long& value) override;
  ParamStream& operator>>(unsigned long long& value) override;
  ParamStream& operator>>(double& value) override;
  ParamStream& operator>>(std::string& value) override;
  ParamStream& operator>>(std::wstring& value) override;
  ParamStream& operator>>(SharedString& value) override;

 private:
  std::list<ElementDef> values_;
  std::list<ElementDef>::iterator readPosition_;
};

}  // namespace ZorvatCorelib
