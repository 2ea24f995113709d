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

// The units in the ANSI code page; false when one of them has no exact counterpart there.
// WC_NO_BEST_FIT_CHARS keeps Windows from putting a look-alike in its place, which would name
// another file as silently as the UTF-8 bytes did.
bool toAnsi(const wchar_t* units, int count, std::string& text) {
  BOOL usedDefault = FALSE;
  const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0,
                                           nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return false;
  text.resize(static_cast<std::size_t>(length));
  return ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, count, text.data(), length,
                               nullptr, &usedDefault) == length &&
         !usedDefault;
}

}  // namespace

bool CodePage::convertsFromUtf8(const std::string& text) {
  if (::GetACP() == CP_UTF8) return false;
  if (isAscii(text) || text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

bool CodePage::fromUtf8(const std::string& word, std::string& converted, std::uint32_t& unheld) {
  if (isAscii(word)) {
    converted = word;
    return true;
  }
  std::wstring units;
  std::string text;
  if (toUtf16(word, units) && toAnsi(units.data(), static_cast<int>(units.size()), text)) {
    converted = std::move(text);
    return true;
  }
  // Which character it was, for the message: each one by itself.
  unheld = 0xFFFD;
  for (std::size_t i = 0; i < units.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(units[i]) && i + 1 < units.size() && IS_LOW_SURROGATE(units[i + 1]);
    const int count = pair ? 2 : 1;
    if (!toAnsi(units.data() + i, count, text)) {
      unheld = pair ? 0x10000 + ((static_cast<std::uint32_t>(units[i]) - 0xD800) << 10) +
                          (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00)
                    : static_cast<std::uint32_t>(units[i]);
      break;
    }
    i += static_cast<std::size_t>(count);
  }
  return false;
}

std::string CodePage::systemName() { return std::to_string(::GetACP()); }

}  // namespace Zorvat
