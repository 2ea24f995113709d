// The console program's stop query as signals drive it (both platforms).

#include <gtest/gtest.h>

#include <csignal>

#include "seatrak/ConsoleStop.h"

namespace {

class ConsoleStop : public testing::Test {
 protected:
  void SetUp() override { Zorvat::resetConsoleStop(); }
  void TearDown() override {
    for (const int signal : {SIGABRT, SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
#ifndef _WIN32
    for (const int signal : {SIGQUIT, SIGHUP, SIGPIPE, SIGXFSZ}) std::signal(signal, SIG_DFL);
#endif
    Zorvat::resetConsoleStop();
  }

  static int ask() {
    int code = -1;
    const bool stop = Zorvat::consoleStopQuery(code);
    EXPECT_EQ(stop, code == 1);
    return code;
  }
};

TEST_F(ConsoleStop, EveryTrappedSignalStopsTheRunForGood) {
  for (const int signal : {SIGABRT, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Zorvat::resetConsoleStop();
    Zorvat::trapConsoleStopSignals();
    EXPECT_EQ(0, ask());
    ASSERT_EQ(0, std::raise(signal));
    EXPECT_EQ(1, ask());
    EXPECT_EQ(1, ask());
  }
}

// A second Ctrl+C while the run closes its logs must be noted like the first, not end the
// process (the Windows run time resets a signal to its default before the handler runs).
TEST_F(ConsoleStop, SecondSignalIsNotedAsWellAsTheFirst) {
  Zorvat::trapConsoleStopSignals();
  ASSERT_EQ(0, std::raise(SIGINT));
  ASSERT_EQ(0, std::raise(SIGINT));
  ASSERT_EQ(0, std::raise(SIGTERM));
  EXPECT_EQ(1, ask());
}

}  // namespace
