/*
 * Implements the typed element model of the stream base: each value becomes an ElementDef, a type
 * number plus the value written as text, and each element converts back either to a value of
 * exactly its own type or to readable text. Texts are kept on one line by escaping newlines and
 * backslashes, and wide texts are then packed as the raw bytes of their characters, so every
 * element text is a narrow string. The name lookups translate type numbers to names and back
 * through one shared table. push() and pull() sit on a concrete stream's read() and write(): push
 * runs the escape hook and then the element escaping, and pull undoes them in the reverse order.
 */
#include "corelib/base/PrimitiveStream.h"

#include <cstring>
#include <map>
#include <utility>

#include "corelib/base/StringTools.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"

namespace ZorvatCorelib {

namespace {

// Texts are stored on one line: newline as backslash-n, backslash doubled.
std::string escapeText(const std::string& text) {
  return StringTools::escape(text, '\n', 'n', '\\');
}
std::wstring escapeText(const std::wstring& text) {
  return StringTools::escape(text, L'\n', L'n', L'\\');
}
std::string unescapeText(const std::string& text) {
  return StringTools::unescape(text, 'n', '\n', '\\');
}
std::wstring unescapeText(const std::wstring& text) {
  return StringTools::unescape(text, L'n', L'\n', L'\\');
}

// A wide text travels as the bytes of its characters as they lie in memory. Trailing bytes
// that make no whole character are dropped.
std::string wideToBytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}
std::wstring bytesToWide(const std::string& bytes) {
  // The character count is the byte count divided by the character size; with a 4-byte wchar_t, 9
  // bytes give 2 characters and the ninth byte is lost, and fewer than 4 bytes give an empty text
  // with no copy.
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  return text;
}

struct TypeName {
  PrimitiveStream::ElementType type;
  const char* name;
};
// The one table behind all four name lookups; the reserved numbers and ET_NONE have no entry, so
// they map to an empty name, and no name maps to them.
const TypeName kTypeNames[] = {
    {PrimitiveStream::ET_BOOL, "bool"},       {PrimitiveStream::ET_INT32, "int32"},
    {PrimitiveStream::ET_UINT32, "uint32"},   {PrimitiveStream::ET_INT64, "int64"},
    {PrimitiveStream::ET_UINT64, "uint64"},   {PrimitiveStream::ET_DOUBLE, "double"},
    {PrimitiveStream::ET_TIME, "time"},       {PrimitiveStream::ET_STRING, "string"},
    {PrimitiveStream::ET_WSTRING, "wstring"}, {PrimitiveStream::ET_CHAR, "char"},
    {PrimitiveStream::ET_WCHAR, "wchar"},
};

std::wstring widenName(const char* name) {
  // The names are plain ASCII, so a byte-for-byte widening is exact.
  return std::wstring(name, name + std::strlen(name));
}

}  // namespace

// --- ElementDef -----------------------------------------------------------------------------

PrimitiveStream::ElementDef::ElementDef(bool value) : type(ET_BOOL), text(value ? "1" : "0") {}

// Going through unsigned char first stores bytes above 127 as 128-255 rather than as negative
// numbers; for example, char -1 is stored as "255".
PrimitiveStream::ElementDef::ElementDef(char value)
    : type(ET_CHAR),
      text(StringTools::toString(static_cast<unsigned int>(static_cast<unsigned char>(value)))) {}

PrimitiveStream::ElementDef::ElementDef(wchar_t value)
    : type(ET_WCHAR), text(StringTools::toString(static_cast<int>(value))) {}

PrimitiveStream::ElementDef::ElementDef(int value)
    : type(ET_INT32), text(StringTools::toString(value)) {}

PrimitiveStream::ElementDef::ElementDef(unsigned int value)
    : type(ET_UINT32), text(StringTools::toString(value)) {}

PrimitiveStream::ElementDef::ElementDef(long long value)
    : type(ET_INT64), text(StringTools::toString(value)) {}

PrimitiveStream::ElementDef::ElementDef(unsigned long long value)
    : type(ET_UINT64), text(StringTools::toString(value)) {}

PrimitiveStream::ElementDef::ElementDef(double value)
    : type(ET_DOUBLE), text(StringTools::toString(value)) {}

// Stored as the decimal of the DateTime's unsigned long long conversion and read back through
// DateTime::set.
PrimitiveStream::ElementDef::ElementDef(const DateTime& value)
    : type(ET_TIME), text(StringTools::toString(static_cast<unsigned long long>(value))) {}

PrimitiveStream::ElementDef::ElementDef(const std::string& value)
    : type(ET_STRING), text(escapeText(value)) {}

PrimitiveStream::ElementDef::ElementDef(std::wstring value)
    : type(ET_WSTRING), text(wideToBytes(escapeText(value))) {}

// A holder that holds nothing reports isWide() false, so it becomes an ET_STRING element with an
// empty text.
PrimitiveStream::ElementDef::ElementDef(const SharedString& value) {
  if (value.isWide()) {
    type = ET_WSTRING;
    text = wideToBytes(escapeText(value.getW()));
  } else {
    type = ET_STRING;
    text = escapeText(value.get());
  }
}

