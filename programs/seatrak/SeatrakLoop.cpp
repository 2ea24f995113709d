#include <string>

#include "common/Exception.h"
#include "common/Timer.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {

namespace {

constexpr int kMsgPollFailed = 11;
constexpr int kMsgOutputFailed = 34;
constexpr int kMsgBuildRetry = 50;
constexpr int kMsgStartFailed = 22;

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
// The loop ends at the latest this long after the last poll any type could still be due.
constexpr std::int64_t kGraceAfterPeriod = 900;
constexpr unsigned kWaitStepMs = 999;
constexpr unsigned kTestPauseMs = 1000;
constexpr unsigned kTestStepMs = 10;

#ifdef _WIN32
const char* const kLineEnd = "\r\n";
#else
const char* const kLineEnd = "\n";
#endif

std::string timeText(const DateTime& time) { return time.toStringLocal(false, false); }

// The end of the period that starts at start, a boundary of the period. A period of whole
// days ends at local midnight: a day with a daylight-saving change has 23 or 25 hours, and
// a period of 24 hours from its start would miss an hour or poll one twice.
DateTime periodEndOf(const DateTime& start, const TimeSpan& period) {
  const std::int64_t span = period.getSeconds();
  if (span <= 0 || span % kDay != 0) return start + period;
  // Noon of the first day after the period lies in the next period whatever the changes
  // before it: its boundary is the end.
  DateTime end = start + TimeSpan(span + kDay / 2);
  end.alignLocal(period);
  return end;
}

// Lets the licence types ask the run's stop query while their tools run, for as long as the
// run lasts.
class StopQueryScope {
 public:
  explicit StopQueryScope(LicenseType::StopQuery query) { LicenseType::setStopQuery(query); }
  ~StopQueryScope() { LicenseType::setStopQuery(nullptr); }
  StopQueryScope(const StopQueryScope&) = delete;
  StopQueryScope& operator=(const StopQueryScope&) = delete;
};

}  // namespace

