/*
 * Builds exceptions that carry an id-tagged message template, its values, raise locations and
 * copied causes, and turns them into readable text only on request. The constructors only store
 * these parts, and getMessage and the location getters return them raw. getFullMessage strips the
 * ids with plainTemplate, fills the placeholders through ParamStream::format and appends the
 * rendering of each cause in turn. Narrow and wide templates live side by side, and each rendering
 * form hands off to the other, converting with StringTools, when only the other template is set.
 */
#include "corelib/base/Exception.h"

#include <utility>

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

namespace {

// The name_ every constructor here starts with; it becomes the "Exception:" prefix and is what
// getContained compares against.
const char kBaseName[] = "Exception";

// Reduces a narrow message such as "@some.id{Text (%)};" to the plain template "Text (%)":
// ids, braces, at signs and separating semicolons go; several entries run together. Inside the
// text a backslash keeps a following '}' in the text (the backslash is dropped) and stays before
// any other character, where format() copies it with that character.
std::string plainTemplate(const std::string& message) {
  enum class State { kBetween, kInId, kInText };
  State state = State::kBetween;
  // A '}' that ended a text is held back and written only when more text follows outside an id, so
  // "@a{X}Z" gives "X}Z" while "@a{X};" gives "X".
  bool pendingBrace = false;
  // Set by a backslash and cleared by the next text character, which decides whether that
  // backslash is dropped or kept.
  bool escaped = false;
  std::string out;
  out.reserve(message.size());
  for (const char c : message) {
    switch (state) {
      case State::kBetween:
        if (c == ';') break;
        if (c == '@') {
          state = State::kInId;
          break;
        }
        if (pendingBrace) out += '}';
        out += c;
        pendingBrace = false;
        state = State::kInText;
        break;
      case State::kInId:
        // Every id character up to the opening brace is dropped.
        if (c == '{') state = State::kInText;
        break;
      case State::kInText:
        if (c == '\\') {
          escaped = true;
        } else if (c == '}') {
          pendingBrace = true;
          // "@a{A\}B}" gives "A}B": the escaped brace is written and the text goes on.
          if (escaped) {
            out += '}';
          } else {
            state = State::kBetween;
          }
          escaped = false;
        } else if (c == '@') {
          // An '@' inside the text is dropped and ends it without an id, so "@a{X@Y}" gives "XY".
          state = State::kBetween;
        } else {
          // Kept with its character, so "\%" reaches format() whole and is copied there instead of
          // taking a value.
          if (escaped) out += '\\';
          out += c;
          escaped = false;
        }
        break;
    }
  }
  return out;
}

// The wide form knows no escapes: a backslash is an ordinary character and every '}' ends the
// text.
std::wstring plainTemplate(const std::wstring& message) {
  enum class State { kBetween, kInId, kInText };
  State state = State::kBetween;
  bool pendingBrace = false;
  std::wstring out;
  out.reserve(message.size());
  for (const wchar_t c : message) {
    switch (state) {
      case State::kBetween:
        if (c == L';') break;
        if (c == L'@') {
          state = State::kInId;
          break;
        }
        if (pendingBrace) out += L'}';
        out += c;
        pendingBrace = false;
        state = State::kInText;
        break;
      case State::kInId:
        if (c == L'{') state = State::kInText;
        break;
      case State::kInText:
        // With no escape test, "@a{A\}B}" ends its text at the first '}' and the held brace
        // returns before 'B', giving "A\}B".
        if (c == L'}') {
          pendingBrace = true;
          state = State::kBetween;
        } else if (c == L'@') {
          state = State::kBetween;
        } else {
          out += c;
        }
        break;
    }
  }
  return out;
}

}  // namespace

Exception::Exception() : name_(kBaseName) {}

Exception::Exception(const Exception& other) = default;

Exception& Exception::operator=(const Exception& other) = default;

// Has no message of its own, so its full text is only the type prefix and the causes.
Exception::Exception(const std::string& location, const Exception& cause) : name_(kBaseName) {
  locations_.push_back(location);
  contained_.push_back(cause);
}

Exception::Exception(const std::string& message) : name_(kBaseName), message_(message) {}

Exception::Exception(const std::wstring& message) : name_(kBaseName), messageW_(message) {}

