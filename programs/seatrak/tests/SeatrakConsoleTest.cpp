#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/Seatrak.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include "common/win32/FileOpsSeam.h"
#endif

namespace {

using SeatrakTest::configuration;
using SeatrakTest::entry;
using SeatrakTest::ProbeRecord;

bool neverStop(int& code) {
  code = 0;
  return false;
}

// The process around the application: its exit code and what it prints on errors.
class SeatrakConsole : public testing::Test {
 protected:
  SeatrakConsole() : env_("ZORVAT_ENV", install_.settingsFile()) {
    ProbeRecord::reset();
    SeatrakTest::installProbe<"RLM">();
  }
  ~SeatrakConsole() override {
    ProbeRecord::reset();
    Zorvat::LicenseTypeRegistry::reset();
  }

  // A run of the entries given, by default the one entry "main".
  int runWith(std::vector<std::string> words, std::string& errors,
              const std::vector<std::string>& entries = {"main"}) {
    std::string text;
    for (const std::string& name : entries) {
      text += entry(name, "RLM",
                    "      active (Bool) = \"true\" { }\n"
                    "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" { }\n");
    }
    install_.writeConfiguration(configuration(text));
    SeatrakTest::CommandLine line(std::move(words));
    std::ostringstream output;
    std::ostringstream stream;
    const int code = Zorvat::runSeatrak(line.argc(), line.argv(), neverStop, output, stream);
    errors = stream.str();
    output_ = output.str();
    return code;
  }

  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
  // What the last run printed on its standard output.
  std::string output_;
};

TEST_F(SeatrakConsole, GoodRunEndsWithZeroAndPrintsNothing) {
  std::string errors;
  EXPECT_EQ(0, runWith({"-#", "1", "-?", "0"}, errors));
  EXPECT_EQ("", errors);
  EXPECT_EQ(1u, ProbeRecord::polls.size());
}

TEST_F(SeatrakConsole, FailedStartPrintsItsTextAndOneMoreLineEnd) {
  std::string errors;
  EXPECT_EQ(SeatrakTest::kRunNotStarted, runWith({"-O", "old"}, errors));
  EXPECT_EQ("Invalid command line option 'O'.\n\n", errors);
  EXPECT_TRUE(ProbeRecord::polls.empty());
}

// Asking for help is answered with the usage text on the standard output, before anything
// is started or polled.
TEST_F(SeatrakConsole, HelpPrintsTheUsageTextAndEndsWithZero) {
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    std::string errors;
    EXPECT_EQ(0, runWith({option}, errors));
    EXPECT_EQ("", errors);
    EXPECT_EQ(Zorvat::Seatrak::getUsageText(), output_);
    EXPECT_TRUE(ProbeRecord::polls.empty());
  }
}

TEST_F(SeatrakConsole, PollerExceptionPrintsItsDetailedMessage) {
  ProbeRecord::buildThrows = 2;
  std::string errors;
  EXPECT_EQ(SeatrakTest::kRunNotStarted, runWith({"-#", "1", "-?", "0"}, errors));
  EXPECT_EQ("Seatrak: Unknown exception. (Code: 12.1)" + SeatrakTest::kDetailLineEnd +
                "  >  (probe build)" + SeatrakTest::kDetailLineEnd +
                "  >  ProbeType.(7) - Seatrak_Console(90)\n",
            errors);
}

TEST_F(SeatrakConsole, OtherExceptionPrintsTheUnknownErrorLine) {
  ProbeRecord::buildThrows = 1;
  std::string errors;
  EXPECT_EQ(SeatrakTest::kRunNotStarted, runWith({"-#", "1", "-?", "0"}, errors));
  EXPECT_EQ("Unknown error while trying to run seatrak. \n", errors);
  // The application went before the line was printed: its data logs are closed.
  EXPECT_EQ(1, ProbeRecord::destroyed);
}

#ifdef _WIN32
// The pauses between the tries of a refused rename cost no time; the test looks at the data
// folder in the first.
struct RenamePauses {
  RenamePauses() : saved(Zorvat::FileOpsSeam::pause) { Zorvat::FileOpsSeam::pause = &atPause; }
  ~RenamePauses() {
    Zorvat::FileOpsSeam::pause = saved;
    atFirst = nullptr;
  }
  static void atPause(unsigned long) {
    if (atFirst) std::exchange(atFirst, nullptr)();
  }
  static inline std::function<void()> atFirst;
  void (*saved)(unsigned long);
};
#endif

// The first of three logs cannot take its ".data" name, which another log took meanwhile: the
// run ends with 3 and names it, left under its ".make" name with its check line. On Windows,
// where a refused rename is tried again for ten seconds, that log was closed and its rename
// tried again and again before the next log got its check line: a stop that the system cut
// short (the closing of the console window) left every later log without one. Every log now
// has its check line, and every other log its ".data" name, before any rename is tried again.
TEST_F(SeatrakConsole, RefusedRenameOfOneLogDelaysNoOtherLogsCheckLine) {
  std::string taken;
  ProbeRecord::atStatusRun = [&] {
    // The first entry's log has its first poll by the second entry's first status run.
    if (ProbeRecord::polls.size() != 2) return;
    const std::vector<std::string> open = install_.files("Data", ".make");
    ASSERT_EQ(1u, open.size());
    taken = open[0].substr(0, open[0].size() - 4) + "data";
    ASSERT_TRUE(ZorvatTest::writeFile(taken, "another log\n"));
  };
  // Every log but the refused one in the data folder, signed, and only the refused one open.
  const auto expectEveryLogSigned = [&] {
    EXPECT_EQ(3u, install_.files("Data", ".data").size());
    const std::vector<std::string> open = install_.files("Data", ".make");
    ASSERT_EQ(1u, open.size());
    EXPECT_EQ(taken.substr(0, taken.size() - 4) + "make", open[0]);
    for (const std::string& path : install_.files("Data", "")) {
      if (path == taken) continue;
      SCOPED_TRACE(path);
      SeatrakTest::SignedLog log;
      ASSERT_TRUE(SeatrakTest::splitSignedLog(ZorvatTest::readFile(path), log));
      EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine);
    }
  };
#ifdef _WIN32
  RenamePauses pauses;
  bool paused = false;
  RenamePauses::atFirst = [&] {
    paused = true;
    expectEveryLogSigned();
  };
#endif
  std::string errors;
  EXPECT_EQ(Zorvat::kExitDataLost, runWith({"-#", "1", "-?", "0"}, errors, {"a", "b", "c"}));
#ifdef _WIN32
  EXPECT_TRUE(paused);
#endif
  ASSERT_FALSE(taken.empty());
  expectEveryLogSigned();
  EXPECT_EQ("another log\n", ZorvatTest::readFile(taken));
  // The folder as the run spells it, and the names.
  const std::string make = std::filesystem::path(taken).stem().string() + ".make";
  const std::string data = std::filesystem::path(taken).filename().string();
  const std::size_t named = errors.find(make +
                                        " of RLM (entry a) could not be finished: it could "
                                        "not be renamed to \"");
  EXPECT_TRUE(SeatrakTest::startsWith(errors, "Data log ") && named != std::string::npos) << errors;
  EXPECT_TRUE(SeatrakTest::endsWith(errors, data + "\": the target exists\n")) << errors;
  EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
}

}  // namespace
