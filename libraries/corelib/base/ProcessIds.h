#pragma once

#include <cstdint>

namespace ZorvatCorelib {

// The ids the operating system gives the calling thread and process, as log records and the
// locks name them: the kernel's thread id on Linux, the Win32 thread id on Windows. A thread
// id is never 0, so 0 can stand for "no thread".
std::uint64_t currentThreadId();
int currentProcessId();

}  // namespace ZorvatCorelib
