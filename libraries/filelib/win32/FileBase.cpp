// Windows half of the encoded text file base: not written yet; throws NotAvailable rather than
// pretend.

#include "filelib/FileBase.h"

#include "corelib/base/win32/NotAvailable.h"

namespace ZorvatFilelib {

bool FileBase::examine(const std::string&, unsigned long long&, bool&) {
  throw ZorvatCorelib::NotAvailable("FileBase: examining a file");
}

}  // namespace ZorvatFilelib
