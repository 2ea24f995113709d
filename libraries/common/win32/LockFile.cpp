// Windows members of LockFile. A rename that is told not to replace fails when the target
// name exists, in one step: it publishes a complete lock file and moves one aside.

#include "common/LockFile.h"

#include <windows.h>

namespace Zorvat {

namespace {

bool alreadyExists(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// Creates path exclusively with the content; a failed write removes it again.
bool createAndWrite(const std::string& path, const std::string& content) {
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::size_t done = 0;
  bool written = true;
  while (written && done < content.size()) {
    DWORD count = 0;
    written = ::WriteFile(handle, content.data() + done, static_cast<DWORD>(content.size() - done),
                          &count, nullptr) != 0 &&
              count > 0;
    done += count;
  }
  if (::CloseHandle(handle) == 0 || !written) {
    ::DeleteFileA(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

unsigned long LockFile::processId() { return ::GetCurrentProcessId(); }

bool LockFile::createExclusive(const std::string& path, const std::string& content) {
  // The lines are written under a private name and renamed to the lock name without
  // replacing: no reader ever sees a lock file without its lines (an empty one would count as
  // expired and be taken over).
  const std::string staging = privateName(path);
  if (!createAndWrite(staging, content)) return createAndWrite(path, content);
  if (::MoveFileExA(staging.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0) return true;
  const DWORD error = ::GetLastError();
  ::DeleteFileA(staging.c_str());
  if (alreadyExists(error)) return false;
  // A folder where the rename is refused for another reason: create the lock name itself.
  return createAndWrite(path, content);
}

LockFile::Removal LockFile::removeLockOf(const std::string& token) const {
  // The lock file is first moved to a private name: the rename is one step, so the file
  // checked is the file removed, whatever other writers do meanwhile. A lock file that its
  // holder keeps open cannot be moved on Windows; it stays.
  const std::string path = lockPath();
  const std::string aside = privateName(path) + ".gone";
  if (::MoveFileExA(path.c_str(), aside.c_str(), 0) == 0) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Removal::kMissing
                                                                          : Removal::kFailed;
  }
  if (readToken(aside) == token) {
    ::DeleteFileA(aside.c_str());
    return Removal::kRemoved;
  }
  // Another holder's lock goes back, unless a newer one has appeared in its place.
  ::MoveFileExA(aside.c_str(), path.c_str(), 0);
  ::DeleteFileA(aside.c_str());
  return Removal::kOtherHolder;
}

}  // namespace Zorvat
