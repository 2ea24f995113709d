/*
 * CopyParams carries the options of a copy: the block size, flag bits that decide what happens
 * when the target exists, and an optional ProgressReporter to which progress calls are passed on.
 * getTarget picks the name to copy to. A free, empty or already resolved target is used as given.
 * Otherwise, in order, it asks the reporter, takes an enumerated name, or takes a .cpytmp name for
 * an overwrite. Failing those, it returns an empty string, where an empty error means skip and a
 * filled one means refusal.
 */
#include "filelib/CopyParams.h"

#include <utility>

#include "corelib/base/StringSplitter.h"
#include "corelib/base/StringTools.h"
#include "filelib/Errors.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

ProgressReporter::~ProgressReporter() = default;

OperationAborted::OperationAborted(const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  // Sets the name under which the exception reports itself.
  name_ = "OperationAborted";
}
OperationAborted::~OperationAborted() = default;

CopyParams::CopyParams(int flagBits, std::uint32_t blockBytes)
    : blockSize(blockBytes), reporter(nullptr), flags(flagBits), targetResolved(false) {}

CopyParams::CopyParams(ProgressReporter& progress, int flagBits, std::uint32_t blockBytes)
    : blockSize(blockBytes), reporter(&progress), flags(flagBits), targetResolved(false) {}

void CopyParams::init() {
  // Restores the defaults: 1024-byte blocks, no reporter and no flags.
  blockSize = 1024;
  reporter = nullptr;
  flags = 0;
  targetResolved = false;
}

void CopyParams::reportOperationStart(const std::string& operation, std::uint32_t total) {
  // Without a reporter, the progress calls are dropped.
  if (reporter != nullptr) reporter->reportOperationStart(operation, total);
}

void CopyParams::reportOperationEnd(const std::string& operation, OperationStatus status,
                                    const std::string& message) {
  if (reporter != nullptr) reporter->reportOperationEnd(operation, status, message);
}

void CopyParams::reportOperationUpdate(const std::string& operation, std::uint32_t done) {
  if (reporter != nullptr) reporter->reportOperationUpdate(operation, done);
}

std::string CopyParams::overwriteName(const std::string& target, std::string& error) {
  // report.txt becomes report.txt.cpytmp; the suffix is compared lowercased, so A.CPYTMP is
  // refused too.
  std::string suffix = PathTools::getSuffix(target);
  if (ZorvatCorelib::StringTools::lower(suffix) == "cpytmp") {
    // The temporary name of an overwrite cannot itself be overwritten that way.
    error = "cannot replace cpytmp files";
    return std::string();
  }
  return target + ".cpytmp";
}

std::string CopyParams::enumeratedName(const std::string& target, std::string& error) {
  try {
    // When FileTools runs out of enumerated names, the error text is set and the empty name is
    // returned.
    return FileTools::getNextEnumeration(target, 4);
  } catch (const FileTools::TooManyEnumeratedFiles&) {
    error = "too much enumeration";
    return std::string();
  }
}

std::string CopyParams::getTarget(TargetType type, const std::string& operation,
                                  const std::string& target, std::string& error) {
  // These cases are settled before any flag is looked at, so a nonexistent target never triggers
  // asking or renaming.
  if (targetResolved || target.empty() || !FileTools::exists(target)) return target;
  // Merge applies only to directories: the existing directory is reused as the target.
  if (type == DirTarget && (flags & kMerge) != 0) return target;
  // kAsk wins over every other flag; without a reporter to ask, the target is refused.
  if ((flags & kAsk) != 0) {
    if (reporter != nullptr) return getTargetFromReporter(operation, target, error);
    error = "target exists";
    return std::string();
  }
  // Every bit of kEnumerate must be set, while for the other flags any one bit is enough.
  if ((flags & kEnumerate) == kEnumerate) return enumeratedName(target, error);
  if ((flags & kOverwrite) != 0) return overwriteName(target, error);
  if ((flags & kSkip) != 0) {
    // The error is cleared so the empty name reads as skip rather than failure.
    error.clear();
    return std::string();
  }
  error = "target exists";
  return std::string();
}

std::string CopyParams::getTargetFile(const std::string& operation, const std::string& target,
                                      std::string& error) {
  return getTarget(FileTarget, operation, target, error);
}

std::string CopyParams::getTargetDir(const std::string& operation, const std::string& target,
                                     std::string& error) {
  return getTarget(DirTarget, operation, target, error);
}

std::string CopyParams::getTargetFromReporter(const std::string& operation,
                                              const std::string& target, std::string& error) {
  // The answer index matches the switch below: 0 No, 1 Yes, 2 Enumerate, and 3 Merge, which is
  // offered only when the operation name contains "dir".
  std::string answerText = "No|Yes|Enumerate";
  if (operation.find("dir") != std::string::npos) answerText += "|Merge";
  const std::vector<std::string> answers = ZorvatCorelib::StringSplitter::toVector(
      answerText, '|', 0x15, ZorvatCorelib::StringSplitter::kNoLimit);
  const std::int32_t answer =
      reporter->askQuestion("copyfile", "Target exists, overwrite?", answers);
  switch (answer) {
    // -1 aborts: the end is reported as failed before OperationAborted is thrown.
    case -1:
      reportOperationEnd("copyfile", OperationFailed, "aborted");
      throw OperationAborted("@file.operation-aborted{Operation (%) was aborted (%)};",
                             ZorvatCorelib::ParamStream() << "\"copy\""
                                                          << "\"Target exists\"");
    // Declining reports the end as failed and throws the target-exists error.
    case 0:
      reportOperationEnd("copyfile", OperationFailed, "aborted");
      throw targetExists(target, "copy");
    case 1:
      return overwriteName(target, error);
    case 2:
      return enumeratedName(target, error);
    // Merge copies into the existing target unchanged.
    case 3:
      return target;
    // Any other answer gives an empty name with an error text.
    default:
      error = "unknown error";
      return std::string();
  }
}

}  // namespace ZorvatFilelib
