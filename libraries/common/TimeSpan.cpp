/*
 * Implements TimeSpan's arithmetic, its split into parts and its duration text. Sums, differences
 * and products of counts go through unsigned 64-bit helpers so that they wrap, while real-number
 * results go through fromReal, which clamps. The part constructors sum in 32 bits without checks;
 * set checks each range and sums in 64 bits. Text is read by partBefore, which finds a letter and
 * walks back over its digits with getFirstNum; toTimeSpan clamps those parts to int, and
 * exactSeconds sums them unclamped.
 */
#include "common/TimeSpan.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/Exception.h"

namespace Zorvat {

namespace {

constexpr int64_t kDay = 86400;

// Unchecked 64-bit arithmetic that wraps instead of overflowing.
int64_t wrapAdd(int64_t a, int64_t b) {
  // The unsigned sum is defined modulo 2^64, so INT64_MAX plus 1 comes back as INT64_MIN.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// The 32-bit sum of the four parts, wrapping like the 32-bit arithmetic it stands for.
int32_t partsSum32(int days, int hours, int minutes, int seconds) {
  // Unsigned factors wrap instead of overflowing: 24856 days gives 2147558400, which reads back as
  // -2147408896.
  const uint32_t sum = static_cast<uint32_t>(days) * 86400u + static_cast<uint32_t>(hours) * 3600u +
                       static_cast<uint32_t>(minutes) * 60u + static_cast<uint32_t>(seconds);
  return static_cast<int32_t>(sum);
}

// A real number of seconds truncated toward 0 and held within the 64-bit range; NaN gives 0.
TimeSpan fromReal(double seconds) {
  if (std::isnan(seconds)) return TimeSpan();
  // This constant rounds to 2^63 as a double, so the test catches every value too large to
  // convert, which a plain cast could not.
  if (seconds >= 9223372036854775807.0) return TimeSpan(static_cast<int64_t>(INT64_MAX));
  if (seconds <= -9223372036854775808.0) return TimeSpan(static_cast<int64_t>(INT64_MIN));
  return TimeSpan(static_cast<int64_t>(seconds));
}

int clampToInt(int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// A part read beyond this is far outside any range a caller can ask for, and four such parts,
// each times its unit, still sum within 64 bits.
constexpr int64_t kPartCeiling = int64_t{1} << 40;

// The digits directly before the first occurrence of letter, up to kPartCeiling: 0 when the
// letter is missing or no digit stands before it.
int64_t partBefore(const std::string& text, char letter) {
  const std::size_t at = text.find(letter);
  if (at == std::string::npos) return 0;
  int64_t value = 0;
  for (std::size_t i = TimeSpan::getFirstNum(text, at); i < at; ++i) {
    // The cap keeps value * 10 within 64 bits; for "P12H", 'H' at index 3, the digits "12" give
    // 12.
    value = std::min(kPartCeiling, value * 10 + (text[i] - '0'));
  }
  return value;
}

}  // namespace

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds) {
  // The 32-bit sum is widened afterwards, so a span built this way stays within the int32 range.
  internalTime_ = partsSum32(days, hours, minutes, seconds);
}

TimeSpan::TimeSpan(const SpanT& parts) {
  const int64_t sum = partsSum32(parts.days, parts.hours, parts.minutes, parts.seconds);
  // The sum is widened before the negation, so a sum of INT32_MIN negates to 2147483648 and does
  // not overflow.
  internalTime_ = parts.negative ? -sum : sum;
}

TimeSpan::TimeSpan(int64_t seconds) { internalTime_ = seconds; }

TimeSpan::~TimeSpan() = default;

TimeSpan& TimeSpan::set(int days, int hours, int minutes, int seconds) {
  // 24855 days is 2147472000 seconds, the most whole days within the int32 range; 24856 would
  // exceed it.
  if (days < -24855 || days > 24855) throw TimeException(TM_DAYS, "", __FILE__, __LINE__);
  if (hours < 0 || hours > 23) throw TimeException(TM_HOURS, "", __FILE__, __LINE__);
  if (minutes < 0 || minutes > 59) throw TimeException(TM_MINUTES, "", __FILE__, __LINE__);
  if (seconds < 0 || seconds > 59) throw TimeException(TM_SECONDS, "", __FILE__, __LINE__);
  // Every term is widened to 64 bits; days -1 and hours 2 give -86400 + 7200 = -79200.
  internalTime_ = int64_t{days} * kDay + int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds;
  return *this;
}

TimeSpan& TimeSpan::operator+=(const TimeSpan& other) {
  internalTime_ = wrapAdd(internalTime_, other.internalTime_);
  return *this;
}

TimeSpan& TimeSpan::operator-=(const TimeSpan& other) {
  internalTime_ = wrapSub(internalTime_, other.internalTime_);
  return *this;
}

SpanT TimeSpan::getTime() const {
  SpanT parts;
  parts.negative = internalTime_ < 0;
  // The magnitude as unsigned, so that the most negative span has one too.
  const uint64_t magnitude = parts.negative ? 0 - static_cast<uint64_t>(internalTime_)
                                            : static_cast<uint64_t>(internalTime_);
  const uint64_t days = magnitude / kDay;
  // Days above INT_MAX are capped, while hours, minutes and seconds still come from the full
  // magnitude; 90061 seconds splits into 1 day, 1 hour, 1 minute, 1 second.
  parts.days = days > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(days);
  parts.hours = static_cast<int>((magnitude / 3600) % 24);
  parts.minutes = static_cast<int>((magnitude / 60) % 60);
  parts.seconds = static_cast<int>(magnitude % 60);
  return parts;
}

// Division truncates toward zero, so -90000 seconds gives -1 day.
int TimeSpan::getDays() const { return clampToInt(internalTime_ / kDay); }

// Hours exceed int for spans beyond about 7.7e12 seconds, hence the clamp; getMinutes returns
// int64 and needs none.
int TimeSpan::getHours() const { return clampToInt(internalTime_ / 3600); }

int64_t TimeSpan::getMinutes() const { return internalTime_ / 60; }

std::size_t TimeSpan::getFirstNum(const std::string& text, std::size_t position) {
  // A position past the end is pulled back so that text[first - 1] stays within the text.
  if (position > text.size()) position = text.size();
  std::size_t first = position;
  while (first > 0 && text[first - 1] >= '0' && text[first - 1] <= '9') --first;
  return first;
}

SpanT TimeSpan::toTimeSpan(const std::string& text) {
  SpanT parts;
  if (text.empty()) return parts;
  // Empty text has already returned zero parts, so only non-empty text can throw here.
  if (text[0] != 'P') {
    throw TimeException(TM_INPUT, "Expected 'P' in beginning of time span.", __FILE__, __LINE__);
  }
  // Only the byte right after 'P' marks the sign; "PT-1H" reads as a positive hour.
  parts.negative = text.size() > 1 && text[1] == '-';
  // Each letter takes the digits directly before its first occurrence, wherever it stands.
  parts.days = clampToInt(partBefore(text, 'D'));
  parts.hours = clampToInt(partBefore(text, 'H'));
  parts.minutes = clampToInt(partBefore(text, 'M'));
  parts.seconds = clampToInt(partBefore(text, 'S'));
  return parts;
}

bool TimeSpan::isStrictText(const std::string& text) {
  if (text.empty() || text[0] != 'P') return false;
  std::size_t i = 1;
  if (i < text.size() && text[i] == '-') ++i;
  bool timeMark = false;
  std::string lettersSeen;
  while (i < text.size()) {
    // A second 'T' is refused, and a 'T' without digits after it fails the digit test below, so
    // "PT" is refused.
    if (text[i] == 'T') {
      if (timeMark) return false;
      timeMark = true;
      ++i;
    }
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // Digits must be present and followed by a byte: "PD" has no digits, "P5" runs out before a
    // letter.
    if (i == digits || i == text.size()) return false;
    const char letter = text[i];
    if (std::string("DHMS").find(letter) == std::string::npos) return false;
    if (lettersSeen.find(letter) != std::string::npos) return false;
    lettersSeen += letter;
    ++i;
  }
  // "P" and "P-" hold no parts and are refused.
  return !lettersSeen.empty();
}

std::string TimeSpan::toString(const SpanT& parts) {
  std::string text = "P";
  if (parts.negative) text += '-';
  // Parts of 0 or below are left out, so a zero span gives "P", and 90061 seconds gives
  // "P1D1H1M1S".
  if (parts.days > 0) text += std::to_string(parts.days) + 'D';
  if (parts.hours > 0) text += std::to_string(parts.hours) + 'H';
  if (parts.minutes > 0) text += std::to_string(parts.minutes) + 'M';
  if (parts.seconds > 0) text += std::to_string(parts.seconds) + 'S';
  return text;
}

std::string TimeSpan::toString() const { return toString(getTime()); }

int64_t TimeSpan::exactSeconds(const std::string& text) {
  // toTimeSpan supplies the 'P' check with its exception, and the sign.
  const SpanT parts = toTimeSpan(text);
  // Read again without the clamp to int of toTimeSpan's fields, which would make
  // "P2147483648S" the largest span that fits.
  const int64_t sum = partBefore(text, 'D') * kDay + partBefore(text, 'H') * 3600 +
                      partBefore(text, 'M') * 60 + partBefore(text, 'S');
  // Each part is at most 2^40, so the sum stays far below INT64_MAX and its negation cannot
  // overflow; "P24856D" gives 2147558400, above kLargestSeconds.
  return parts.negative ? -sum : sum;
}

TimeSpan operator+(const TimeSpan& a, const TimeSpan& b) {
  return TimeSpan(wrapAdd(a.getSeconds(), b.getSeconds()));
}
TimeSpan operator+(const TimeSpan& a, int64_t seconds) {
  return TimeSpan(wrapAdd(a.getSeconds(), seconds));
}
TimeSpan operator+(int64_t seconds, const TimeSpan& b) {
  return TimeSpan(wrapAdd(seconds, b.getSeconds()));
}
TimeSpan operator-(const TimeSpan& a, const TimeSpan& b) {
  return TimeSpan(wrapSub(a.getSeconds(), b.getSeconds()));
}
TimeSpan operator-(const TimeSpan& a, int64_t seconds) {
  return TimeSpan(wrapSub(a.getSeconds(), seconds));
}
TimeSpan operator-(int64_t seconds, const TimeSpan& b) {
  return TimeSpan(wrapSub(seconds, b.getSeconds()));
}
TimeSpan operator*(const TimeSpan& a, const TimeSpan& b) {
  return TimeSpan(wrapMul(a.getSeconds(), b.getSeconds()));
}
TimeSpan operator*(const TimeSpan& a, double factor) {
  // The seconds become a double, so counts beyond 2^53 lose precision before the product.
  return fromReal(static_cast<double>(a.getSeconds()) * factor);
}
TimeSpan operator*(double factor, const TimeSpan& a) { return a * factor; }

TimeSpan operator/(const TimeSpan& a, const TimeSpan& b) {
  if (b.getSeconds() == 0) return TimeSpan();
  // INT64_MIN / -1 has no int64 result, so it is pinned to INT64_MAX, one below the true quotient.
  if (a.getSeconds() == INT64_MIN && b.getSeconds() == -1) return TimeSpan(int64_t{INT64_MAX});
  return TimeSpan(a.getSeconds() / b.getSeconds());
}
TimeSpan operator/(const TimeSpan& a, double divisor) {
  // A NaN divisor passes this test; the quotient is then NaN, which fromReal turns into zero.
  if (divisor == 0.0) return TimeSpan();
  return fromReal(static_cast<double>(a.getSeconds()) / divisor);
}
TimeSpan operator/(double number, const TimeSpan& b) {
  if (b.getSeconds() == 0) return TimeSpan();
  // For 10.0 over a 4-second span the quotient 2.5 truncates to 2 seconds.
  return fromReal(number / static_cast<double>(b.getSeconds()));
}

}  // namespace Zorvat
