#pragma once

#include <string>

namespace ZorvatCorelib {

// Windows only: the reparse points of the file system (symbolic links, junctions and the
// rest), seen without following them. Static operations; nothing is kept between calls.
class ReparsePoint {
 public:
  ReparsePoint() = delete;

  // Whether the entry itself carries the reparse-point attribute.
  static bool is(const std::string& path);
  // Opens the entry itself and decodes its reparse data (ReparseData::decodeTarget): false
  // when it cannot be opened; true with an empty target when it is no symbolic link or junction
  // or its data cannot be read.
  static bool readTarget(const std::string& path, std::string& target);
};

}  // namespace ZorvatCorelib