Exception::Exception(const std::string& message, const std::string& location)
    : name_(kBaseName), message_(message) {
  locations_.push_back(location);
}

Exception::Exception(const std::wstring& message, const std::string& location)
    : name_(kBaseName), messageW_(message) {
  locations_.push_back(location);
}

Exception::Exception(const std::string& message, ParamStream values)
    : name_(kBaseName), message_(message), values_(std::move(values)) {}

Exception::Exception(const std::wstring& message, ParamStream values)
    : name_(kBaseName), messageW_(message), values_(std::move(values)) {}

Exception::Exception(const std::string& message, const std::string& location, ParamStream values)
    : name_(kBaseName), message_(message), values_(std::move(values)) {
  locations_.push_back(location);
}

Exception::Exception(const std::wstring& message, const std::string& location, ParamStream values)
    : name_(kBaseName), messageW_(message), values_(std::move(values)) {
  locations_.push_back(location);
}

Exception::~Exception() = default;

void Exception::addToMessage(const std::string& text) {
  // The blank comes first even on an empty template, whose text then starts with it.
  message_ += ' ';
  message_ += text;
}

void Exception::addToMessage(const std::wstring& text) {
  messageW_ += L' ';
  messageW_ += text;
}

void Exception::addToMessage(const std::string& text, ParamStream values) {
  addToMessage(text);
  // The new values go after the existing ones, matching the order of the placeholders the appended
  // text brings.
  values_.concatenate(values);
}

void Exception::addToMessage(const std::wstring& text, ParamStream values) {
  addToMessage(text);
  values_.concatenate(values);
}

std::string Exception::getMessage() const {
  if (!message_.empty()) return message_;
  if (!messageW_.empty()) return StringTools::convert(messageW_);
  return std::string();
}

std::wstring Exception::getMessageW() const { return messageW_; }

std::string Exception::getLocations() const {
  std::string all;
  for (const std::string& location : locations_) all += location;
  return all;
}

std::string Exception::getMessageWithLocation() const { return getMessage() + getLocations(); }

std::wstring Exception::getMessageWWithLocation() const {
  return getMessageW() + StringTools::convert(getLocations());
}

bool Exception::haveContainedException(const std::string& name) const {
  return getContained(name) != nullptr;
}

// Points into contained_, so a later addContained may move the element and leave the pointer
// dangling.
Exception* Exception::getContained(const std::string& name) {
  for (Exception& cause : contained_) {
    if (cause.name_ == name) return &cause;
  }
  return nullptr;
}

const Exception* Exception::getContained(const std::string& name) const {
  for (const Exception& cause : contained_) {
    if (cause.name_ == name) return &cause;
  }
  return nullptr;
}

std::string Exception::getFullMessage(bool withType) {
  // This cannot loop back, because getFullMessageW finds messageW_ set and renders it itself.
  if (message_.empty() && !messageW_.empty()) {
    return StringTools::convert(getFullMessageW(true));
  }
  std::string result;
  if (withType) result = name_ + ":";
  if (!message_.empty()) {
    // The blank separates the type prefix; a text without prefix starts at its first word.
    if (!result.empty()) result += ' ';
    // format rewinds to the first value, so calling this twice yields the same text.
    result += values_.format(plainTemplate(message_));
  }
  for (Exception& cause : contained_) {
    result += '\n';
    // Causes always show their type, recursively: a wrapper built from a cause that has no
    // message, rendered without type, gives "\nFind_NotFound:".
    result += cause.getFullMessage(true);
  }
  return result;
}

std::wstring Exception::getFullMessageW(bool withType) {
  if (messageW_.empty() && !message_.empty()) {
    return StringTools::convert(getFullMessage(true));
  }
  std::wstring result;
  if (withType) result = StringTools::convert(name_) + L":";
  if (!messageW_.empty()) {
    if (!result.empty()) result += L' ';
    // The same rendering on the wide template, where plainTemplate keeps every backslash.
    result += values_.format(plainTemplate(messageW_));
  }
  for (Exception& cause : contained_) {
    result += L'\n';
    result += cause.getFullMessageW(true);
  }
  return result;
}

}  // namespace ZorvatCorelib
