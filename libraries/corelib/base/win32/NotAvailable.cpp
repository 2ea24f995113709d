/*
 * Builds the message from its template with the operation name as the one value, and names the
 * exception NotAvailable.
 */
#include "corelib/base/win32/NotAvailable.h"

namespace ZorvatCorelib {

NotAvailable::NotAvailable(const char* operation)
    : Exception("@platform.not-available{% is not available on Windows};", ParamStream()
                                                                               << operation) {
  name_ = "NotAvailable";
}

NotAvailable::~NotAvailable() = default;

}  // namespace ZorvatCorelib
