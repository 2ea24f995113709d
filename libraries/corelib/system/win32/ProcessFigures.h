#pragma once

#include <cstdint>

namespace ZorvatCorelib {

// The own process's memory and processor figures as Windows counts them, for the host facts
// and the memory figures of the system details. Every call asks the system again; the only
// thing kept is the memory-information call, looked up once (see readMemory).
class ProcessFigures {
 public:
  // Bytes, as the system's memory counters give them.
  struct Memory {
    std::uint64_t workingSet = 0;      // resident now
    std::uint64_t peakWorkingSet = 0;  // the most resident so far
    std::uint64_t privateBytes = 0;    // committed to this process alone
  };
  // Processor time in milliseconds.
  struct Times {
    double user = 0;
    double kernel = 0;
  };

  ProcessFigures() = delete;

  // The counters of GetProcessMemoryInfo. Systems since Windows 7 export it from kernel32 as
  // K32GetProcessMemoryInfo; older ones only from psapi.dll. False when neither has it or the
  // call fails; *memory is then untouched.
  static bool readMemory(Memory* memory);
  // GetProcessTimes of the own process; false when it fails (*times is then untouched).
  static bool readTimes(Times* times);
};

}  // namespace ZorvatCorelib
