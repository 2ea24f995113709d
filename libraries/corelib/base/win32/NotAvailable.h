#pragma once

#include "corelib/base/Exception.h"

namespace ZorvatCorelib {

// Thrown by an operation whose Windows half is not written yet, so that a Windows build
// never passes such a call off as done. Its message names the operation:
// "FileTools::exists is not available on Windows".
class NotAvailable : public Exception {
 public:
  explicit NotAvailable(const char* operation);
  ~NotAvailable() override;
};

}  // namespace ZorvatCorelib
