#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvat {

// Finishes the usage data logs that earlier runs left open. A run that is killed leaves its
// log as a ".make" file that ends where a poll's block ends, or, killed between the check line
// and the rename, complete under the ".make" name; a collector that takes only ".data" files
// would never see either.
//
// A ".make" file of the data folder is abandoned only when the process id that its name
// carries ("Seatrak.1700000000.Flex.4242.1.make": 4242) runs on this host no longer and the
// file has not changed for longer than the quiet time: a live process always keeps its log,
// and a run in another PID namespace (whose ids mean nothing here) keeps it as long as it
// writes. An abandoned log that ends in a check line that verifies takes its ".data" name,
// flushed to the disk and never over an existing file. Any other is left as it is, for the
// caller to report: a check line is never made for text that another run wrote.
//
// Stateless; the signing keys of the installation must be loaded before finish is called.
class AbandonedLogs {
 public:
  enum class Outcome {
    kFinished,    // renamed to its ".data" name (detail)
    kUnverified,  // no check line, or one that does not verify
    kNameTaken,   // verifies, but its ".data" name (detail) is taken
    kFailed,      // verifies, but could not be renamed (detail: the cause)
  };
  struct Log {
    std::string path;  // the ".make" file
    Outcome outcome = Outcome::kUnverified;
    std::string detail;
  };

  // Every abandoned log of folder (which ends with a separator), in name order, and what was
  // done with it; now and quietSeconds in seconds.
  static std::vector<Log> finish(const std::string& folder, std::int64_t quietSeconds,
                                 std::int64_t now);

  // The process id of a data log's name; 0 for a name of another form.
  static long processIdOf(const std::string& name);
  // Whether text ends in a check line that verifies over all the text before it.
  static bool endsWithValidCheckLine(const std::string& text);

 private:
  // ---- The platform half (unix/AbandonedLogs.cpp)
  // Whether a process of that id runs on this host (also one we may not signal).
  static bool processRuns(long pid);
  // The time of the last change of a regular file; false for anything else, a link included.
  static bool lastChange(const std::string& path, std::int64_t& seconds);
  // Flushes from to the disk and renames it to to, which must not exist; then flushes the
  // folder. False with taken set when to exists, or with failure naming the cause.
  static bool moveIntoPlace(const std::string& from, const std::string& to, bool& taken,
                            std::string& failure);
};

}  // namespace Zorvat
