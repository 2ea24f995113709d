#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The floor that every parser figure of bench/ is read against: one walk over the bytes, one
// byte at a time, finding each line's end and keeping its length, as the outer loop of the
// simplest line parser would before it looks at a single field. It is deliberately not
// memchr: a vectorised search runs at memory speed and says nothing about what any parser
// that reads its lines can reach. A parse "within 5x of the scan" spends at most four more
// such walks on each byte.
namespace ZorvatBench {

struct LineScan {
  std::int64_t lines = 0;
  std::size_t longestLine = 0;
};

// Counts the line feeds of bytes and the length of the longest line (line feed excluded); a
// last line without a line feed is not counted.
inline LineScan scanLines(std::string_view bytes) {
  LineScan scan;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const char* lineStart = at;
  for (; at != end; ++at) {
    if (*at == '\n') {
      ++scan.lines;
      const auto length = static_cast<std::size_t>(at - lineStart);
      if (length > scan.longestLine) scan.longestLine = length;
      lineStart = at + 1;
    }
  }
  return scan;
}

}  // namespace ZorvatBench
