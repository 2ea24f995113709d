// Shortcut files for the tests, saved by the shell's own link object.

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <string>

#include "testsupport/TestSupport.h"

namespace ZorvatTest {

bool saveShortcut(const std::string& at, const std::string& target) {
  // Only a succeeded result, S_FALSE for an already initialized thread included, is matched by
  // CoUninitialize at the end.
  const HRESULT init = ::CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  bool saved = false;
  // Each char becomes one wide char, which keeps ASCII paths as they are.
  const std::wstring wide(at.begin(), at.end());
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->SetPath(target.c_str())) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    // TRUE makes the saved file the object's current file.
    saved = SUCCEEDED(file->Save(wide.c_str(), TRUE));
  }
  // Each interface obtained so far is released, whichever step failed.
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  if (SUCCEEDED(init)) ::CoUninitialize();
  return saved;
}

}  // namespace ZorvatTest
