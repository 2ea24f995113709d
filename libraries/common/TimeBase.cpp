/*
 * Holds TimeBase's out-of-line virtual destructor and its digit test, which checks one byte for a
 * position of 0 or more and the whole text otherwise.
 */
#include "common/TimeBase.h"

namespace Zorvat {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

TimeBase::~TimeBase() = default;

bool TimeBase::isNum(const std::string& text, int position) {
  if (position >= 0) {
    const auto index = static_cast<std::size_t>(position);
    return index < text.size() && isDigit(text[index]);
  }
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

}  // namespace Zorvat
