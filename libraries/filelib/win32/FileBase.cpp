// Windows half of the encoded text file base: examining the named entry.

#include "filelib/FileBase.h"

#include <sys/stat.h>

namespace ZorvatFilelib {

// The C library's 64-bit stat follows links, so a link counts by what it names.
bool FileBase::examine(const std::string& name, unsigned long long& size, bool& isDirectory) {
  struct _stat64 st;
  if (name.empty() || ::_stat64(name.c_str(), &st) != 0) return false;
  size = static_cast<unsigned long long>(st.st_size);
  isDirectory = (st.st_mode & _S_IFDIR) != 0;
  return true;
}

}  // namespace ZorvatFilelib
