// Windows half of the file tools: not written yet. Each operation throws NotAvailable rather
// than pretend.

#include "filelib/FileTools.h"

#include "corelib/base/win32/NotAvailable.h"

namespace ZorvatFilelib {

using ZorvatCorelib::NotAvailable;

std::string FileTools::getRawLinkTarget(const std::string&) {
  throw NotAvailable("FileTools: reading a link");
}

unsigned long long FileTools::getCreationTime(const std::string&) {
  throw NotAvailable("FileTools::getCreationTime");
}

unsigned long long FileTools::getLastAccessTime(const std::string&) {
  throw NotAvailable("FileTools::getLastAccessTime");
}

unsigned long long FileTools::getLastModifiedTime(const std::string&) {
  throw NotAvailable("FileTools::getLastModifiedTime");
}

void FileTools::setCreationTime(const std::string&, unsigned long long) {
  throw NotAvailable("FileTools::setCreationTime");
}

int FileTools::getPermissions(const std::string&, int) {
  throw NotAvailable("FileTools::getPermissions");
}

void FileTools::setPermission(const std::string&, int, int) {
  throw NotAvailable("FileTools::setPermission");
}

void FileTools::removePermission(const std::string&, int, int) {
  throw NotAvailable("FileTools::removePermission");
}

int FileTools::getStatus(const std::string&) { throw NotAvailable("FileTools::getStatus"); }

void FileTools::setStatus(const std::string&, int) { throw NotAvailable("FileTools::setStatus"); }

void FileTools::unsetStatus(const std::string&, int) {
  throw NotAvailable("FileTools::unsetStatus");
}

bool FileTools::haveStatus(const std::string&, int) { throw NotAvailable("FileTools::haveStatus"); }

int FileTools::systemRemove(const std::string&) { throw NotAvailable("FileTools: removing"); }

int FileTools::systemRename(const std::string&, const std::string&) {
  throw NotAvailable("FileTools: renaming");
}

int FileTools::removeWithParentGrant(const std::string&) {
  throw NotAvailable("FileTools: removing");
}

bool FileTools::isCrossDevice(int) { throw NotAvailable("FileTools: renaming across devices"); }

bool FileTools::isRefusal(int) { throw NotAvailable("FileTools: removing"); }

}  // namespace ZorvatFilelib
