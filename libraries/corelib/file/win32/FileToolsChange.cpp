// Windows half of removing, making and changing entries: not written yet. Each operation
// throws NotAvailable rather than pretend.

#include "corelib/base/win32/NotAvailable.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib::FileToolsDetail {

bool removeEntry(const std::string&, bool) { throw NotAvailable("FileTools: removing a file"); }

bool removeEmptyDir(const std::string&, bool) {
  throw NotAvailable("FileTools: removing a directory");
}

bool makeOneDir(const std::string&) { throw NotAvailable("FileTools: making a directory"); }

bool changeMode(const std::string&, unsigned int) {
  throw NotAvailable("FileTools: changing permissions");
}

void pauseBeforeRetry() { throw NotAvailable("FileTools: retrying a change"); }

RenameResult renameEntry(const std::string&, const std::string&) {
  throw NotAvailable("FileTools: renaming");
}

}  // namespace ZorvatCorelib::FileToolsDetail
