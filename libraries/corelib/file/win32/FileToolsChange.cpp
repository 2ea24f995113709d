// Windows half of removing, making and changing entries. Windows keeps the right to remove an
// entry in the entry itself: the read-only attribute refuses it, where Linux asks the parent
// folder. So force here clears that attribute.

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "corelib/file/FileToolsDetail.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib::FileToolsDetail {

namespace {

constexpr unsigned long long kRetryPauseMs = 25;

// A directory (a link or junction to one included: it goes itself, never what it leads to) is
// removed as a directory, anything else as a file. False with the system's error set.
bool removeOnce(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ::RemoveDirectoryA(path.c_str()) != 0;
  return ::DeleteFileA(path.c_str()) != 0;
}

// Takes the read-only attribute away; true when there was one to take.
bool clearReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return false;
  }
  return ::SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

// Up to two tries of `removal`. With force a refusal is tried again at once without the
// read-only attribute. With onlyRefusals any other error ends the tries, since it will not
// change on a second one.
template <class Removal>
bool removeWithRetry(const std::string& path, bool force, bool onlyRefusals, bool pauseAfterLast,
                     Removal removal) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (removal()) return true;
    if (::GetLastError() != ERROR_ACCESS_DENIED) {
      if (onlyRefusals) return false;
    } else if (force && clearReadOnly(path) && removal()) {
      return true;
    }
    if (attempt == 0 || pauseAfterLast) pauseBeforeRetry();
  }
  return false;
}

}  // namespace

bool removeEntry(const std::string& path, bool force) {
  if (!force) return removeOnce(path);
  return removeWithRetry(path, true, true, false, [&] { return removeOnce(path); });
}

bool removeEmptyDir(const std::string& path, bool force) {
  return removeWithRetry(path, force, false, true,
                         [&] { return ::RemoveDirectoryA(path.c_str()) != 0; });
}

bool makeOneDir(const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr) != 0; }

// Windows has one read-only attribute for everybody: the owner's write bit decides it.
bool changeMode(const std::string& path, unsigned int mode) {
  const int rights = (mode & 0200) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  return ::_chmod(path.c_str(), rights) == 0;
}

void pauseBeforeRetry() { core_sleep(kRetryPauseMs); }

// An existing file is replaced in one step, so that readers find the old file or the new one,
// never none.
RenameResult renameEntry(const std::string& source, const std::string& target) {
  if (::MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return RenameResult::kDone;
  }
  return ::GetLastError() == ERROR_NOT_SAME_DEVICE ? RenameResult::kCrossDevice
                                                   : RenameResult::kFailed;
}

}  // namespace ZorvatCorelib::FileToolsDetail
