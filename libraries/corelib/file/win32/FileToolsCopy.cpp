// Windows half of copying: file data through a temporary file, and the tree containment test.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>

#include "corelib/base/StringTools.h"
#include "corelib/file/FileOps.h"
#include "corelib/file/FileToolsDetail.h"
#include "corelib/file/win32/ReparsePoint.h"

namespace ZorvatCorelib::FileToolsDetail {

namespace {

// Keeps temporary names well below the system's limit for one name.
constexpr std::size_t kMaxBaseInTempName = 128;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that writing to `target` reaches: what a symbolic link there names, seen from the
// link's folder when relative.
std::string writtenFile(const std::string& target) {
  std::string named;
  if (!ReparsePoint::is(target) || !ReparsePoint::readTarget(target, named) || named.empty()) {
    return target;
  }
  FileTools::correctSeparation(named);
  if (FileTools::isComplete(named) || named[0] == FileTools::DirSep) return named;
  return folderOf(target) + named;
}

// A new, empty file beside `destination` that no one else has opened: ".<name>.<pid>.<n>.part"
// in the same folder, so that renaming it over the destination stays on one volume.
HANDLE createBeside(const std::string& destination, std::string& created) {
  static std::atomic<unsigned> counter{0};
  const std::string dir = folderOf(destination);
  const std::string base = destination.substr(dir.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = dir + "." + base.substr(0, kMaxBaseInTempName) + "." +
              std::to_string(::GetCurrentProcessId()) + "." + std::to_string(counter++) + ".part";
    const HANDLE handle = ::CreateFileA(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

// Whether the existing file could be written in place; a read-only file is not replaced either.
bool isWritable(const std::string& path) {
  // The attribute is asked first: a process with the right to back files up may open a
  // read-only file for writing all the same.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return false;
  }
  const HANDLE probe = ::CreateFileA(path.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(probe);
  return true;
}

bool copyModificationTime(const std::string& source, const std::string& copy) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &data) == 0) return false;
  const HANDLE handle = ::CreateFileA(copy.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool set = ::SetFileTime(handle, nullptr, nullptr, &data.ftLastWriteTime) != 0;
  ::CloseHandle(handle);
  return set;
}

// The absolute form the system gives the path, lower case, without a final separator.
std::string comparablePath(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string result = length > 0 && length < sizeof full ? std::string(full, length) : path;
  FileTools::correctSeparation(result);
  while (result.size() > 3 && result.back() == FileTools::DirSep) result.pop_back();
  return StringTools::lower(result);
}

}  // namespace

bool copyFileData(const std::string& source, const std::string& target, std::size_t bufferSize,
                  bool carryTime, const CopyProgress& progress) {
  struct _stat64 st;
  const unsigned long long expected =
      ::_stat64(source.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
  Stream in(FileOps::openFIn(source));
  if (!in) return false;

  const std::string destination = writtenFile(target);
  if (::GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !isWritable(destination)) {
    return false;
  }
  std::string temporary;
  const HANDLE handle = createBeside(destination, temporary);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  FILE* raw = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
  if (raw == nullptr) {
    if (fd < 0) {
      ::CloseHandle(handle);
    } else {
      ::_close(fd);
    }
    ::DeleteFileA(temporary.c_str());
    return false;
  }
  Stream out(raw);

  bool ok = copyStreamData(in.get(), out.get(), expected, bufferSize, progress);
  in.close();
  ok = out.close() && ok;
  if (ok && carryTime) copyModificationTime(source, temporary);
  // Readers of the destination find the old file or the whole new one, never a part.
  ok = ok && ::MoveFileExA(temporary.c_str(), destination.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) ::DeleteFileA(temporary.c_str());
  return ok;
}

bool isSameOrInside(const std::string& inner, const std::string& outer) {
  const std::string in = comparablePath(inner);
  std::string out = comparablePath(outer);
  if (in == out) return true;
  if (out.empty() || out.back() != FileTools::DirSep) out += FileTools::DirSep;
  return in.compare(0, out.size(), out) == 0;
}

}  // namespace ZorvatCorelib::FileToolsDetail
