// Windows members of ResultFile. The lock is the lock file opened for nobody else and marked
// to be removed when closed: the system closes it, and so removes it, when its holder ends in
// any way.

#include "tasklint/ResultFile.h"

#include <windows.h>

#include <cstdio>
#include <thread>

#include "common/FileOps.h"

namespace Zorvat {

namespace {

constexpr std::chrono::milliseconds kRetryPause{10};

}  // namespace

bool ResultFile::lock(std::chrono::milliseconds wait) {
  if (lockHandle_ != -1) return true;
  const std::string path = lockPath();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // A reparse point at the name is opened (and removed) itself, never followed.
    const HANDLE handle = ::CreateFileA(
        path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      lockHandle_ = reinterpret_cast<std::intptr_t>(handle);
      return true;
    }
    // Another writer holds the file, or has just closed it and the system is still removing
    // it (refused access while the file stands; a folder there is refused for good).
    const DWORD error = ::GetLastError();
    const DWORD attributes =
        error == ERROR_ACCESS_DENIED ? ::GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool busy =
        error == ERROR_SHARING_VIOLATION ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
    if (!busy || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
}

void ResultFile::unlock() {
  if (lockHandle_ == -1) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(lockHandle_));
  lockHandle_ = -1;
}

bool ResultFile::writeNew(const std::string& path, const std::string& text) {
  bool taken = false;
  std::FILE* file = FileOps::createNew(path, 0, taken);
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    FileOps::remove(path);
    return false;
  }
  return true;
}

bool ResultFile::moveIntoPlace(const std::string& work, const std::string& path) {
  // Tried again for a while: a reader may hold the file at the name for a moment.
  return FileOps::rename(work, path, true);
}

}  // namespace Zorvat
