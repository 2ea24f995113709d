#include "logconf/CodePage.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

namespace Zorvat {

namespace {

// ASCII is the same in every ANSI code page.
bool isAscii(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The UTF-16 of text; false when text is not valid UTF-8 (or too long for the calls).
bool toUtf16(const std::string& text, std::wstring& units) {
  units.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  units.resize(static_cast<std::size_t>(length));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, units.data(),
                               length) == length;
}

// The units in the code page; false when one of them has no exact counterpart there.
// WC_NO_BEST_FIT_CHARS keeps Windows from putting a look-alike in its place, which would name
// another file as silently as the UTF-8 bytes did.
bool toCodePage(UINT codePage, const wchar_t* units, int count, std::string& text) {
  BOOL usedDefault = FALSE;
  const int length = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0,
                                           nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return false;
  text.resize(static_cast<std::size_t>(length));
  return ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, count, text.data(), length,
                               nullptr, &usedDefault) == length &&
         !usedDefault;
}

// The character that starts at units[i]: one unit, or a surrogate pair.
int unitsAt(const std::wstring& units, std::size_t i) {
  return IS_HIGH_SURROGATE(units[i]) && i + 1 < units.size() && IS_LOW_SURROGATE(units[i + 1]) ? 2
                                                                                               : 1;
}

std::uint32_t codePointAt(const std::wstring& units, std::size_t i) {
  if (unitsAt(units, i) == 1) return static_cast<std::uint32_t>(units[i]);
  return 0x10000 + ((static_cast<std::uint32_t>(units[i]) - 0xD800) << 10) +
         (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
}

// Whether the code page writes some characters in two bytes (932, 936, 949, 950): their second
// byte may be that of an ASCII character.
bool isDoubleByte(UINT codePage) {
  CPINFO info{};
  return ::GetCPInfo(codePage, &info) && info.MaxCharSize > 1;
}

}  // namespace

CodePage::Text CodePage::classify(const std::string& word) {
  if (isAscii(word) || ::GetACP() == CP_UTF8) return Text::kAsIs;
  if (word.size() > static_cast<std::size_t>(INT_MAX)) return Text::kOther;
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, word.data(),
                               static_cast<int>(word.size()), nullptr, 0) > 0
             ? Text::kUtf8
             : Text::kOther;
}

bool CodePage::fromUtf8(const std::string& word, bool mayBePath, std::string& converted,
                        Refusal& refusal) {
  return fromUtf8(::GetACP(), word, mayBePath, converted, refusal);
}

bool CodePage::fromUtf8(unsigned codePage, const std::string& word, bool mayBePath,
                        std::string& converted, Refusal& refusal) {
  if (isAscii(word)) {
    converted = word;
    return true;
  }
  refusal = Refusal();
  std::wstring units;
  std::string text;
  const bool whole = toUtf16(word, units) &&
                     toCodePage(codePage, units.data(), static_cast<int>(units.size()), text);
  if (whole && (!mayBePath || text.find('\\') == std::string::npos || !isDoubleByte(codePage))) {
    converted = std::move(text);
    return true;
  }
  // Each character by itself: which one the code page cannot hold, for the message, and
  // whether one ends in the byte of '\'. Such a byte cuts a path where the user wrote no
  // separator: Windows itself reads names by characters, but every path function of this
  // program does so by bytes.
  std::string bytes;
  for (std::size_t i = 0; i < units.size();) {
    const int count = unitsAt(units, i);
    if (!toCodePage(codePage, units.data() + i, count, bytes)) {
      refusal.codePoint = codePointAt(units, i);
      return false;
    }
    if (mayBePath && bytes.size() > 1 && bytes.back() == '\\') {
      refusal.reason = Refusal::kSeparator;
      refusal.codePoint = codePointAt(units, i);
      return false;
    }
    i += static_cast<std::size_t>(count);
  }
  if (!whole) {
    refusal.codePoint = 0xFFFD;
    return false;
  }
  converted = std::move(text);
  return true;
}

std::string CodePage::toUtf8(const std::string& text) { return toUtf8(::GetACP(), text); }

std::string CodePage::toUtf8(unsigned codePage, const std::string& text) {
  if (isAscii(text) || codePage == CP_UTF8 || text.size() > static_cast<std::size_t>(INT_MAX)) {
    return text;
  }
  // Every byte of a single-byte code page stands for a character; a double-byte one may meet a
  // lead byte without its second, which then becomes the code page's stand-in character rather
  // than a byte that is no UTF-8.
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return text;
  std::wstring units(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(codePage, 0, text.data(), size, units.data(), length) != length) {
    return text;
  }
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, units.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return text;
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(CP_UTF8, 0, units.data(), length, utf8.data(), bytes, nullptr,
                            nullptr) != bytes) {
    return text;
  }
  return utf8;
}

std::string CodePage::systemName() { return std::to_string(::GetACP()); }

}  // namespace Zorvat
