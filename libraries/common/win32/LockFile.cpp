// Windows members of LockFile: not written yet. Each throws a FileException rather than
// pretend.

#include "common/LockFile.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

std::string LockFile::makeTokenTail() {
  throw FileException(FL_CANNOT_LOCK, notAvailable("LockFile: lock tokens"));
}

bool LockFile::createExclusive(const std::string&, const std::string&) {
  throw FileException(FL_CANNOT_LOCK, notAvailable("LockFile: creating a lock file"));
}

LockFile::Removal LockFile::removeLockOf(const std::string&) const {
  throw FileException(FL_CANNOT_UNLOCK, notAvailable("LockFile: removing a lock file"));
}

}  // namespace Zorvat
