/*
 * Turns the counts read from reports into ints that a record can hold, or throws a
 * SeatrakException with the caller's code. count parses the text by hand and refuses negative or
 * oversized counts. sum checks a 64-bit total, and addLicenses checks the result of
 * Feature::addLicenses.
 */
#include "seatrak/licensetypes/ReportNumbers.h"

#include <climits>
#include <string>

namespace Zorvat::ReportNumbers {

int count(std::string_view text, std::string_view what, SeatrakExceptionCode code) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  long long value = 0;
  bool beyond = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Once past the range the rest of the digits only have to be passed over.
    if (!beyond) value = value * 10 + (text[at] - '0');
    // value never exceeds about ten times INT_MAX, so the long long cannot overflow: "2147483648"
    // sets beyond at its last digit.
    beyond = beyond || value > INT_MAX;
  }
  // "-0" passes as 0, while "-3" throws "is negative".
  if (!beyond && (!negative || value == 0)) return static_cast<int>(value);
  // A report may hold a number of any length: the message shows its start.
  constexpr std::size_t kShown = 40;
  // Only the first 40 bytes of the text appear in the message, with "..." when more follow.
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  const char* problem = negative ? "is negative" : "is beyond 2147483647";
  throw SeatrakException(code, std::string(what) + " \"" + shown + "\" " + problem, __FILE__,
                         __LINE__);
}

int sum(std::int64_t total, std::string_view what, SeatrakExceptionCode code) {
  // 2147483647 still fits; 2147483648 throws.
  if (total <= INT_MAX) return static_cast<int>(total);
  throw SeatrakException(
      code, std::string(what) + " add up to " + std::to_string(total) + ", beyond 2147483647",
      __FILE__, __LINE__);
}

void addLicenses(Feature& feature, int more, std::string_view what, SeatrakExceptionCode code) {
  const int before = feature.getLicenses();
  // before is read ahead of the call, so the message shows the count the feature had before the
  // addition was tried.
  if (feature.addLicenses(more)) return;
  throw SeatrakException(
      code,
      std::string(what) + " of " + feature.getName() + ": " + std::to_string(before) + " and " +
          std::to_string(more) + " add up to " +
          std::to_string(static_cast<std::int64_t>(before) + more) + ", beyond 2147483647",
      __FILE__, __LINE__);
}

}  // namespace Zorvat::ReportNumbers
