// POSIX half of the encoded text file base: examining the named entry.

#include "filelib/FileBase.h"

#include <sys/stat.h>

namespace ZorvatFilelib {

bool FileBase::examine(const std::string& name, unsigned long long& size, bool& isDirectory) {
  struct stat st;
  if (name.empty() || ::lstat(name.c_str(), &st) != 0) return false;
  size = static_cast<unsigned long long>(st.st_size);
  isDirectory = S_ISDIR(st.st_mode);
  return true;
}

}  // namespace ZorvatFilelib
