// Windows members of FileUtils.

#include "common/FileUtils.h"

#include <windows.h>

#include "common/win32/SystemText.h"

namespace Zorvat {

bool FileUtils::isSymLink(const std::string& path) {
  // Symbolic links and junctions are both reparse points, and either may lead out of a tree:
  // neither is followed. A shortcut file is an ordinary file here.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string FileUtils::threadId() { return std::to_string(::GetCurrentThreadId()); }

int FileUtils::createExclusive(const std::string& path) {
  // CREATE_NEW refuses any name in use; with the reparse flag a link of that name is the
  // name itself, never the file it leads to.
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nameTaken(path, ::GetLastError()) ? 0 : -1;
  ::CloseHandle(handle);
  return 1;
}

}  // namespace Zorvat
