// The Windows stop query: messages posted to the poller's main thread, as another program
// posts them to a process without a window.

#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <vector>

#include "seatrak/ConsoleStop.h"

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

}  // namespace
