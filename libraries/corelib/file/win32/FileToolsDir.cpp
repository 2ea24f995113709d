// Windows half of directory listing: not written yet. Each operation throws NotAvailable
// rather than pretend.

#include "corelib/base/win32/NotAvailable.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace FileToolsDetail {

bool listEntries(const std::string&, std::vector<DirEntry>&) {
  throw NotAvailable("FileTools: listing a directory");
}

}  // namespace FileToolsDetail

std::set<FileTools::FileSystem> FileTools::getFileSystems(int) {
  throw NotAvailable("FileTools::getFileSystems");
}

}  // namespace ZorvatCorelib
