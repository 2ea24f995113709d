// Windows members of FileUtils: not written yet. Each throws a FileException rather than
// pretend.

#include "common/FileUtils.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

bool FileUtils::isSymLink(const std::string&) {
  throw FileException(FL_ERROR, notAvailable("FileUtils::isSymLink"));
}

std::string FileUtils::threadId() {
  throw FileException(FL_ERROR, notAvailable("FileUtils::threadId"));
}

int FileUtils::createExclusive(const std::string&) {
  throw FileException(FL_ERROR, notAvailable("FileUtils::createExclusive"));
}

}  // namespace Zorvat
