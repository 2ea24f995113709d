// Runs of the built seatrak under zones of its own (ZORVAT_TZ) whose rules put a
// daylight-saving change on a day a fortnight back, or keep daylight-saving time in force,
// whatever the date the test runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/tests/TimeTestSupport.h"
#include "seatrak/tests/ZoneRunEndToEnd.h"

namespace {

using SeatrakTest::ChangeDay;
using SeatrakTest::OpeningTime;

constexpr std::int64_t kHour = 3600;

class RulesZoneEndToEnd : public SeatrakTest::ZoneRunEndToEnd {};

// A checkout's wall-clock start and the offset in force at the instant it names.
struct WallCheckout {
  const char* wall;
  std::int64_t offset;
};

struct CheckoutCase {
  const char* name;
  const char* standard;  // the zone's standard offset
  bool startsThen;       // DST starts on the change day at 02:00, else ends there
  const char* endHour;   // the hour of the end rule
  std::vector<WallCheckout> checkouts;
};

// Checkouts on the day of a change of ZORVAT_TZ, as an RLM report gives their starts (local
// time, no year), land in the data log at the instant that wall time names. The DST test was
// once made at the wall time read as UTC, hours from that instant: Berlin's 01:30 before the
// spring change was logged at 23:30 UTC, New York's 02:00 after the autumn change at 06:00,
// Sydney's 00:30 before its autumn change an hour late; and Sydney's 03:00, once the repeated
// hour was over, still counted as daylight-saving time.
TEST_F(RulesZoneEndToEnd, CheckoutBesideAChangeIsLoggedAtItsInstant) {
  const ChangeDay day = SeatrakTest::changeDayAFortnightBack(std::time(nullptr));
  const CheckoutCase cases[] = {
      {"a spring change east of UTC",
       "+01:00",
       true,
       "3",
       {{"01:30", kHour}, {"02:30", 2 * kHour}, {"03:30", 2 * kHour}}},
      {"an autumn change west of UTC",
       "-05:00",
       false,
       "2",
       {{"01:30", -4 * kHour}, {"02:00", -5 * kHour}, {"04:30", -5 * kHour}}},
      {"an autumn change of the south",
       "+10:00",
       false,
       "3",
       {{"00:30", 11 * kHour},
        {"02:30", 11 * kHour},
        {"03:00", 10 * kHour},
        {"05:00", 10 * kHour}}},
  };
  for (const CheckoutCase& c : cases) {
    const std::string rules = c.startsThen ? day.rule + "2H-" + day.otherRule + c.endHour + "H"
                                           : day.otherRule + "2H-" + day.rule + c.endHour + "H";
    const std::string zone = std::string(c.standard) + " (+01:00 " + rules + ")";
    SCOPED_TRACE(std::string(c.name) + ": " + zone);
    std::vector<std::string> walls;
    for (const WallCheckout& checkout : c.checkouts) walls.push_back(checkout.wall);
    const std::vector<std::string> starts =
        checkoutStarts(day, walls, {"ZORVAT_TZ=" + zone, "TZ=UTC"});
    ASSERT_EQ(walls.size(), starts.size());
    for (std::size_t i = 0; i < walls.size(); ++i) {
      const int hour = std::stoi(walls[i].substr(0, 2));
      const int minute = std::stoi(walls[i].substr(3, 2));
      const std::int64_t instant =
          ZorvatTest::gmt(day.year, day.month, day.day, hour, minute) - c.checkouts[i].offset;
      EXPECT_EQ(std::to_string(instant), starts[i]) << walls[i];
    }
  }
}

// The log file's opening line gave the zone's standard offset (and its rules) behind the local
// time, so that while daylight-saving time was in force the stamp named an instant an hour
// off: Sydney's +10:00 in its summer for +11:00, Lord Howe's +10:30 for +11:00.
TEST_F(RulesZoneEndToEnd, LogOpeningLineGivesTheOffsetInForce) {
  const std::string rules = SeatrakTest::rulesInForceNow(std::time(nullptr));
  const struct {
    std::string zone;
    const char* inForce;
  } cases[] = {
      {"+10:00 (+01:00 " + rules + ")", "+11:00"},
      {"+10:30 (+00:30 " + rules + ")", "+11:00"},
      {"+12:00 (+01:00 " + rules + ")", "+13:00"},
      {"-04:00 (+01:00 " + rules + ")", "-03:00"},
      {"+01:00", "+01:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const OpeningTime opening = openingTimeOfRun({"ZORVAT_TZ=" + c.zone, "TZ=UTC"});
    EXPECT_EQ(c.inForce, opening.offset) << opening.line;
    EXPECT_TRUE(opening.namesTheRun()) << opening.line;
  }
}

}  // namespace
