#pragma once

#include <cstdint>
#include <string>

#include "common/DateTime.h"

namespace Zorvat {

// One log event on its way from a logger unit to the messenger: a numbered catalogue message
// (kind kMessage) or a finished debug text (kind kDebug). Built on the stack for each event.
//
// Record text, each field followed by the byte 0x1C:
//   Zorvat | LOG or DEBUG | application | module | seconds since 1970 | severity or debug
//   level | text | thread id | code (LOG only)
// e.g. "Zorvat\x1CLOG\x1C10\x1C12\x1C1700000000\x1C2\x1Csabc\x1A\x1C4711\x1C7\x1C".
// The text is not escaped: a text holding 0x1C does not read back.
struct LogRecord {
  static constexpr std::uint8_t kDebug = 0;
  static constexpr std::uint8_t kMessage = 1;
  static constexpr int kDebugCode = 99999;
  static constexpr char kFieldSeparator = '\x1C';

  std::uint8_t kind = kDebug;
  int application = 0;
  int module = 0;
  DateTime time{std::int64_t{0}};
  // 1 local, 2 zulu, 0 other. Travels neither in the text nor into the rendered line.
  int timeMode = 1;
  int severity = 0;
  int debugLevel = 0;
  int code = kDebugCode;
  // Catalogue message: the encoded parameters (ParamStream). Debug: the finished text.
  std::string text;
  std::int64_t threadId = 0;

  std::string toText() const;
  // False on a wrong tag or kind; the fields read until then stay set. The time mode is
  // never touched.
  bool fromText(const std::string& recordText);
};

}  // namespace Zorvat
