#pragma once

#include "common/DateTime.h"

namespace Zorvat {

// An external job that the poller starts, watches and ends: the interface the licence types
// program against, implemented by ProcessInstance. State and result codes are those of
// ProcessInstance, which documents them. One thread at a time.
class JobInstance {
 public:
  JobInstance();
  virtual ~JobInstance();

  // Failures throw JobException.
  virtual void start() = 0;
  virtual int suspend() = 0;
  virtual int resume() = 0;
  // 0 when the job was not running, else 1.
  virtual int terminate() = 0;
  virtual int getStatus() = 0;
  virtual int getExitCode(long& code) = 0;

  // When set, destroying the object kills a job that still runs; off by default.
  void setKillOnDestruction(bool kill) { killOnDestruction_ = kill; }
  bool getKillOnDestruction() const { return killOnDestruction_; }
  // When the object was made.
  const DateTime& getCreationTime() const { return creationTime_; }

 protected:
  JobInstance(const JobInstance& other);
  JobInstance& operator=(const JobInstance&) = delete;

  bool killOnDestruction_ = false;
  DateTime creationTime_;
};

}  // namespace Zorvat