bool PrimitiveStream::ElementDef::get(bool& value) const {
  if (type != ET_BOOL) return false;
  value = StringTools::toBool(text);
  return true;
}

bool PrimitiveStream::ElementDef::get(char& value) const {
  if (type != ET_CHAR) return false;
  // Only the low byte is kept, so the stored "255" reads back as the byte with all bits set.
  value = static_cast<char>(StringTools::toInt16(text) & 0xFF);
  return true;
}

bool PrimitiveStream::ElementDef::get(wchar_t& value) const {
  if (type != ET_WCHAR) return false;
  value = static_cast<wchar_t>(StringTools::toInt32(text));
  return true;
}

bool PrimitiveStream::ElementDef::get(int& value) const {
  if (type != ET_INT32) return false;
  value = StringTools::toInt32(text);
  return true;
}

bool PrimitiveStream::ElementDef::get(unsigned int& value) const {
  if (type != ET_UINT32) return false;
  value = StringTools::toUInt32(text);
  return true;
}

bool PrimitiveStream::ElementDef::get(long long& value) const {
  if (type != ET_INT64) return false;
  value = StringTools::toInt64(text);
  return true;
}

bool PrimitiveStream::ElementDef::get(unsigned long long& value) const {
  if (type != ET_UINT64) return false;
  value = StringTools::toUInt64(text);
  return true;
}

bool PrimitiveStream::ElementDef::get(double& value) const {
  if (type != ET_DOUBLE) return false;
  value = StringTools::toDouble(text);
  return true;
}

bool PrimitiveStream::ElementDef::get(DateTime& value) const {
  if (type != ET_TIME) return false;
  value.set(StringTools::toUInt64(text));
  return true;
}

bool PrimitiveStream::ElementDef::get(std::string& value) const {
  if (type != ET_STRING) return false;
  value = unescapeText(text);
  return true;
}

bool PrimitiveStream::ElementDef::get(std::wstring& value) const {
  if (type != ET_WSTRING) return false;
  // The order is the reverse of the constructor's: first the bytes are rebuilt into wide
  // characters, and only then is the line escaping undone.
  value = unescapeText(bytesToWide(text));
  return true;
}

bool PrimitiveStream::ElementDef::get(SharedString& value) const {
  if (type == ET_STRING) {
    value.set(unescapeText(text));
    return true;
  }
  if (type == ET_WSTRING) {
    value.set(unescapeText(bytesToWide(text)));
    return true;
  }
  return false;
}

std::string PrimitiveStream::ElementDef::getAsString() const {
  switch (type) {
    case ET_BOOL:
      // Any nonempty text other than "0" reads as "true", so an element text written elsewhere as
      // "2" still shows as true.
      return (!text.empty() && text != "0") ? "true" : "false";
    // The reserved types and the numeric types show their stored text unchanged.
    case ET_RESERVED1:
    case ET_RESERVED2:
    case ET_INT32:
    case ET_UINT32:
    case ET_INT64:
    case ET_UINT64:
    case ET_DOUBLE:
      return text;
    case ET_TIME:
      // Times are shown through DateTimeDetails, not as the stored number.
      return DateTimeDetails(StringTools::toUInt64(text)).getString(true, false, false);
    case ET_STRING:
      return unescapeText(text);
    case ET_WSTRING:
      return StringTools::convert(unescapeText(bytesToWide(text)));
    case ET_CHAR:
      return std::string(1, static_cast<char>(StringTools::toInt32(text) & 0xFF));
    case ET_WCHAR:
      return StringTools::convert(static_cast<wchar_t>(StringTools::toInt32(text)));
    default:
      return std::string();
  }
}

std::wstring PrimitiveStream::ElementDef::getAsWString() const {
  switch (type) {
    case ET_BOOL:
    case ET_RESERVED1:
    case ET_RESERVED2:
    case ET_INT32:
    case ET_UINT32:
    case ET_INT64:
    case ET_UINT64:
    case ET_DOUBLE:
    case ET_TIME:
    case ET_STRING:
      // These types have no wide form of their own, so their narrow readable text is converted;
      // the wide cases below skip the narrow step so that wide characters are not passed through a
      // narrow conversion.
      return StringTools::convert(getAsString());
    case ET_WSTRING:
      return unescapeText(bytesToWide(text));
    case ET_CHAR:
      return std::wstring(
          1, StringTools::convert(static_cast<char>(StringTools::toInt32(text) & 0xFF)));
    case ET_WCHAR:
      return std::wstring(1, static_cast<wchar_t>(StringTools::toInt32(text)));
    // ET_RESERVED11, ET_NONE and any number outside the enum give an empty text.
    default:
      return std::wstring();
  }
}

// --- Name lookups ---------------------------------------------------------------------------

std::string PrimitiveStream::mapElementType(std::int32_t type) {
  // Built from kTypeNames on the first call and kept for later calls; a number absent from the
  // table gives an empty name.
  static std::map<std::int32_t, std::string> names;
  if (names.empty()) {
    for (const TypeName& entry : kTypeNames) names[entry.type] = entry.name;
  }
  auto found = names.find(type);
  return found == names.end() ? std::string() : found->second;
}

