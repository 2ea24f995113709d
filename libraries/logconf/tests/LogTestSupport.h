#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/tests/TimeTestSupport.h"
#include "logconf/LogMessenger.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "testsupport/TestSupport.h"

namespace ZorvatTest {

// Puts the process-wide logging settings back to their start values.
inline void resetLogSettings() {
  using Zorvat::LoggerAgentFile;
  LoggerAgentFile::fileNotesOn();
  LoggerAgentFile::setFlushInterval(1);
  LoggerAgentFile::echoSevereLines(false);
  LoggerAgentFile::readingProcessOutput = false;
  LoggerAgentFile::setRotationScheme(0);
  LoggerAgentFile::setRotationTime(Zorvat::TimeSpan());
  LoggerAgentFile::setRotationSize(LoggerAgentFile::kDefaultRotationSizeMiB);
  LoggerAgentFile::setCounterPrefix("core");
  Zorvat::LoggerUnit::setSeverity(0);
  Zorvat::LoggerUnit::setDebugLevel(5);
  Zorvat::LoggerUnit::setTimeMode(1);
  Zorvat::LoggerCentre::setLinePrefix("");
  Zorvat::LogMessenger::setLogCommons(nullptr);
  Zorvat::LogMessenger::setThreaded(false);
}

// A temporary folder for log files, a settings store of its own, local time in UTC and a
// clock standing at kNow (2024-06-15T12:00:00) that moves only when told to.
class LogFolderTest : public testing::Test {
 protected:
  LogFolderTest() {
    resetLogSettings();
    writeFile(dir_.file("zorvat.conf"), "");
  }
  ~LogFolderTest() override { resetLogSettings(); }

  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string read(const std::string& name) const { return readFile(dir_.file(name)); }
  // Local (UTC) text of the clock's present reading.
  static std::string nowText() { return Zorvat::DateTime().toStringLocal(false, false); }

  TempDir dir_;
  ScopedEnv store_{"ZORVAT_ENV", dir_.file("zorvat.conf")};
  ScopedZone zone_{"UTC", std::nullopt};
  FakeClock clock_{kNow};
};

}  // namespace ZorvatTest
