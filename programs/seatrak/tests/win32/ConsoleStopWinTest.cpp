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

  static void drainQueue() {
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    }
  }
  static bool queueIsEmpty() {
    MSG message;
    return ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) == 0;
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
};

TEST_F(ConsoleStopMessages, EachQueryTakesOneMessageAndOnlyCloseOrDestroyStops) {
  const MessageCase kCases[] = {
      {"close stops the one query that takes it", {WM_CLOSE}, {1, 0}},
      {"destroy stops the one query that takes it", {WM_DESTROY}, {1, 0}},
      {"a quit message does not stop the poller", {WM_QUIT}, {0, 0}},
      {"another kind is dropped", {WM_USER + 7}, {0, 0}},
      {"one message per query", {WM_USER, WM_CLOSE, WM_TIMER, WM_DESTROY}, {0, 1, 0, 1, 0}},
      {"two closes stop two queries", {WM_CLOSE, WM_CLOSE}, {1, 1, 0}},
      {"an empty queue", {}, {0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    drainQueue();
    for (const UINT message : c.posted) post(message);
    for (const int answer : c.answers) EXPECT_EQ(answer, ask());
    EXPECT_TRUE(queueIsEmpty());
  }
}

// A signal answers at once and leaves the queue alone: the messages are of no concern then.
TEST_F(ConsoleStopMessages, SignalAnswersWithoutTakingAMessage) {
  Zorvat::trapConsoleStopSignals();
  post(WM_USER);
  ASSERT_EQ(0, std::raise(SIGINT));
  EXPECT_EQ(1, ask());
  EXPECT_EQ(1, ask());
  EXPECT_FALSE(queueIsEmpty());
}

}  // namespace
