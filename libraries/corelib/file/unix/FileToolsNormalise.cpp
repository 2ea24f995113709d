// POSIX half of path normalisation: the current directory and symbolic links.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

using FileToolsDetail::narrow;

std::string& FileTools::expand(std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    path.clear();
    return path;
  }
  // The buffer is sized from the link itself and a target that fills it is refused: a cut
  // target would name another file. Some file systems report links of size 0.
  const std::size_t capacity =
      (st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : std::size_t{PATH_MAX}) + 1;
  std::string target(capacity, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), capacity);
  if (length <= 0 || static_cast<std::size_t>(length) >= capacity) {
    path.clear();
    return path;
  }
  target.resize(static_cast<std::size_t>(length));
  if (target[0] == DirSep) {
    path.swap(target);
  } else if (path.find(DirSep) == std::string::npos) {
    // A link in the current directory: its relative target is relative to the same place.
    path.swap(target);
  } else {
    path = getDir(path) + DirSepStr + target;
  }
  return trimDir(path);
}

std::wstring& FileTools::expand(std::wstring& path) {
  if (path.empty() || !isLink(path)) return path;
  std::string narrowPath = narrow(path);
  path = StringTools::convert(expand(narrowPath));
  return path;
}

std::string FileTools::getCurrentDir() {
  std::vector<char> buffer(2048);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      std::string dir(buffer.data());
      return correctSeparation(dir);
    }
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring FileTools::getCurrentDirW() { return StringTools::convert(getCurrentDir()); }

bool FileTools::setCurrentDir(const std::string& path) { return ::chdir(path.c_str()) == 0; }

bool FileTools::setCurrentDir(const std::wstring& path) { return setCurrentDir(narrow(path)); }

}  // namespace ZorvatCorelib
