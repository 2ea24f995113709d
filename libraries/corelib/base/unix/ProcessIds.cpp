/*
 * Returns the kernel thread id through the gettid system call, and the process id through getpid.
 */
#include "corelib/base/ProcessIds.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace ZorvatCorelib {

std::uint64_t currentThreadId() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

int currentProcessId() { return static_cast<int>(::getpid()); }

}  // namespace ZorvatCorelib
