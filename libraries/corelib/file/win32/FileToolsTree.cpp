// Windows half of entry times: not written yet; throws NotAvailable rather than pretend.

#include "corelib/base/win32/NotAvailable.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib::FileToolsDetail {

unsigned long long entryTime(const std::string&, EntryTime) {
  throw NotAvailable("FileTools: reading an entry's time");
}

}  // namespace ZorvatCorelib::FileToolsDetail
