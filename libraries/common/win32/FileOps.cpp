// Windows members of FileOps: ANSI calls, '\' as the separator, COM for shortcut files.

#include "common/FileOps.h"

#include <fcntl.h>
#include <io.h>
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "common/DateTime.h"
#include "common/win32/FileOpsSeam.h"

namespace Zorvat {

namespace {

constexpr int kRenameTries = 6;
constexpr unsigned long kRenamePauseMs = 2000;
// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

void defaultPause(unsigned long milliseconds) { ::Sleep(milliseconds); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasWildcard(const std::string& path) { return path.find_first_of("?*") != std::string::npos; }

// ANSI text in UTF-16: every byte sequence of the code page has its character there.
std::wstring wideOf(const std::string& text) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.pop_back();
  return wide;
}

// Units of UTF-16 text in the ANSI code page into text; whether each has its own character
// there. WC_NO_BEST_FIT_CHARS keeps the system from putting a look-alike in the place of one
// that has none (a Greek capital omega would become "O"): such a one becomes '?', which no file
// name holds.
bool toAnsi(const wchar_t* units, int count, std::string& text) {
  // A code page of UTF-8 holds every character, and takes neither flag nor stand-in.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* standIn = utf8 ? nullptr : "?";
  BOOL lossy = FALSE;
  BOOL* lossyOut = utf8 ? nullptr : &lossy;
  const int length =
      ::WideCharToMultiByte(CP_ACP, flags, units, count, nullptr, 0, standIn, lossyOut);
  if (length <= 0) {
    text.clear();
    return count == 0;
  }
  text.assign(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, units, count, text.data(), length, standIn, lossyOut);
  return lossy == FALSE;
}

// The name of a listed entry as the ANSI calls take it; the first character that the code page
// cannot hold as a code point (name then shows '?' for it and opens nothing), 0 when there is
// none.
std::uint32_t ansiName(const wchar_t* wide, std::string& name) {
  const int count = static_cast<int>(std::wcslen(wide));
  if (toAnsi(wide, count, name)) return 0;
  std::string one;
  for (int i = 0; i < count;) {
    const bool pair = IS_HIGH_SURROGATE(wide[i]) && i + 1 < count && IS_LOW_SURROGATE(wide[i + 1]);
    const int units = pair ? 2 : 1;
    if (!toAnsi(wide + i, units, one)) {
      if (!pair) return wide[i];
      return 0x10000 + ((static_cast<std::uint32_t>(wide[i]) - 0xD800) << 10) +
             (static_cast<std::uint32_t>(wide[i + 1]) - 0xDC00);
    }
    i += units;
  }
  return 0xFFFD;
}

DateTimeT toDateTime(const FILETIME& value) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
  if (ticks < kFileTimeUnixEpoch) return DateTime(static_cast<std::int64_t>(0)).getDateTimeGmt();
  const auto seconds = static_cast<std::int64_t>((ticks - kFileTimeUnixEpoch) / 10000000ULL);
  return DateTime(seconds).getDateTimeGmt();
}

// The flags of FileInfoT and the attributes they stand for; settable ones may be written.
struct AttributeFlag {
  std::uint16_t flag;
  DWORD attribute;
  bool settable;
};

constexpr AttributeFlag kAttributeFlags[] = {
    {FA_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE, true},
    {FA_COMPRESSED, FILE_ATTRIBUTE_COMPRESSED, false},
    {FA_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY, false},
    {FA_ENCRYPTED, FILE_ATTRIBUTE_ENCRYPTED, false},
    {FA_HIDDEN, FILE_ATTRIBUTE_HIDDEN, true},
    {FA_OFFLINE, FILE_ATTRIBUTE_OFFLINE, true},
    {FA_READONLY, FILE_ATTRIBUTE_READONLY, true},
    {FA_SYSTEM, FILE_ATTRIBUTE_SYSTEM, true},
    {FA_TEMPORARY, FILE_ATTRIBUTE_TEMPORARY, true},
    {FA_NORMAL, FILE_ATTRIBUTE_NORMAL, true},
    {FA_SPARSE, FILE_ATTRIBUTE_SPARSE_FILE, false},
};

std::uint16_t flagsOf(DWORD attributes) {
  std::uint16_t flags = 0;
  for (const AttributeFlag& entry : kAttributeFlags) {
    if ((attributes & entry.attribute) != 0) flags |= entry.flag;
  }
  return flags;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name beside `target` that nothing uses yet, for a copy that is renamed over it when whole.
std::string temporaryBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::string base = target.substr(folderOf(target).size());
  return folderOf(target) + "." + base.substr(0, 100) + "." +
         std::to_string(::GetCurrentProcessId()) + "." + std::to_string(counter++) + ".tmp";
}

// COM for the length of one call on this thread. A thread that had it keeps it as it was; one
// whose COM runs in another mode can still make the link object.
class ComScope {
 public:
  ComScope() {
    const HRESULT result = ::CoInitialize(nullptr);
    balance_ = SUCCEEDED(result);
    usable_ = balance_ || result == RPC_E_CHANGED_MODE;
  }
  ~ComScope() {
    if (balance_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return usable_; }

 private:
  bool balance_ = false;
  bool usable_ = false;
};

template <class Interface>
void release(Interface*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// What the shell's link object reads from the shortcut file; false when any step fails.
bool readShellLink(const std::string& shortcut, std::string& path) {
  const ComScope com;
  if (!com.usable()) return false;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  bool found = false;
  wchar_t wide[MAX_PATH] = {};
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      ::MultiByteToWideChar(CP_ACP, 0, shortcut.c_str(), -1, wide, MAX_PATH) > 0 &&
      SUCCEEDED(file->Load(wide, STGM_READ))) {
    char buffer[MAX_PATH] = {};
    found = SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, 0)) && buffer[0] != '\0';
    if (found) path = buffer;
  }
  release(file);
  release(link);
  return found;
}

}  // namespace

