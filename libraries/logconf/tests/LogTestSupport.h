#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "common/tests/TimeTestSupport.h"
#include "logconf/LogMessenger.h"
#include "logconf/LoggerAgentFile.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include "testsupport/win32/TestRegistry.h"
#endif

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
// clock standing at kNow (2024-06-15T12:00:00) that moves only when told to. ZORVAT_ENV names
// the store: an empty file in the folder on POSIX systems, and on Windows, where the store is
// the registry, a product key of the test's own (else the settings would go to the machine's
// real product key and pass from one test to the next).
class LogFolderTest : public testing::Test {
 protected:
  LogFolderTest() {
    resetLogSettings();
#ifndef _WIN32
    writeFile(dir_.file("zorvat.conf"), "");
#endif
  }
  ~LogFolderTest() override { resetLogSettings(); }

  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string read(const std::string& name) const { return readFile(dir_.file(name)); }
  // Local (UTC) text of the clock's present reading.
  static std::string nowText() { return Zorvat::DateTime().toStringLocal(false, false); }
  // Text as the file agent writes it: its lines end with CR LF on Windows.
  static std::string written(std::string text) {
#ifdef _WIN32
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
      text.insert(at, 1, '\r');
    }
#endif
    return text;
  }

  TempDir dir_;
#ifdef _WIN32
  TestRegistryKey storeKey_{"HKEY_LOCAL_MACHINE"};
  ScopedEnv store_{"ZORVAT_ENV", storeKey_.path()};
#else
  ScopedEnv store_{"ZORVAT_ENV", dir_.file("zorvat.conf")};
#endif
  ScopedZone zone_{"UTC", std::nullopt};
  FakeClock clock_{kNow};
};

}  // namespace ZorvatTest
