// The Windows half of the finishing of abandoned data logs: process ids, file times and a rename
// that never replaces.

#include "seatrak/datalog/AbandonedLogs.h"

#include <windows.h>

#include <cstdint>

#include "common/FileOps.h"
#include "common/win32/SystemText.h"

namespace Zorvat {

namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

}  // namespace

bool AbandonedLogs::processRuns(long pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                       static_cast<DWORD>(pid));
  if (process == nullptr) {
    // A process of another account may be closed to us: it runs all the same. Only an id
    // that names no process at all is answered with "invalid parameter".
    return ::GetLastError() != ERROR_INVALID_PARAMETER;
  }
  // An ended process whose object someone still holds keeps its id: it runs no longer.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

bool AbandonedLogs::lastChange(const std::string& path, std::int64_t& seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0) return false;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime;
  seconds = ticks < kFileTimeUnixEpoch
                ? 0
                : static_cast<std::int64_t>((ticks - kFileTimeUnixEpoch) / 10000000ULL);
  return true;
}

bool AbandonedLogs::moveIntoPlace(const std::string& from, const std::string& to, bool& taken,
                                  std::string& failure) {
  taken = false;
  // Flushing needs write access; a link of the log's name is opened as the link and refused.
  const HANDLE file =
      ::CreateFileA(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = systemErrorText(::GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain = ::GetFileInformationByHandle(file, &info) != 0 &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  const bool synced = plain && ::FlushFileBuffers(file) != 0;
  const DWORD syncError = ::GetLastError();
  ::CloseHandle(file);
  if (!plain) {
    failure = "not a plain file";
    return false;
  }
  if (!synced) {
    failure = systemErrorText(syncError);
    return false;
  }
  // The check and the rename are one step: a ".data" file made meanwhile is never replaced.
  // Written through, the rename is on the disk when the call returns.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
    const DWORD error = ::GetLastError();
    taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    if (!taken) failure = systemErrorText(error);
    return false;
  }
  FileOps::syncFolderOf(to);
  return true;
}

}  // namespace Zorvat