void (*FileOpsSeam::pause)(unsigned long milliseconds) = defaultPause;

bool FileOps::remove(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

bool FileOps::makeDir(const std::string& path) {
  return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool FileOps::removeDir(const std::string& path) { return ::RemoveDirectoryA(path.c_str()) != 0; }

bool FileOps::isDir(std::string path) {
  if (path.empty()) return false;
  if (isSeparator(path.back())) path.pop_back();
  if (path.empty() || hasWildcard(path)) return false;
  // A drive's root is a folder that cannot be searched for by name.
  if (path.size() == 2 && path[1] == ':') path += '\\';
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The names are listed in UTF-16 and put into the code page here: the ANSI listing gives a
// look-alike for a letter the code page lacks ("Otask.conf" for a name that starts with a Greek
// capital omega), which opens another file or none.
std::list<DirEntryT> FileOps::readDir(const std::string& dir, const std::string& pattern) {
  LastError = 0;
  std::list<DirEntryT> entries;
  std::string query = dir;
  if (!query.empty() && !isSeparator(query.back())) query += '\\';
  query += pattern;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(wideOf(query).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) LastError = error;
    return entries;
  }
  do {
    DirEntryT entry;
    entry.unheld = ansiName(found.cFileName, entry.name);
    entry.isFile = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : 1;
    entries.push_back(std::move(entry));
  } while (::FindNextFileW(search, &found) != 0);
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) LastError = error;
  return entries;
}

// Windows files carry no execute right of their own: any existing file may be started.
bool FileOps::isExecutable(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FileOps::getCWD() {
  char buffer[MAX_PATH];
  const DWORD length = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return "";
  std::string dir(buffer, length);
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

bool FileOps::setCWD(const std::string& path) {
  return !path.empty() && ::SetCurrentDirectoryA(path.c_str()) != 0;
}

bool FileOps::getFreeSpace(const std::string& path, std::uint64_t& freeBytes) {
  freeBytes = 0;
  ULARGE_INTEGER available;
  if (path.empty() || ::GetDiskFreeSpaceExA(path.c_str(), &available, nullptr, nullptr) == 0) {
    return false;
  }
  freeBytes = available.QuadPart;
  return true;
}

bool FileOps::setFileAttributes(const std::string& path, std::uint16_t attributes) {
  DWORD value = 0;
  for (const AttributeFlag& entry : kAttributeFlags) {
    if (entry.settable && (attributes & entry.flag) != 0) value |= entry.attribute;
  }
  return ::SetFileAttributesA(path.c_str(), value) != 0;
}

bool FileOps::getShortcutTarget(const std::string& shortcut, std::string& target) {
  const std::size_t dot = shortcut.rfind('.');
  if (shortcut.size() <= 3 || dot == std::string::npos || !exists(shortcut)) return false;
  std::string suffix = shortcut.substr(dot + 1);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix != "lnk") return false;
  std::string path;
  if (!readShellLink(shortcut, path)) return false;
  if (isDir(path) && !isSeparator(path.back())) path += '\\';
  target = path;
  return true;
}

std::string FileOps::whichPath(const std::string& program) {
  if (program.empty()) return std::string();
  const char* env = std::getenv("PATH");
  const std::string path = env != nullptr ? env : "";
  // A name without a suffix is found as the program file the system would start.
  const bool bare = program.find('.') == std::string::npos;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (isAbsolutePath(folder)) {
      if (!isSeparator(folder.back())) folder += '\\';
      for (const char* suffix : {"", ".exe"}) {
        if (!bare && *suffix != '\0') continue;
        const std::string candidate = folder + program + suffix;
        if (isExecutable(candidate)) return candidate;
      }
    }
    start = end + 1;
  }
  return std::string();
}

// A drive with its root ("C:\\x", "C:/x") or a network path ("\\\\host\\share").
bool FileOps::isAbsolutePath(const std::string& path) {
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      isSeparator(path[2])) {
    return true;
  }
  return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

std::size_t FileOps::maxPathLength() { return MAX_PATH - 1; }

// The system counts both the text as given and its full form (the current folder or drive in
// front, "." and ".." taken out); the wide call reports the full form at any length.
std::size_t FileOps::pathLength(const std::string& path) {
  const std::wstring wide = wideOf(path);
  const DWORD full = wide.empty() ? 0 : ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  const std::size_t fullLength = full > 0 ? full - 1 : 0;
  return fullLength > wide.size() ? fullLength : wide.size();
}

std::wstring FileOps::systemPath(const std::string& path) { return wideOf(path); }

bool FileOps::getFileInfo(const std::string& path, FileInfoT& info) {
  info.exists = false;
  info.attributes = 0;
  if (path.empty() || hasWildcard(path)) return false;
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  info.exists = true;
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  info.fullPath = length > 0 && length < sizeof full ? std::string(full, length) : path;
  info.attributes = flagsOf(found.dwFileAttributes);
  info.created = toDateTime(found.ftCreationTime);
  info.accessed = toDateTime(found.ftLastAccessTime);
  info.written = toDateTime(found.ftLastWriteTime);
  info.size = 0;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  // The size as the file's end, which a file being written to has moved past the listing.
  const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return false;
  const long long end = ::_lseeki64(fd, 0, SEEK_END);
  ::_close(fd);
  if (end < 0) return false;
  info.size = end;
  return true;
}

// Existence is a matter of the attributes alone: a file that another process holds open
// without sharing exists, even though its size cannot be read.
bool FileOps::exists(std::string path) {
  if (path.empty()) return false;
  if (isSeparator(path.back())) path.pop_back();
  if (path.empty() || hasWildcard(path)) return false;
  if (path.back() == ':') {
    return ::GetDriveTypeA((path + "\\").c_str()) > DRIVE_NO_ROOT_DIR;
  }
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The copy is made under a temporary name beside the target and renamed over it when whole, so
// readers of the target find the old file or the new one, and a failed copy leaves nothing.
bool FileOps::copy(const std::string& source, const std::string& target, bool overwrite) {
  if (!overwrite && exists(target)) return false;
  const std::string temporary = temporaryBeside(target);
  if (::CopyFileA(source.c_str(), temporary.c_str(), TRUE) == 0) {
    ::DeleteFileA(temporary.c_str());
    return false;
  }
  const DWORD replace = overwrite ? MOVEFILE_REPLACE_EXISTING : 0;
  if (::MoveFileExA(temporary.c_str(), target.c_str(), replace | MOVEFILE_WRITE_THROUGH) == 0) {
    const DWORD error = ::GetLastError();
    ::SetFileAttributesA(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(temporary.c_str());
    ::SetLastError(error);
    return false;
  }
  return true;
}

// Another process (a virus scanner, a reader of the file) may hold either file for a moment:
// six tries, 2 s apart.
bool FileOps::rename(const std::string& source, const std::string& target, bool overwrite) {
  for (int attempt = 0; attempt < kRenameTries; ++attempt) {
    if (attempt > 0) FileOpsSeam::pause(kRenamePauseMs);
    const BOOL moved = overwrite ? ::MoveFileExA(source.c_str(), target.c_str(),
                                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                                                     MOVEFILE_WRITE_THROUGH)
                                 : ::MoveFileA(source.c_str(), target.c_str());
    if (moved != 0) {
      LastError = 0;
      return true;
    }
    LastError = ::GetLastError();
  }
  return false;
}

void FileOps::renameEach(std::vector<Move>& moves) {
  for (int attempt = 0; attempt < kRenameTries; ++attempt) {
    bool refused = false;
    for (const Move& move : moves) refused = refused || !move.done;
    if (!refused) return;
    if (attempt > 0) FileOpsSeam::pause(kRenamePauseMs);
    for (Move& move : moves) {
      if (move.done) continue;
      move.done = ::MoveFileA(move.source.c_str(), move.target.c_str()) != 0;
      move.error = move.done ? 0 : static_cast<std::int64_t>(::GetLastError());
    }
  }
}

bool FileOps::replace(const std::string& source, const std::string& target) {
  const BOOL moved = ::MoveFileExA(source.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  LastError = moved != 0 ? 0 : ::GetLastError();
  return moved != 0;
}

std::string FileOps::getLongPath(const std::string& path) {
  if (path.empty() || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')) return path;
  std::string rest = path;
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
    rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) return path;
  }
  std::string result;
  std::size_t start = 0;
  // A leading separator stays: the walk goes on from the root of the current drive.
  while (start < rest.size() && isSeparator(rest[start])) {
    result += '\\';
    ++start;
  }
  while (start < rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string::npos) end = rest.size();
    const std::string component = rest.substr(start, end - start);
    std::size_t next = end;
    while (next < rest.size() && isSeparator(rest[next])) ++next;
    if (!component.empty() && component.back() == ':') {
      result += component + '\\';
    } else {
      WIN32_FIND_DATAA found;
      const HANDLE search = component.empty() || hasWildcard(component)
                                ? INVALID_HANDLE_VALUE
                                : ::FindFirstFileA((result + component).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) {
        result += rest.substr(start);
        break;
      }
      ::FindClose(search);
      // "." and ".." are found as themselves; everything else as the name the disk keeps.
      result += component == "." || component == ".." ? component : std::string(found.cFileName);
      if (next > end) result += '\\';
    }
    start = next;
  }
  if (result.size() > 1 && result.back() == '\\') result.pop_back();
  return result;
}

bool FileOps::fixPathComponent(const std::string& component, std::string& result) {
  const auto is = [&component](const char* name) {
    return component.size() == std::strlen(name) + 1 && isSeparator(component[0]) &&
           component.compare(1, std::string::npos, name) == 0;
  };
  if (component.empty()) return false;
  if (is("c:")) {
    result = "c:";
    return true;
  }
  if (component.size() >= 2 && component.front() == '%' && component.back() == '%') {
    const char* value = std::getenv(component.substr(1, component.size() - 2).c_str());
    if (value == nullptr) return false;
    result = value;
    return true;
  }
  if (is("systemroot")) {
    char buffer[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryA(buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) {
      LastError = ::GetLastError();
      return false;
    }
    result.assign(buffer, length);
    return true;
  }
  if (is("??")) {
    result.clear();
    return true;
  }
  return false;
}

// CREATE_NEW refuses any name in use, a link included, in the same step as it creates the
// file. Windows files carry no permission bits: the new file takes its folder's access rules.
std::FILE* FileOps::createNew(const std::string& path, std::uint32_t, bool& taken) {
  taken = false;
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return nullptr;
  }
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(descriptor, "wb");
  if (stream == nullptr) ::_close(descriptor);
  return stream;
}

// No permission bits to carry over: the caller keeps its own.
bool FileOps::getPermissions(const std::string&, std::uint32_t&) { return false; }

// A folder's entries cannot be flushed on their own here.
bool FileOps::syncFolderOf(const std::string&) { return false; }

}  // namespace Zorvat
