#include "tasklint/SystemName.h"

#include <windows.h>

namespace Zorvat {

// The program reads names through the A-functions, in the ANSI code page; UTF-16 is the step
// between the two.
std::string SystemName::toUtf8(const std::string& name) {
  if (name.empty()) return name;
  const int length = static_cast<int>(name.size());
  const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
  if (wideLength <= 0) return name;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, name.data(), length, wide.data(), wideLength);
  const int utf8Length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return name;
  std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr,
                        nullptr);
  return utf8;
}

}  // namespace Zorvat
