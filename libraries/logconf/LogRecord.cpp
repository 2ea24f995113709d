/*
 * Converts a LogRecord to and from its record text. toText appends each field followed by the
 * separator. fromText reads the fields back in the same order with takeField and strtoll.
 */
#include "logconf/LogRecord.h"

#include <cstdlib>

namespace Zorvat {

namespace {

constexpr char kTag[] = "Zorvat";
constexpr char kKindMessage[] = "LOG";
constexpr char kKindDebug[] = "DEBUG";

// The field that starts at from, up to the next separator; from moves behind it. A field without a
// separator behind it runs to the end.
std::string takeField(const std::string& rest, std::size_t& from) {
  const std::size_t end = rest.find(LogRecord::kFieldSeparator, from);
  std::string field;
  if (end == std::string::npos) {
    field = rest.substr(from);
    from = rest.size();
  } else {
    field = rest.substr(from, end - from);
    // For example, "a\x1Cb" from 0 gives "a" with from 2. At the end, from equals the size, and
    // later calls give empty fields.
    from = end + 1;
  }
  return field;
}

// An empty or non-numeric field reads as 0, so trailing fields missing from a text become 0.
long long toNumber(const std::string& field) { return std::strtoll(field.c_str(), nullptr, 10); }

}  // namespace

std::string LogRecord::toText() const {
  const bool message = kind == kMessage;
  std::string out;
  // 64 bytes of room for the tag, the kind and the numeric fields.
  out.reserve(64 + text.size());
  auto add = [&out](const std::string& field) {
    out += field;
    out += kFieldSeparator;
  };
  add(kTag);
  add(message ? kKindMessage : kKindDebug);
  add(std::to_string(application));
  add(std::to_string(module));
  add(std::to_string(time.getInternalTime()));
  // One slot carries severity for messages and debugLevel for debug records, and fromText splits
  // it by kind.
  add(std::to_string(message ? severity : debugLevel));
  add(text);
  add(std::to_string(threadId));
  if (message) add(std::to_string(code));
  return out;
}

bool LogRecord::fromText(const std::string& recordText) {
  const std::string& rest = recordText;
  std::size_t from = 0;
  // The tag is checked first, so a foreign text changes no field.
  if (takeField(rest, from) != kTag) return false;
  const std::string kindText = takeField(rest, from);
  if (kindText == kKindDebug) {
    kind = kDebug;
  } else if (kindText == kKindMessage) {
    kind = kMessage;
  } else {
    return false;
  }
  application = static_cast<int>(toNumber(takeField(rest, from)));
  module = static_cast<int>(toNumber(takeField(rest, from)));
  time.setInternalTime(toNumber(takeField(rest, from)));
  const int level = static_cast<int>(toNumber(takeField(rest, from)));
  if (kind == kMessage) {
    severity = level;
  } else {
    debugLevel = level;
  }
  text = takeField(rest, from);
  threadId = toNumber(takeField(rest, from));
  // Debug texts carry no code field, so the fixed debug code is set.
  code = kind == kMessage ? static_cast<int>(toNumber(takeField(rest, from))) : kDebugCode;
  return true;
}

}  // namespace Zorvat
