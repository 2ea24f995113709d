#include "corelib/file/win32/ListedName.h"

#include <windows.h>

#include <cwchar>

namespace ZorvatCorelib {

namespace {

// Units of UTF-16 text in the ANSI code page; whether each has its own character there.
// WC_NO_BEST_FIT_CHARS keeps the system from putting a look-alike in the place of one that has
// none: such a one becomes '?'.
bool convert(const wchar_t* units, int count, std::string& text) {
  // A code page of UTF-8 holds every character, and takes neither the flag nor a stand-in.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* standIn = utf8 ? nullptr : "?";
  BOOL lossy = FALSE;
  BOOL* lossyOut = utf8 ? nullptr : &lossy;
  const int length =
      ::WideCharToMultiByte(CP_ACP, flags, units, count, nullptr, 0, standIn, lossyOut);
  if (length <= 0) {
    text.clear();
    return count == 0;
  }
  text.assign(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, units, count, text.data(), length, standIn, lossyOut);
  return lossy == FALSE;
}

}  // namespace

std::uint32_t ListedName::toAnsi(const wchar_t* name, std::string& ansi) {
  const int count = static_cast<int>(std::wcslen(name));
  if (convert(name, count, ansi)) return 0;
  // Which character it was: each one by itself.
  std::string one;
  for (int i = 0; i < count;) {
    const bool pair = IS_HIGH_SURROGATE(name[i]) && i + 1 < count && IS_LOW_SURROGATE(name[i + 1]);
    const int units = pair ? 2 : 1;
    if (!convert(name + i, units, one)) {
      if (!pair) return name[i];
      return 0x10000 + ((static_cast<std::uint32_t>(name[i]) - 0xD800) << 10) +
             (static_cast<std::uint32_t>(name[i + 1]) - 0xDC00);
    }
    i += units;
  }
  return 0xFFFD;
}

std::wstring ListedName::toWide(const std::string& ansi) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), length);
  wide.pop_back();
  return wide;
}

}  // namespace ZorvatCorelib
