// The data logs that earlier runs left open in the data folder, finished or named at the
// start of a run.

#include <algorithm>

#include "common/DateTime.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/Seatrak.h"
#include "seatrak/datalog/AbandonedLogs.h"

namespace Zorvat {

namespace {

constexpr int kMsgAbandonedLogLeft = 16;
constexpr int kMsgAbandonedLogFinished = 26;
// However short the intervals, a log that changed in the last ten minutes is never taken.
constexpr std::int64_t kMinQuietSeconds = 600;

}  // namespace

void Seatrak::finishAbandonedLogs(const LicenseTypeList& types) {
  const std::string folder = LicenseType::getWorkingDir();
  if (folder.empty()) return;
  std::int64_t longest = 0;
  for (const SmartPointer<LicenseType>& type : types) {
    if (!type.isNull()) longest = std::max(longest, type.get()->getInterval().getSeconds());
  }
  const std::int64_t quiet = std::max(2 * longest, kMinQuietSeconds);
  for (const AbandonedLogs::Log& log :
       AbandonedLogs::finish(folder, quiet, DateTime().getInternalTime())) {
    std::string reason;
    switch (log.outcome) {
      case AbandonedLogs::Outcome::kFinished:
        logger().notice(kMsgAbandonedLogFinished, LoggerUnit::params() << log.path << log.detail);
        continue;
      case AbandonedLogs::Outcome::kUnverified:
        reason = "it ends in no check line that verifies";
        break;
      case AbandonedLogs::Outcome::kNameTaken:
        reason = "\"" + log.detail + "\" exists";
        break;
      case AbandonedLogs::Outcome::kFailed:
        reason = log.detail;
        break;
    }
    logger().error(kMsgAbandonedLogLeft, LoggerUnit::params() << log.path << reason);
    unfinishedLogs_.push_back("Data log " + log.path +
                              ", left open by an earlier run, could not be finished (" + reason +
                              "); it is left as it is.");
  }
}

void Seatrak::noteUnfinishedLogs() {
  for (const std::string& line : unfinishedLogs_) addNote(line);
  unfinishedLogs_.clear();
}

}  // namespace Zorvat
