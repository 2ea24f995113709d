/*
 * Tests GlobalData's process-wide stop request. quit, restart and setSignal each record a code, a
 * signal number and a reason in static fields. The first request stays until reset. mustQuit
 * reports whether a request is pending, and only then gives its reason. The fixture resets the
 * state around each test, so earlier tests cannot leave a request behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/base/GlobalData.h"

namespace {

using ZorvatCorelib::GlobalData;

// The stop state is process-wide: each test starts and ends with it cleared.
class GlobalDataTest : public ::testing::Test {
 protected:
  void SetUp() override { GlobalData::reset(); }
  void TearDown() override { GlobalData::reset(); }
};

TEST_F(GlobalDataTest, NoStopRequestedLeavesReasonAlone) {
  std::string reason = "untouched";
  // With no request pending, mustQuit returns false and leaves the given reason untouched.
  EXPECT_FALSE(GlobalData::mustQuit(reason));
  EXPECT_EQ("untouched", reason);
}

TEST_F(GlobalDataTest, FirstStopRequestWins) {
  struct Request {
    int kind;  // 1 quit, 2 restart, 3 signal
    int signal;
    const char* reason;
  };
  struct Case {
    const char* name;
    Request first;
    Request second;
    int code;
    int signal;
    const char* reason;
  };
  // The expected code is 1, 2 or 3, matching the kind of the first request. Its signal and reason
  // stay too, whatever the second request is.
  const Case cases[] = {
      {"signal after quit keeps the quit", {1, 0, "A"}, {3, 15, "B"}, 1, 0, "A"},
      {"quit after signal keeps the signal", {3, 2, "A"}, {1, 0, "B"}, 3, 2, "A"},
      {"restart after quit", {1, 0, "A"}, {2, 0, "B"}, 1, 0, "A"},
      {"quit after restart", {2, 0, "A"}, {1, 0, "B"}, 2, 0, "A"},
      {"second signal", {3, 2, "A"}, {3, 15, "B"}, 3, 2, "A"},
      {"second quit", {1, 0, "A"}, {1, 0, "B"}, 1, 0, "A"},
  };
  auto send = [](const Request& r) {
    if (r.kind == 1) GlobalData::quit(r.reason);
    if (r.kind == 2) GlobalData::restart(r.reason);
    if (r.kind == 3) GlobalData::setSignal(r.signal, r.reason);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset, the previous case's first request would win over this case's requests.
    GlobalData::reset();
    send(c.first);
    send(c.second);
    // The static fields are read directly, so the test checks what was stored as well as what
    // mustQuit reports.
    EXPECT_EQ(c.code, GlobalData::SCode);
    EXPECT_EQ(c.signal, GlobalData::Signal);
    EXPECT_EQ(c.reason, GlobalData::SReason);
    std::string reason;
    EXPECT_TRUE(GlobalData::mustQuit(reason));
    EXPECT_EQ(c.reason, reason);
  }
}

TEST_F(GlobalDataTest, ResetAllowsANewRequest) {
  GlobalData::setSignal(2, "interrupted");
  GlobalData::reset();
  std::string reason;
  EXPECT_FALSE(GlobalData::mustQuit(reason));
  EXPECT_EQ(0, GlobalData::Signal);
  EXPECT_EQ("", GlobalData::SReason);

  // After a reset, a new request is accepted, and restart stores kRestart as the code.
  GlobalData::restart("again");
  EXPECT_EQ(GlobalData::kRestart, GlobalData::SCode);
  EXPECT_TRUE(GlobalData::mustQuit(reason));
  EXPECT_EQ("again", reason);
}

}  // namespace
