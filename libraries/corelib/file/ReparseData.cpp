#include "corelib/file/ReparseData.h"

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kNamesSize = 8;
constexpr std::size_t kSymlinkFlagsSize = 4;

std::uint32_t read16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t read32(const unsigned char* p) { return read16(p) | (read16(p + 2) << 16); }

// One name of the path buffer as narrow text; false when it does not lie inside the buffer. An
// odd byte count drops its last byte.
bool nameAt(const unsigned char* buffer, std::size_t bufferSize, std::uint32_t offset,
            std::uint32_t bytes, std::string& name) {
  if (offset > bufferSize || bytes > bufferSize - offset) return false;
  std::wstring units;
  units.reserve(bytes / 2);
  for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
    units += static_cast<wchar_t>(read16(buffer + offset + i));
  }
  name = StringTools::convert(units);
  return true;
}

}  // namespace

std::string ReparseData::decodeTarget(const unsigned char* data, std::size_t length) {
  if (data == nullptr || length < kHeaderSize + kNamesSize) return std::string();
  const std::uint32_t tag = read32(data);
  // The data length counts the bytes after the header; the buffer may hold less than it says.
  std::size_t end = kHeaderSize + read16(data + 4);
  if (end > length) end = length;
  std::size_t bufferStart = kHeaderSize + kNamesSize;
  if (tag == kSymlinkTag) {
    bufferStart += kSymlinkFlagsSize;
  } else if (tag != kMountPointTag) {
    return std::string();
  }
  if (end < bufferStart) return std::string();
  const unsigned char* names = data + kHeaderSize;
  const unsigned char* buffer = data + bufferStart;
  const std::size_t bufferSize = end - bufferStart;

  std::string printName;
  if (!nameAt(buffer, bufferSize, read16(names + 4), read16(names + 6), printName)) {
    return std::string();
  }
  if (tag == kSymlinkTag || !printName.empty()) return printName;

  // A junction made without a print name still names its target in the substitute name, in
  // the system's own form: \??\C:\target.
  std::string substitute;
  if (!nameAt(buffer, bufferSize, read16(names), read16(names + 2), substitute)) {
    return std::string();
  }
  const std::string prefix = "\\??\\";
  if (substitute.compare(0, prefix.size(), prefix) == 0) substitute.erase(0, prefix.size());
  // A volume mounted without a drive letter has no path to go to.
  if (substitute.compare(0, 7, "Volume{") == 0) return std::string();
  return substitute;
}

}  // namespace ZorvatCorelib
