// POSIX half of directory listing.

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace FileToolsDetail {

bool listEntries(const std::string& dir, std::vector<DirEntry>& entries) {
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return false;
  while (const struct dirent* entry = ::readdir(stream)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    DirEntry item{name, false};
    if (entry->d_type == DT_DIR) {
      item.isDir = true;
    } else if (entry->d_type == DT_UNKNOWN) {
      // Not every file system fills in the kind; ask for the entry itself, links not followed.
      struct stat st;
      const std::string path = joinPath(dir, item.name);
      item.isDir = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(item));
  }
  ::closedir(stream);
  return true;
}

}  // namespace FileToolsDetail

std::set<FileTools::FileSystem> FileTools::getFileSystems(int) {
  return {FileSystem{DirSepStr, std::wstring(), 8}};
}

}  // namespace ZorvatCorelib