std::wstring PrimitiveStream::mapElementTypeW(std::int32_t type) {
  static std::map<std::int32_t, std::wstring> names;
  if (names.empty()) {
    for (const TypeName& entry : kTypeNames) names[entry.type] = widenName(entry.name);
  }
  auto found = names.find(type);
  return found == names.end() ? std::wstring() : found->second;
}

PrimitiveStream::ElementType PrimitiveStream::mapElementType(std::string name) {
  static std::map<std::string, ElementType> types;
  if (types.empty()) {
    for (const TypeName& entry : kTypeNames) types[entry.name] = entry.type;
  }
  // The table names are lower case and the input is lowercased before the lookup, so "Int32" and
  // "INT32" both find ET_INT32.
  auto found = types.find(StringTools::lower(name));
  return found == types.end() ? ET_NONE : found->second;
}

PrimitiveStream::ElementType PrimitiveStream::mapElementType(std::wstring name) {
  static std::map<std::wstring, ElementType> types;
  if (types.empty()) {
    for (const TypeName& entry : kTypeNames) types[widenName(entry.name)] = entry.type;
  }
  auto found = types.find(StringTools::lower(name));
  return found == types.end() ? ET_NONE : found->second;
}

// --- Stream operations ----------------------------------------------------------------------

bool PrimitiveStream::push(const std::string& text) {
  // The hook works on a copy so that the caller's text is left as it was; the ElementDef
  // constructor then adds the line escaping on top of whatever the hook produced.
  std::string hooked = text;
  escape(hooked);
  ElementDef element(hooked);
  return write(element);
}

bool PrimitiveStream::push(const std::wstring& text) {
  std::wstring hooked = text;
  escape(hooked);
  // The wide ElementDef constructor takes its text by value, so moving avoids a second copy.
  ElementDef element(std::move(hooked));
  return write(element);
}

bool PrimitiveStream::push(const char* text) {
  // A null pointer is stored as an empty text; this form does not call the escape hook.
  ElementDef element(std::string(text != nullptr ? text : ""));
  return write(element);
}

bool PrimitiveStream::readTyped(ElementDef& element, ElementType type) {
  // The element is reset to ET_NONE first, so after a failed read() it does not keep the type of
  // an earlier element.
  element = ElementDef();
  if (!read(element)) return false;
  // A read element of another type has still been consumed; the caller gets false and must not use
  // the element.
  return element.type == type;
}

// get() checks the type: a read element of another type is consumed and the target stays.
template <class T>
bool PrimitiveStream::pullValue(T& value) {
  ElementDef element;
  return read(element) && element.get(value);
}

bool PrimitiveStream::pull(bool& value) { return pullValue(value); }

bool PrimitiveStream::pull(char& value) { return pullValue(value); }

bool PrimitiveStream::pull(wchar_t& value) { return pullValue(value); }

bool PrimitiveStream::pull(int& value) { return pullValue(value); }

bool PrimitiveStream::pull(unsigned int& value) { return pullValue(value); }

bool PrimitiveStream::pull(long long& value) { return pullValue(value); }

bool PrimitiveStream::pull(unsigned long long& value) { return pullValue(value); }

bool PrimitiveStream::pull(double& value) { return pullValue(value); }

bool PrimitiveStream::pull(DateTime& value) { return pullValue(value); }

bool PrimitiveStream::pull(std::string& value) {
  ElementDef element;
  if (!readTyped(element, ET_STRING)) return false;
  // The two steps undo push() in reverse order: first the element's line escaping, then the
  // stream's own hook.
  std::string text = unescapeText(element.text);
  unescape(text);
  value = std::move(text);
  return true;
}

bool PrimitiveStream::pull(std::wstring& value) {
  ElementDef element;
  if (!readTyped(element, ET_WSTRING)) return false;
  std::wstring text = unescapeText(bytesToWide(element.text));
  unescape(text);
  value = std::move(text);
  return true;
}

// Takes an element of either text kind, so a SharedString can be read back whether it was written
// narrow or wide; any other type is consumed and returns false.
bool PrimitiveStream::pull(SharedString& value) {
  ElementDef element;
  if (!read(element)) return false;
  if (element.type == ET_STRING) {
    std::string text = unescapeText(element.text);
    unescape(text);
    value.set(text);
    return true;
  }
  if (element.type == ET_WSTRING) {
    std::wstring text = unescapeText(bytesToWide(element.text));
    unescape(text);
    value.set(text);
    return true;
  }
  return false;
}

// The hooks do nothing here, so on a plain stream push() and pull() only apply the element's line
// escaping.
void PrimitiveStream::escape(std::string& /*text*/) {}
void PrimitiveStream::escape(std::wstring& /*text*/) {}
void PrimitiveStream::unescape(std::string& /*text*/) {}
void PrimitiveStream::unescape(std::wstring& /*text*/) {}

}  // namespace ZorvatCorelib
