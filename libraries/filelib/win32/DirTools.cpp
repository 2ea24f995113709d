// Windows half of the directory tools: not written yet. Each operation throws NotAvailable
// rather than pretend.

#include "filelib/DirTools.h"

#include "corelib/base/win32/NotAvailable.h"

namespace ZorvatFilelib {

using ZorvatCorelib::NotAvailable;

bool DirTools::isDir(const std::string&) { throw NotAvailable("DirTools::isDir"); }

unsigned long long DirTools::getFreeByteSize(const std::string&) {
  throw NotAvailable("DirTools::getFreeByteSize");
}

void DirTools::readNames(const std::string&, const std::function<bool(const std::string&)>&) {
  throw NotAvailable("DirTools: reading a directory");
}

bool DirTools::getIdentity(const std::string&, DirIdentity&) {
  throw NotAvailable("DirTools: identifying a directory");
}

int DirTools::systemRemoveDir(const std::string&) {
  throw NotAvailable("DirTools: removing a directory");
}

int DirTools::systemMakeDir(const std::string&) {
  throw NotAvailable("DirTools: making a directory");
}

int DirTools::systemRename(const std::string&, const std::string&) {
  throw NotAvailable("DirTools: renaming a directory");
}

void DirTools::addOwnerWrite(const std::string&) {
  throw NotAvailable("DirTools: changing permissions");
}

void DirTools::addOwnerRead(const std::string&) {
  throw NotAvailable("DirTools: changing permissions");
}

}  // namespace ZorvatFilelib
