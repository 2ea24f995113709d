// Windows half of copying: not written yet. Each operation throws NotAvailable rather than
// pretend.

#include "corelib/base/win32/NotAvailable.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib::FileToolsDetail {

bool copyFileData(const std::string&, const std::string&, std::size_t, bool, const CopyProgress&) {
  throw NotAvailable("FileTools: copying a file");
}

bool isSameOrInside(const std::string&, const std::string&) {
  throw NotAvailable("FileTools: comparing locations");
}

}  // namespace ZorvatCorelib::FileToolsDetail
