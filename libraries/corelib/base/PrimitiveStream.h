#pragma once

#include <cstdint>
#include <string>

#include "corelib/base/SharedString.h"

namespace ZorvatCorelib {

class DateTime;

// Base of the core library's typed value streams. A stream is a sequence of elements; an
// element is a type number with the value written as text (see ElementType). Concrete streams
// implement read() and write(); push() and pull() convert between values and elements on top of
// them. The escape hooks let a stream transform texts on their way in and out; here they do
// nothing. Streams are not shared between threads.
class PrimitiveStream {
 public:
  // Element type numbers; the comment gives the element text each value type is stored as.
  enum ElementType : std::int32_t {
    ET_BOOL = 0,         // "1" or "0"
    ET_RESERVED1 = 1,    // no value type; read back as its stored text
    ET_RESERVED2 = 2,    // no value type; read back as its stored text
    ET_INT32 = 3,        // decimal
    ET_UINT32 = 4,       // decimal
    ET_INT64 = 5,        // decimal
    ET_UINT64 = 6,       // decimal
    ET_DOUBLE = 7,       // StringTools::toString(double)
    ET_TIME = 8,         // decimal milliseconds since 1899-12-31 00:00 GMT
    ET_STRING = 9,       // newline as backslash-n, backslash doubled
    ET_WSTRING = 10,     // escaped like ET_STRING, then the wide characters' bytes as in memory
    ET_RESERVED11 = 11,  // no value type; reads as an empty text
    ET_CHAR = 12,        // decimal byte value 0-255
    ET_WCHAR = 13,       // decimal character code, signed 32-bit
    ET_NONE = 14,        // blank element before a read; no stream accepts it
  };

  // One typed value: a plain, copyable record.
  struct ElementDef {
    ElementDef() : type(ET_NONE) {}
    explicit ElementDef(bool value);
    explicit ElementDef(char value);
    explicit ElementDef(wchar_t value);
    explicit ElementDef(int value);
    explicit ElementDef(unsigned int value);
    explicit ElementDef(long long value);
    explicit ElementDef(unsigned long long value);
    explicit ElementDef(double value);
    explicit ElementDef(const DateTime& value);
    explicit ElementDef(const std::string& value);
    explicit ElementDef(std::wstring value);
    // A narrow or empty holder gives ET_STRING, a wide one ET_WSTRING.
    explicit ElementDef(const SharedString& value);

    // Each stores the value and returns true when the element has the target's type; otherwise
    // returns false and leaves the target untouched.
    bool get(bool& value) const;
    bool get(char& value) const;
    bool get(wchar_t& value) const;
    bool get(int& value) const;
    bool get(unsigned int& value) const;
    bool get(long long& value) const;
    bool get(unsigned long long& value) const;
    bool get(double& value) const;
    bool get(DateTime& value) const;
    bool get(std::string& value) const;
    bool get(std::wstring& value) const;
    bool get(SharedString& value) const;

    // The value as a person reads it ("true", "A", the unescaped text ...).
    std::string getAsString() const;
    std::wstring getAsWString() const;

    ElementType type;
    std::string text;
  };

  virtual ~PrimitiveStream() = default;

  // Fills the element from the next value of the stream; false when there is none.
  virtual bool read(ElementDef& element) = 0;
  // Takes a copy of the element; false when the stream refuses it.
  virtual bool write(ElementDef& element) = 0;

  // Name of a type number ("int32" ...); empty for numbers without a name.
  static std::string mapElementType(std::int32_t type);
  static std::wstring mapElementTypeW(std::int32_t type);
  // Type number of a name, in any case; ET_NONE for an unknown name.
  static ElementType mapElementType(std::string name);
  static ElementType mapElementType(std::wstring name);

  // Writes a string element; the string forms pass the text through the escape hook first.
  bool push(const std::string& text);
  bool push(const std::wstring& text);
  bool push(const char* text);

  // Reads the next element into the target. False when there is none, or when it is not of the
  // target's type: that element is consumed all the same and the target stays untouched.
  bool pull(bool& value);
  bool pull(char& value);
  bool pull(wchar_t& value);
  bool pull(int& value);
  bool pull(unsigned int& value);
  bool pull(long long& value);
  bool pull(unsigned long long& value);
  bool pull(double& value);
  bool pull(DateTime& value);
  bool pull(std::string& value);
  bool pull(std::wstring& value);
  bool pull(SharedString& value);

 protected:
  PrimitiveStream() = default;
  PrimitiveStream(const PrimitiveStream&) = default;
  PrimitiveStream& operator=(const PrimitiveStream&) = default;

  // Transformation hooks for texts entering (escape) and leaving (unescape) the stream.
  virtual void escape(std::string& text);
  virtual void escape(std::wstring& text);
  virtual void unescape(std::string& text);
  virtual void unescape(std::wstring& text);

 private:
  // Reads the next element and checks its type; false when none is left or the type differs.
  bool readTyped(ElementDef& element, ElementType type);
  // Reads the next element into a value of a type that ElementDef::get converts.
  template <class T>
  bool pullValue(T& value);
};

}  // namespace ZorvatCorelib
