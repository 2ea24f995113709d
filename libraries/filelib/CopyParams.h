#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corelib/base/Exception.h"

namespace ZorvatFilelib {

enum TargetType : std::int32_t { FileTarget = 0, DirTarget = 1 };

enum OperationStatus : std::int32_t { OperationCompleted = 0, OperationFailed = 1 };

// Told by copies and moves when operations start, advance and end, and asked what to do with
// an existing target. Implemented by the application; called synchronously on the thread that
// copies. Its exceptions pass through the operation that called it.
class ProgressReporter {
 public:
  virtual ~ProgressReporter();
  virtual void reportOperationStart(const std::string& operation, std::uint32_t total) = 0;
  virtual void reportOperationEnd(const std::string& operation, OperationStatus status,
                                  const std::string& message) = 0;
  virtual void reportOperationUpdate(const std::string& operation, std::uint32_t done) = 0;
  // The index of the chosen answer, or -1 to abort.
  virtual std::int32_t askQuestion(const std::string& id, const std::string& question,
                                   const std::vector<std::string>& answers) = 0;
};

// The reporter aborted a copy or move.
class OperationAborted : public ZorvatCorelib::Exception {
 public:
  OperationAborted(const std::string& message, ZorvatCorelib::ParamStream values);
  ~OperationAborted() override;
};

// The settings of one copy or move: the block size, an optional reporter (not owned; it must
// outlive every operation given these parameters) and the flags that decide what happens to a
// target that exists. A plain value, copied into every operation.
//
// Flags: 1 skip, 2 overwrite through "<target>.cpytmp", 1|2 enumerate ("<base>-0001.<suffix>"),
// 4 ask the reporter (refused without one), 8 reuse an existing directory (merge), 128 remove
// the source afterwards. With none of them an existing target is refused.
class CopyParams {
 public:
  static constexpr int kSkip = 1;
  static constexpr int kOverwrite = 2;
  static constexpr int kEnumerate = 3;
  static constexpr int kAsk = 4;
  static constexpr int kMerge = 8;
  static constexpr int kRemoveSource = 128;

  explicit CopyParams(int flags = 0, std::uint32_t blockSize = 1024);
  CopyParams(ProgressReporter& reporter, int flags = 0, std::uint32_t blockSize = 1024);

  // Block size 1024, no reporter, flags 0, target not resolved.
  void init();

  void reportOperationStart(const std::string& operation, std::uint32_t total);
  void reportOperationEnd(const std::string& operation, OperationStatus status,
                          const std::string& message);
  void reportOperationUpdate(const std::string& operation, std::uint32_t done);

  // The name to write for the target: the target itself, "<target>.cpytmp" or an enumerated
  // name. Empty with error empty: skip the item. Empty with error set: the target is refused.
  // REQUIRES: error is empty.
  std::string getTarget(TargetType type, const std::string& operation, const std::string& target,
                        std::string& error);
  std::string getTargetFile(const std::string& operation, const std::string& target,
                            std::string& error);
  std::string getTargetDir(const std::string& operation, const std::string& target,
                           std::string& error);
  // Asks the reporter "Target exists, overwrite?" with the answers No, Yes, Enumerate and, for
  // an operation whose name holds "dir", Merge. No throws TargetExists, -1 OperationAborted.
  std::string getTargetFromReporter(const std::string& operation, const std::string& target,
                                    std::string& error);

  std::uint32_t blockSize;
  ProgressReporter* reporter;
  std::int32_t flags;
  // Set by a move that falls back to a copy into a target it has already resolved.
  bool targetResolved;

 private:
  static std::string overwriteName(const std::string& target, std::string& error);
  static std::string enumeratedName(const std::string& target, std::string& error);
};

}  // namespace ZorvatFilelib
