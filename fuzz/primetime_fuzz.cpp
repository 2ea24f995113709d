// Feeds arbitrary bytes to the prime-time schedule as the content of its file, and asks the
// schedule about moments spread over weekdays, hours, months and years. Every schedule must
// load and answer 0, 1 or 2; asking again, or with every rule read twice, must not change an
// answer, since the last matching rule decides.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "common/DateTime.h"
#include "common/PrimeTime.h"

namespace {

// A Sunday night in 1970, office hours in 2024, a weekday in December 2024, the small hours
// of a leap day, and a Saturday noon in 2099.
constexpr std::int64_t kMoments[] = {86399, 1711962000, 1735045200, 1709171100, 4102398000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ZorvatFuzz::MemoryFile file("primetime");
  const std::string& path = file.write(data, size);
  Zorvat::PrimeTime once;
  Zorvat::PrimeTime twice;
  if (!once.load(path) || !twice.load(path) || !twice.load(path)) std::abort();
  for (const std::int64_t seconds : kMoments) {
    const Zorvat::DateTime moment(seconds);
    const int answer = once.check(moment);
    if (answer < 0 || answer > 2) std::abort();
    if (once.check(moment) != answer || twice.check(moment) != answer) std::abort();
  }
  return 0;
}
