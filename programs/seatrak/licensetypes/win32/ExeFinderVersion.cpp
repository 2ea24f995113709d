// Version resources and the file-system redirection of 32-bit processes on 64-bit Windows.

#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/FileOps.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/ExeFinder.h"

namespace Zorvat {

namespace {

using RedirectionOff = BOOL(WINAPI*)(PVOID*);
using RedirectionRevert = BOOL(WINAPI*)(PVOID);

// Looked up by name: a system without WOW64 has neither.
RedirectionOff redirectionOff = nullptr;
RedirectionRevert redirectionRevert = nullptr;

struct Translation {
  WORD language;
  WORD codePage;
};

// A string value of the block, from its first byte above a blank, trimmed; "" when absent.
std::string queryString(std::vector<char>& data, const Translation& block, const char* name) {
  char query[96];
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s",
                static_cast<unsigned>(block.language), static_cast<unsigned>(block.codePage), name);
  LPVOID value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(data.data(), query, &value, &length) || value == nullptr || length == 0) {
    return std::string();
  }
  // The length counts the terminating NUL when there is one; never read past it.
  const char* text = static_cast<const char*>(value);
  std::size_t size = 0;
  while (size < length && text[size] != '\0') ++size;
  std::size_t start = 0;
  while (start < size && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
  std::string result(text + start, size - start);
  StringTools::trim(result);
  return result;
}

// System processes name their executables as the object manager and the environment know
// them ("\SystemRoot\System32\smss.exe", "\??\C:\...", "%ProgramFiles%\..."), and the file
// functions take neither form. While the path names nothing, its next component is rewritten
// into the form they take, from the start on; false when a component cannot be rewritten. A
// last component (no separator after it) ends the walk as it is.
bool rewriteSystemPath(std::string& path) {
  std::size_t position = 0;
  while (!FileOps::exists(path)) {
    const std::size_t end = path.find_first_of("\\/", position + 1);
    if (end == std::string::npos) break;
    std::string component = path.substr(position, end - position);
    // The object manager's names are known in lower case whatever case the path uses; a
    // variable's name keeps its spelling (the environment ignores case).
    if (component[0] == '\\' || component[0] == '/') component = StringTools::getLower(component);
    std::string rewritten;
    if (!FileOps::fixPathComponent(component, rewritten)) return false;
    path.replace(position, end - position, rewritten);
    position += rewritten.size();
  }
  return true;
}

}  // namespace

void* ExeFinder::openPlatform() {
  HMODULE kernel32 = ::LoadLibraryA("kernel32.dll");
  if (kernel32 != nullptr) {
    redirectionOff = reinterpret_cast<RedirectionOff>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection")));
    redirectionRevert = reinterpret_cast<RedirectionRevert>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection")));
  }
  return kernel32;
}

void ExeFinder::closePlatform(void* module) {
  if (module == nullptr) return;
  redirectionOff = nullptr;
  redirectionRevert = nullptr;
  ::FreeLibrary(static_cast<HMODULE>(module));
}

bool ExeFinder::disableRedirection(void*& previous) {
  if (redirectionOff == nullptr) return false;
  return redirectionOff(&previous) == 1;
}

void ExeFinder::revertRedirection(void* previous) {
  if (redirectionRevert != nullptr) redirectionRevert(previous);
}

bool ExeFinder::readVersionInfo(FileRecord& record, const std::string& path) {
  const auto note = [](const char* format, ParamStream params) {
    if (!versionLogger_.isNull()) versionLogger_.get()->debug(5, format, params);
  };
  try {
    std::string file = normalisePath(path);
    note("readVersionInfo: Reading version information of \"%s\"...", LoggerUnit::params() << file);
    if (!rewriteSystemPath(file)) return false;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(file.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<char> data(size);
    if (!::GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return false;
    LPVOID table = nullptr;
    UINT tableBytes = 0;
    if (!::VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &table, &tableBytes) ||
        table == nullptr || tableBytes < sizeof(Translation)) {
      return false;
    }
    const std::size_t blocks = tableBytes / sizeof(Translation);
    note("readVersionInfo: %i language blocks.", LoggerUnit::params() << static_cast<int>(blocks));
    for (std::size_t i = 0; i < blocks; ++i) {
      Translation block = static_cast<const Translation*>(table)[i];
      for (int attempt = 0; attempt < 3; ++attempt) {
        note("readVersionInfo: Language %i, code page %i.",
             LoggerUnit::params() << static_cast<int>(block.language)
                                  << static_cast<int>(block.codePage));
        const std::string description = queryString(data, block, "FileDescription");
        const std::string version = queryString(data, block, "FileVersion");
        const std::string product = queryString(data, block, "ProductName");
        if (!description.empty() || !product.empty()) {
          record.fileDescription = description;
          record.fileVersion = version;
          record.productName = product;
          note("readVersionInfo: FileDescription=\"%s\", FileVersion=\"%s\", ProductName=\"%s\".",
               LoggerUnit::params() << description << version << product);
          return true;
        }
        // Many files declare a language their strings are not stored under: try US
        // English, and the neutral language.
        block.language = block.language == 0 ? 1033 : 0;
      }
    }
    return false;
  } catch (...) {
    return false;
  }
}

}  // namespace Zorvat
