// Windows half of the path tools (the special folders): not written yet; throws NotAvailable
// rather than pretend.

#include "filelib/PathTools.h"

#include "corelib/base/win32/NotAvailable.h"

namespace ZorvatFilelib {

bool PathTools::getFolderDir(const std::string&, std::string&) {
  throw ZorvatCorelib::NotAvailable("PathTools: special folders");
}

}  // namespace ZorvatFilelib
