#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZorvatCorelib {

// Reads the data of a Windows reparse point as the file system hands it out (the answer to
// FSCTL_GET_REPARSE_POINT), so that a symbolic link or a junction can be followed to the place
// it names. Pure bytes to text: it is built and tested on every platform.
//
// Layout, little-endian: tag (4 bytes), data length (2), reserved (2), then the tag's own
// data. A symbolic link and a mount point (junction) both give substitute name offset (2),
// substitute name length (2), print name offset (2), print name length (2); a symbolic link
// then has flags (4). The path buffer of UTF-16 text follows; offsets and lengths are in bytes
// from its start. Example of a link to ..\target: tag 0xA000000C, print name "..\target".
class ReparseData {
 public:
  ReparseData() = delete;

  static constexpr std::uint32_t kSymlinkTag = 0xA000000C;
  static constexpr std::uint32_t kMountPointTag = 0xA0000003;

  // The place the reparse point names, narrow text with the link's own separators; "" for any
  // other tag, for data that is cut short or whose names lie outside it, and for a mount point
  // of a volume with no path. A symbolic link gives its print name; a mount point its print
  // name, or when that is empty its substitute name without the "\??\" prefix. Nothing outside
  // data[0 .. length) is read, however the lengths inside are set.
  static std::string decodeTarget(const unsigned char* data, std::size_t length);
};

}  // namespace ZorvatCorelib
