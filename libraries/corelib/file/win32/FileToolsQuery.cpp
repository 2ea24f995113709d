// Windows half of the single-entry queries and changes: not written yet. Each operation throws
// NotAvailable rather than pretend.

#include "corelib/base/win32/NotAvailable.h"
#include "corelib/file/FileTools.h"

namespace ZorvatCorelib {

bool FileTools::exists(const std::string&) { throw NotAvailable("FileTools::exists"); }
bool FileTools::exists(const std::wstring&) { throw NotAvailable("FileTools::exists"); }

bool FileTools::isFile(const std::string&) { throw NotAvailable("FileTools::isFile"); }
bool FileTools::isFile(const std::wstring&) { throw NotAvailable("FileTools::isFile"); }

bool FileTools::isLink(const std::string&) { throw NotAvailable("FileTools::isLink"); }
bool FileTools::isLink(const std::wstring&) { throw NotAvailable("FileTools::isLink"); }

bool FileTools::isDir(std::string) { throw NotAvailable("FileTools::isDir"); }
bool FileTools::isDir(std::wstring) { throw NotAvailable("FileTools::isDir"); }

unsigned long long FileTools::size(const std::string&, bool, ProgressFunction) {
  throw NotAvailable("FileTools::size");
}
unsigned long long FileTools::size(const std::wstring&, bool, ProgressFunctionW) {
  throw NotAvailable("FileTools::size");
}

bool FileTools::isAllowed(const std::string&, int, FileAccessEntity) {
  throw NotAvailable("FileTools::isAllowed");
}
bool FileTools::isAllowed(const std::wstring&, int, FileAccessEntity) {
  throw NotAvailable("FileTools::isAllowed");
}

bool FileTools::setFirstCreated(const std::string&, unsigned long long) {
  throw NotAvailable("FileTools::setFirstCreated");
}
bool FileTools::setFirstCreated(const std::wstring&, unsigned long long) {
  throw NotAvailable("FileTools::setFirstCreated");
}

bool FileTools::setLastAccessed(const std::string&, unsigned long long) {
  throw NotAvailable("FileTools::setLastAccessed");
}
bool FileTools::setLastAccessed(const std::wstring&, unsigned long long) {
  throw NotAvailable("FileTools::setLastAccessed");
}

bool FileTools::setLastModified(const std::string&, unsigned long long) {
  throw NotAvailable("FileTools::setLastModified");
}
bool FileTools::setLastModified(const std::wstring&, unsigned long long) {
  throw NotAvailable("FileTools::setLastModified");
}

bool FileTools::touch(const std::string&) { throw NotAvailable("FileTools::touch"); }
bool FileTools::touch(const std::wstring&) { throw NotAvailable("FileTools::touch"); }

bool FileTools::createLink(const std::string&, const std::string&) {
  throw NotAvailable("FileTools::createLink");
}
bool FileTools::createLink(const std::wstring&, const std::wstring&) {
  throw NotAvailable("FileTools::createLink");
}

unsigned long long FileTools::freeSpace(const std::string&) {
  throw NotAvailable("FileTools::freeSpace");
}
unsigned long long FileTools::freeSpace(const std::wstring&) {
  throw NotAvailable("FileTools::freeSpace");
}

}  // namespace ZorvatCorelib
