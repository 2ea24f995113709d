#pragma once

// The system's own words for a Windows error code, for the Windows halves' failure texts.

#include <windows.h>

#include <string>

namespace Zorvat {

// The system's text for error, without the line end it comes with, followed by
// " (Error code <n>)"; "Error code <n>" alone when the system has no text for it.
inline std::string systemErrorText(DWORD error) {
  char* buffer = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : "";
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  const std::string code = "Error code " + std::to_string(error);
  return text.empty() ? code : text + " (" + code + ")";
}

// Whether a create that failed with error was refused because the name is in use: Windows
// answers some such creates (a folder of that name, a file whose deletion is pending) with
// "access denied" rather than "file exists".
inline bool nameTaken(const std::string& path, DWORD error) {
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
  return error == ERROR_ACCESS_DENIED &&
         ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace Zorvat
