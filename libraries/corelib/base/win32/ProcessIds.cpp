/*
 * Returns the caller's Windows thread id and process id from the Win32 calls.
 */
#include "corelib/base/ProcessIds.h"

#include <windows.h>

namespace ZorvatCorelib {

std::uint64_t currentThreadId() { return ::GetCurrentThreadId(); }

int currentProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

}  // namespace ZorvatCorelib