void Seatrak::run() {
  const StopQueryScope stopQuery(stopQuery_);
  logger().debug(1, "Building datastructures...");
  const DateTime start = firstPollStart(DateTime(), period_);
  bool stoppedInBuild = false;
  for (auto it = licenseTypes_.begin(); it != licenseTypes_.end();) {
    LicenseType& type = *it->get();
    if (start > type.getNextPollTime()) type.setNextPollTime(start + type.getOffset());
    type.openCompleteLog();
    type.clearStatusUnreadable();
    if (type.buildDataStructure()) {
      ++it;
      continue;
    }
    if (type.isStatusUnreadable()) {
      // A build that the stop of the run ended tells nothing of the licence server: it is
      // not recorded, no other type is built, and the run ends before it polls.
      if (stopRequested()) {
        stoppedInBuild = true;
        break;
      }
      // A licence server that is down at start-up, or one bad report, must not cost the whole
      // period: the build is tried again at each poll time, and each poll time it fails is a
      // failed poll in the data log. A live run's poll time that has come is this attempt's.
      unbuilt_.insert(&type);
      if (testPolls_ == 0 && !(type.getNextPollTime() > DateTime())) type.recordFailedBuild();
      logBuildRetry(type);
      ++it;
      continue;
    }
    logger().debug(1, "Failed to build %s datastructure. License type is rejected.%s",
                   LoggerUnit::params() << type.getType() << kLineEnd);
    const std::string& reason =
        type.getToolStartFailure().empty() ? type.getSetupFault() : type.getToolStartFailure();
    addNote("Entry " + type.getEntryName() + " is not polled: the data structure of " +
            type.getDescription() + " could not be built" +
            (reason.empty() ? " (see the log)." : ": " + reason + "."));
    it = licenseTypes_.erase(it);
  }
  if (stoppedInBuild) {
    finishRun();
    return;
  }
  for (SmartPointer<LicenseType>& type : licenseTypes_) {
    if (unbuilt_.count(type.get()) == 0) type.get()->markExcluded();
  }
  // A run left with nothing to poll would end as if it had done its work: it fails like a
  // start that found no licence type, after the reason each was dropped for. An entry kept
  // for another build at its poll times is still there.
  if (licenseTypes_.empty()) {
    addError(kNoLicenseTypes);
    logger().fatal(kMsgStartFailed, LoggerUnit::params() << kNoLicenseTypes);
    noteUnfinishedLogs();
    return;
  }

  if (testPolls_ != 0) {
    testRun();
    return;
  }

  smallestInterval_ = period_;
  largestInterval_ = TimeSpan();
  largestOffset_ = offset_;
  for (SmartPointer<LicenseType>& type : licenseTypes_) {
    const TimeSpan& interval = type.get()->getInterval();
    const TimeSpan& offset = type.get()->getOffset();
    if (interval < smallestInterval_) smallestInterval_ = interval;
    if (interval > largestInterval_) largestInterval_ = interval;
    if (offset > largestOffset_) largestOffset_ = offset;
  }

  DateTime now;
  periodStart_ = now;
  periodStart_.alignLocal(period_);
  periodEnd_ = periodEndOf(periodStart_, period_);
  if (periodEnd_ - now <= smallestInterval_) {
    periodStart_ = periodEnd_;
    periodEnd_ = periodEndOf(periodStart_, period_);
    for (SmartPointer<LicenseType>& type : licenseTypes_) {
      LicenseType& moved = *type.get();
      // A type without a positive interval would never get there.
      if (moved.getInterval().getSeconds() <= 0) continue;
      DateTime next = moved.getNextPollTime();
      while (next < periodStart_) next += moved.getInterval();
      moved.setNextPollTime(next);
    }
  }
  periodEnd_ += offset_;

  logger().debug(1, "Period start: %s, Period: %s, Period end: %s",
                 LoggerUnit::params()
                     << timeText(periodStart_) << period_.toString() << timeText(periodEnd_));
  logger().debug(1, "License type vitals:");
  for (SmartPointer<LicenseType>& type : licenseTypes_) type.get()->logVitals();
  logger().debug(1, "Using wait period = %s.%s",
                 LoggerUnit::params() << testInterval_.toString() << kLineEnd);
  logger().debug(1, "Running main loop, with %i license type(s)...",
                 LoggerUnit::params() << static_cast<long>(licenseTypes_.size()));

  now = DateTime();
  DateTime nextTick = now;
  nextTick.alignLocal(testInterval_);
  while (nextTick < now) nextTick += testInterval_;
  const DateTime deadline =
      periodEnd_ + largestInterval_ + largestOffset_ + TimeSpan(kGraceAfterPeriod);

  const long typeCount = static_cast<long>(licenseTypes_.size());
  long lastFinished = 0;
  bool stopped = false;
  while (!stopped && now < deadline) {
    now = DateTime();
    long finished = 0;
    for (SmartPointer<LicenseType>& pointer : licenseTypes_) {
      LicenseType& type = *pointer.get();
      if (type.isFinished()) {
        ++finished;
        continue;
      }
      if (type.getNextPollTime() > now) continue;
      const BuildRetry build = retryBuild(type);
      if (build == BuildRetry::kStopping || (build != BuildRetry::kFailed && pollOnce(type))) {
        stopped = true;
        break;
      }
      if (now >= periodEnd_) {
        type.setFinished();
        ++finished;
        logger().debug(1, "%s will not be polled anymore this session.%s",
                       LoggerUnit::params() << type.getType() << kLineEnd);
      } else {
        logger().debug(5, "Next time to poll %s: %s.%s",
                       LoggerUnit::params()
                           << type.getType() << timeText(type.getNextPollTime()) << kLineEnd);
      }
    }
    if (stopped) break;
    if (finished != lastFinished) {
      logger().debug(5, "%i of %i license type(s) have finished.",
                     LoggerUnit::params() << finished << typeCount);
      lastFinished = finished;
    }
    if (finished == typeCount) {
      logger().debug(1, "Time's up for this Seatrak.%s", LoggerUnit::params() << kLineEnd);
      break;
    }
    while (!(nextTick < now)) {
      if (stopRequested()) {
        stopped = true;
        break;
      }
      Timer::sleep(kWaitStepMs);
      now = DateTime();
    }
    now = DateTime();
    nextTick += testInterval_;
  }
  finishRun();
}

void Seatrak::finishRun() {
  noteEntriesWithoutReport();
  noteUnfinishedLogs();
  logger().debug(1, "Main loop exited.");
  releaseLicenseTypes(false);
}

void Seatrak::releaseLicenseTypes(bool kill) {
  std::vector<LicenseType*> types;
  for (SmartPointer<LicenseType>& type : licenseTypes_) {
    if (!type.isNull()) types.push_back(type.get());
  }
  LicenseType::finishDataLogs(types);
  for (SmartPointer<LicenseType>& type : licenseTypes_) {
    if (kill) {
      type.kill();
    } else {
      type.setNull();
    }
  }
}

