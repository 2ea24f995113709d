// The Windows stop query: messages posted to the poller's main thread, as another program
// posts them to a process without a window; and the console handler, which Windows calls on a
// thread of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>
#include <vector>

#include "seatrak/ConsoleStop.h"
#include "seatrak/tests/win32/ConsoleEvents.h"
#include "seatrak/win32/ConsoleControl.h"

namespace {

class ConsoleStopMessages : public testing::Test {
 protected:
  void SetUp() override {
    Zorvat::resetConsoleStop();
    drainQueue();
  }
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    Zorvat::resetConsoleStop();
    drainQueue();
  }

  // Empties the queue; the number of messages it held.
  static int drainQueue() {
    int held = 0;
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) ++held;
    return held;
  }
  static void post(UINT message) {
    ASSERT_NE(0, ::PostThreadMessageA(::GetCurrentThreadId(), message, 0, 0))
        << "error " << ::GetLastError();
  }
  static int ask() {
    int code = -1;
    const bool stop = Zorvat::consoleStopQuery(code);
    EXPECT_EQ(stop, code == 1);
    return code;
  }
};

struct MessageCase {
  const char* name;
  std::vector<UINT> posted;
  std::vector<int> answers;  // of the queries that follow, in order
  int left;                  // messages no query took
};

// A close or destroy message stops the run for good, as a signal does: the query that takes it
// may be one that only ends a status tool, and the next one must not let the run poll on.
// Once a stop is noted the queue is left alone.
TEST_F(ConsoleStopMessages, CloseOrDestroyStopsForGoodAndOtherMessagesAreDropped) {
  const MessageCase kCases[] = {
      {"close", {WM_CLOSE, WM_USER}, {1, 1, 1}, 1},
      {"destroy", {WM_DESTROY, WM_USER}, {1, 1, 1}, 1},
      {"a quit message does not stop the poller", {WM_QUIT}, {0, 0}, 0},
      {"another kind is dropped", {WM_USER + 7}, {0, 0}, 0},
      {"one message per query until a stop",
       {WM_USER, WM_TIMER, WM_DESTROY, WM_CLOSE},
       {0, 0, 1, 1},
       1},
      {"an empty queue", {}, {0, 0}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Zorvat::resetConsoleStop();
    drainQueue();
    for (const UINT message : c.posted) post(message);
    for (const int answer : c.answers) EXPECT_EQ(answer, ask());
    EXPECT_EQ(c.left, drainQueue());
  }
}

// A signal answers at once and leaves the queue alone: the messages are of no concern then.
TEST_F(ConsoleStopMessages, SignalAnswersWithoutTakingAMessage) {
  Zorvat::trapConsoleStopSignals();
  post(WM_USER);
  ASSERT_EQ(0, std::raise(SIGINT));
  EXPECT_EQ(1, ask());
  EXPECT_EQ(1, ask());
  EXPECT_EQ(1, drainQueue());
}

class ConsoleControlHandler : public testing::Test {
 protected:
  void SetUp() override { Zorvat::resetConsoleStop(); }
  void TearDown() override {
    // A handler still waiting is let go before the next test resets the run's end.
    Zorvat::noteConsoleRunFinished();
    if (pending_.valid()) pending_.wait();
    Zorvat::resetConsoleStop();
  }

  // Calls the handler on a thread of its own, as the system does.
  void deliver(DWORD event) {
    pending_ = std::async(std::launch::async, [event] { return Zorvat::onConsoleControl(event); });
  }
  bool answered() const {
    return pending_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
  }

  std::future<BOOL> pending_;
};

// The system ends the process as soon as the handler of these events returns: answering at
// once, or not handling them at all, left every data log unfinished. The handler must note the
// stop and hold the process until the run is over and its logs are closed.
TEST_F(ConsoleControlHandler, ClosedWindowLogOffAndShutDownWaitForTheRunsEnd) {
  const struct {
    const char* name;
    DWORD event;
  } kEvents[] = {{"close", CTRL_CLOSE_EVENT},
                 {"log-off", CTRL_LOGOFF_EVENT},
                 {"shut-down", CTRL_SHUTDOWN_EVENT}};
  for (const auto& e : kEvents) {
    SCOPED_TRACE(e.name);
    Zorvat::resetConsoleStop();
    deliver(e.event);
    int code = 0;
    // The main loop sees the stop while the handler waits.
    while (!Zorvat::consoleStopQuery(code)) std::this_thread::yield();
    EXPECT_EQ(1, code);
    // Far below the handler's own bound: still waiting for the run.
    EXPECT_EQ(std::future_status::timeout, pending_.wait_for(std::chrono::milliseconds(300)));
    Zorvat::noteConsoleRunFinished();
    EXPECT_EQ(TRUE, pending_.get());
  }
}

// A process that has loaded user32.dll hears of log-off and shut-down only through its
// top-level windows, and was ended with its logs open. The query must not stop the run (another
// program may still cancel the end), nor may a cancelled end; the end itself is handled as the
// console handler handles shut-down.
TEST_F(ConsoleControlHandler, SessionEndToTheWindowWaitsForTheRunsEndAndACancelledOneIsIgnored) {
  Zorvat::trapConsoleStopSignals();
  const HWND window = SeatrakTest::findSessionWindow(::GetCurrentProcessId());
  for (const int signal : {SIGABRT, SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(TRUE, ::SendMessageA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
  EXPECT_EQ(0, ::SendMessageA(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF));
  EXPECT_FALSE(Zorvat::consoleStopNoted());

  pending_ = std::async(std::launch::async, [window] {
    return static_cast<BOOL>(::SendMessageA(window, WM_ENDSESSION, TRUE, 0) == 0);
  });
  int code = 0;
  while (!Zorvat::consoleStopQuery(code)) std::this_thread::yield();
  // Far below the handler's own bound: still waiting for the run.
  EXPECT_EQ(std::future_status::timeout, pending_.wait_for(std::chrono::milliseconds(300)));
  Zorvat::noteConsoleRunFinished();
  EXPECT_EQ(TRUE, pending_.get());
}

// An event that comes after the run has closed its logs has nothing to wait for.
TEST_F(ConsoleControlHandler, EventAfterTheRunsEndAnswersAtOnce) {
  Zorvat::noteConsoleRunFinished();
  deliver(CTRL_CLOSE_EVENT);
  EXPECT_EQ(TRUE, pending_.get());
  EXPECT_TRUE(Zorvat::consoleStopNoted());
}

// Ctrl+Break used to end the process at once; now it stops the run as Ctrl+C does, and the
// run goes on to close its logs (the handler answers at once). Ctrl+C itself is left to the
// run time's handler, which raises SIGINT.
TEST_F(ConsoleControlHandler, CtrlBreakIsNotedAndCtrlCIsLeftToTheSignal) {
  EXPECT_EQ(FALSE, Zorvat::onConsoleControl(CTRL_C_EVENT));
  EXPECT_FALSE(Zorvat::consoleStopNoted());
  EXPECT_EQ(TRUE, Zorvat::onConsoleControl(CTRL_BREAK_EVENT));
  EXPECT_TRUE(Zorvat::consoleStopNoted());
}

}  // namespace
