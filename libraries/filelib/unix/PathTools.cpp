// POSIX half of the path tools: the directories of the symbolic folder names.

#include "filelib/PathTools.h"

#include <sys/stat.h>

#include "corelib/base/EnvTools.h"

namespace ZorvatFilelib {

namespace {

// The kinds of directory a symbolic folder name resolves to; several names in kFolders share one
// kind.
enum class Folder { kHome, kHomeTemp, kRoot, kSbin, kBin, kTemp };

struct FolderName {
  const char* name;
  Folder folder;
};

// getFolderDir scans this table in order and stops at the first exact match, so a name must appear
// here in lower case to be found.
const FolderName kFolders[] = {
    {"cur_personal", Folder::kHome},
    {"cur_desktop", Folder::kHomeTemp},
    {"cur_appdata", Folder::kHomeTemp},
    {"cur_startmenu", Folder::kHomeTemp},
    {"cur_startmenu_programs", Folder::kHomeTemp},
    {"cur_startmenu_startup", Folder::kHomeTemp},
    {"cur_temp", Folder::kHomeTemp},
    {"all_documents", Folder::kHome},
    {"all_startmenu", Folder::kHome},
    {"all_startmenu_programs", Folder::kHome},
    {"all_startmenu_startup", Folder::kHome},
    {"all_desktop", Folder::kHome},
    {"all_appdata", Folder::kHome},
    {"sys_fonts", Folder::kRoot},
    {"sys_windows", Folder::kRoot},
    {"sys_system", Folder::kRoot},
    {"sys_programs", Folder::kSbin},
    {"sys_programs_common", Folder::kBin},
    {"sys_temp", Folder::kTemp},
};

// An empty path fails without a system call. stat follows symbolic links, so a link to a directory
// counts as one.
bool isDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The comparison is byte-exact: "CUR_TEMP" matches nothing and returns false.
bool PathTools::getFolderDir(const std::string& lowerName, std::string& dir) {
  for (const FolderName& entry : kFolders) {
    if (lowerName != entry.name) continue;
    std::string home;
    switch (entry.folder) {
      case Folder::kHome:
        ZorvatCorelib::EnvTools::get("HOME", home);
        dir = home;
        break;
      case Folder::kHomeTemp:
        // The user's own temporary folder only where the home directory has one.
        ZorvatCorelib::EnvTools::get("HOME", home);
        // With HOME=/home/u and /home/u/tmp present, dir is "/home/u/tmp". If either directory is
        // missing, dir is "/tmp".
        dir = isDirectory(home) && isDirectory(home + "/tmp") ? home + "/tmp" : "/tmp";
        break;
      case Folder::kRoot:
        dir = "/";
        break;
      case Folder::kSbin:
        dir = "/sbin";
        break;
      case Folder::kBin:
        dir = "/bin";
        break;
      case Folder::kTemp:
        dir = "/tmp";
        break;
    }
    return true;
  }
  // No entry matched, and dir is left as the caller passed it.
  return false;
}

}  // namespace ZorvatFilelib