DateTime Seatrak::firstPollStart(const DateTime& now, const TimeSpan& period) {
  // Runs are started at the boundaries of their period, one for each: a run of a shorter
  // period that waited for the full hour would leave the time until then to no run at all.
  // Longer periods keep the hour, so that a daily run started late in the day is not held
  // back to the next midnight.
  std::int64_t span = period.getSeconds();
  if (span > kHour) span = kHour;
  if (span < 0) span = 0;
  DateTime start = now + TimeSpan(span / 2);
  start.alignLocal(TimeSpan(span));
  return start;
}

void Seatrak::testRun() {
  logger().debug(1, "Running in TEST mode.");
  DateTime nextTest;
  nextTest += testInterval_;
  bool stopped = false;
  for (long poll = 0; poll < testPolls_ && !stopped; ++poll) {
    if (fastTest_) LicenseType::setFixedPollTime(nextTest);
    for (SmartPointer<LicenseType>& type : licenseTypes_) {
      const BuildRetry build = retryBuild(*type.get());
      if (build == BuildRetry::kStopping ||
          (build != BuildRetry::kFailed && pollOnce(*type.get()))) {
        stopped = true;
        break;
      }
    }
    if (stopped) break;
    if (!fastTest_) {
      Timer::sleep(kTestPauseMs);
      for (DateTime now; nextTest > now; now = DateTime()) {
        if (stopRequested()) {
          stopped = true;
          break;
        }
        Timer::sleep(kTestStepMs);
      }
    }
    nextTest += testInterval_;
  }
  finishRun();
}

bool Seatrak::pollOnce(LicenseType& type) {
  try {
    type.poll(true);
  } catch (SeatrakException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    // A parse that the stop ended is no failure of the licence server.
    if (!stopRequested()) {
      logger().warning(kMsgPollFailed, LoggerUnit::params()
                                           << type.getDescription() << caught.getDetailedCode());
    }
    logger().debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger().warning(kMsgPollFailed, LoggerUnit::params() << type.getType() << "Unknown");
  }
  // A stop ends the tool, the parse or the update of a poll in progress; such a poll says
  // nothing about the licence server and is not recorded.
  const auto endedByStop = [this, &type] {
    if (!type.hasStatusFailed() || !stopRequested()) return false;
    logger().debug(1, "%s poll ended by the stop of the run.",
                   LoggerUnit::params() << type.getType());
    return true;
  };
  if (endedByStop()) return true;
  (type.hasStatusFailed() ? failedPolls_ : reported_).insert(&type);
  type.update();
  if (endedByStop()) return true;
  try {
    type.generateOutput();
  } catch (SeatrakException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logger().error(kMsgOutputFailed, LoggerUnit::params() << caught.getDetailedMessage());
  }
  return false;
}

Seatrak::BuildRetry Seatrak::retryBuild(LicenseType& type) {
  if (unbuilt_.count(&type) == 0) return BuildRetry::kBuilt;
  type.clearStatusUnreadable();
  if (type.buildDataStructure()) {
    unbuilt_.erase(&type);
    type.markExcluded();
    logger().debug(1, "%s datastructure built at a later poll time.%s",
                   LoggerUnit::params() << type.getType() << kLineEnd);
    return BuildRetry::kBuilt;
  }
  // A tool ended by the stop of the run says nothing about the licence server.
  if (stopRequested()) return BuildRetry::kStopping;
  type.recordFailedBuild();
  logBuildRetry(type);
  return BuildRetry::kFailed;
}

void Seatrak::logBuildRetry(LicenseType& type) {
  // Why, as the end of the run would name it: the log of a run whose later build succeeds
  // has no other word of it.
  logger().warning(kMsgBuildRetry, LoggerUnit::params()
                                       << type.getDescription() << type.getEntryName()
                                       << type.getStatusFailure()
                                       << timeText(type.getNextPollTime()));
}

void Seatrak::noteEntriesWithoutReport() {
  for (const SmartPointer<LicenseType>& pointer : licenseTypes_) {
    const LicenseType* type = pointer.get();
    if (type == nullptr || reported_.count(type) != 0) continue;
    // A type that was never due, and whose build read its status, has failed at nothing.
    if (failedPolls_.count(type) == 0 && unbuilt_.count(type) == 0) continue;
    addNote("Entry " + type->getEntryName() + " (" + type->getDescription() +
            ") got no status report in this run; its last poll failed: " +
            type->getStatusFailure() + ".");
  }
}

bool Seatrak::stopRequested() {
  if (stopQuery_ == nullptr) return false;
  int code = 0;
  return stopQuery_(code);
}

}  // namespace Zorvat
