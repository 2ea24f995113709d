/*
 * Implements the FileOps stdio helpers on two private steps. Every reading operation goes through
 * readByte, which drops carriage returns while IgnoreCR is set, and every writing one goes through
 * writeByte; both reposition streams between directions. The wide readers and writers build and
 * split 16-bit units byte by byte, low byte first, so they never depend on the host's byte order;
 * only toUTF16LE and fromUTF16LE ask for it.
 */
#include "corelib/file/FileOps.h"

#include "corelib/base/StringTools.h"
#include "corelib/system/SystemTools.h"

namespace ZorvatCorelib {

bool FileOps::IgnoreCR = true;

namespace {

// Asked once per direction, the first time a unit is converted.
bool littleEndianForWriting() {
  static const bool little = SystemTools::isLittleEndian();
  return little;
}

bool littleEndianForReading() {
  static const bool little = SystemTools::isLittleEndian();
  return little;
}

std::uint16_t swapBytes(std::uint16_t value) {
  // 0x1234 becomes 0x3412.
  return static_cast<std::uint16_t>((value << 8) | (value >> 8));
}

// The next byte, or EOF at the end of the file or on an error. A stream that may have been
// written is repositioned first, which stdio requires between writing and reading. Drops
// carriage returns while IgnoreCR is set.
int readByte(FILE* stream) {
  for (;;) {
    // A stream already at end of file or in error is not read again.
    if (std::feof(stream) || std::ferror(stream)) return EOF;
    if (FileOps::isOpenForWriting(stream)) std::fseek(stream, 0, SEEK_CUR);
    const int c = std::fgetc(stream);
    if (c == EOF) return EOF;
    if (FileOps::IgnoreCR && c == 0x0D) continue;
    return c;
  }
}

// A stream open for reading and writing is repositioned first, as stdio requires between
// reading and writing.
bool writeByte(FILE* stream, unsigned char byte) {
  // A write-only stream is not repositioned; only update streams can switch direction.
  if (FileOps::isOpenForReading(stream) && FileOps::isOpenForWriting(stream)) {
    std::fseek(stream, 0, SEEK_CUR);
  }
  return std::fputc(byte, stream) != EOF;
}

FILE* openWithMode(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  FILE* stream = std::fopen(path.c_str(), mode);
  if (stream != nullptr) FileOps::markHandle(stream);
  return stream;
}

}  // namespace

FILE* FileOps::openFIn(const std::string& path) { return openWithMode(path, "rb"); }

FILE* FileOps::openFIn(const std::wstring& path) { return openFIn(StringTools::convert(path)); }

FILE* FileOps::openFOut(const std::string& path) { return openWithMode(path, "wb"); }

FILE* FileOps::openFOut(const std::wstring& path) { return openFOut(StringTools::convert(path)); }

FILE* FileOps::openFAppend(const std::string& path) { return openWithMode(path, "ab"); }

FILE* FileOps::openFAppend(const std::wstring& path) {
  return openFAppend(StringTools::convert(path));
}

FILE* FileOps::openFIO(const std::string& path, bool truncate, bool append) {
  // truncate wins over append: with both set the mode is "w+b".
  return openWithMode(path, truncate ? "w+b" : (append ? "a+b" : "r+b"));
}

FILE* FileOps::openFIO(const std::wstring& path, bool truncate, bool append) {
  return openFIO(StringTools::convert(path), truncate, append);
}

int FileOps::closeF(FILE* stream) {
  // A null stream gives EOF without calling fclose.
  if (stream == nullptr) return EOF;
  return std::fclose(stream);
}

bool FileOps::readFC(FILE* stream, char& byte) {
  if (stream == nullptr) return false;
  const int c = readByte(stream);
  // On failure the caller's byte keeps its old value.
  if (c == EOF) return false;
  byte = static_cast<char>(c);
  return true;
}

bool FileOps::readFWC(FILE* stream, wchar_t& character) {
  if (stream == nullptr) return false;
  // IgnoreCR is cleared around the two byte reads and put back before any return, so callers see
  // it unchanged.
  const bool ignoreCR = IgnoreCR;
  for (;;) {
    // The two bytes of a unit are read raw; only whole carriage-return units are dropped.
    IgnoreCR = false;
    const int low = readByte(stream);
    // A file ending in an odd byte loses that byte: the low byte is read, the high one hits EOF,
    // and false is returned.
    const int high = low == EOF ? EOF : readByte(stream);
    IgnoreCR = ignoreCR;
    if (high == EOF) return false;
    const auto unit = static_cast<std::uint16_t>(low | (high << 8));
    // Example: bytes 0D 00 make unit 0x000D, which is dropped; bytes 0D 0A make 0x0A0D, which is
    // kept, since only the whole unit is tested.
    if (ignoreCR && unit == 0x000D) continue;
    character = static_cast<wchar_t>(unit);
    return true;
  }
}

bool FileOps::readFStr(FILE* stream, std::string& out, std::uint32_t count) {
  out.clear();
  if (stream == nullptr) return false;
  // out is already cleared, so count 0 answers true with empty text, even at end of file.
  if (count == 0) return true;
  while (out.size() < count) {
    const int c = readByte(stream);
    if (c == EOF) break;
    out += static_cast<char>(c);
  }
  // A short read still answers true when any byte arrived.
  return !out.empty();
}

bool FileOps::readFWStr(FILE* stream, std::wstring& out, std::uint32_t count) {
  out.clear();
  if (stream == nullptr) return false;
  if (count == 0) return true;
  wchar_t character;
  while (out.size() < count && readFWC(stream, character)) out += character;
  return !out.empty();
}

bool FileOps::readFUntil(FILE* stream, std::string& out, char delimiter) {
  out.clear();
  if (stream == nullptr) return false;
  for (;;) {
    const int c = readByte(stream);
    if (c == EOF) return !out.empty();
    // Example: "a,,b" with ',' gives "a" and true, "" and true, "b" and true, then false.
    if (static_cast<char>(c) == delimiter) return true;
    out += static_cast<char>(c);
  }
}

bool FileOps::readFWUntil(FILE* stream, std::wstring& out, wchar_t delimiter) {
  out.clear();
  if (stream == nullptr) return false;
  wchar_t character;
  while (readFWC(stream, character)) {
    if (character == delimiter) return true;
    out += character;
  }
  return !out.empty();
}

bool FileOps::writeFC(FILE* stream, char byte) {
  if (stream == nullptr) return false;
  return writeByte(stream, static_cast<unsigned char>(byte));
}

bool FileOps::writeFWC(FILE* stream, wchar_t character) {
  if (stream == nullptr) return false;
  // Only the low 16 bits survive: U+1F600 is written as 0xF600, bytes 00 then F6.
  const auto unit = static_cast<std::uint16_t>(static_cast<std::uint32_t>(character) & 0xFFFF);
  // The high byte is not attempted when writing the low one fails.
  return writeByte(stream, static_cast<unsigned char>(unit & 0xFF)) &&
         writeByte(stream, static_cast<unsigned char>(unit >> 8));
}

bool FileOps::writeFStr(FILE* stream, const std::string& bytes) {
  if (stream == nullptr) return false;
  for (char byte : bytes) {
    if (!writeByte(stream, static_cast<unsigned char>(byte))) return false;
  }
  return true;
}

bool FileOps::writeFWStr(FILE* stream, const std::wstring& text) {
  if (stream == nullptr) return false;
  for (wchar_t character : text) {
    if (!writeFWC(stream, character)) return false;
  }
  return true;
}

std::uint16_t FileOps::toUTF16LE(wchar_t character) {
  const auto unit = static_cast<std::uint16_t>(static_cast<std::uint32_t>(character) & 0xFFFF);
  // Example: 'A' is 0x0041, kept on a little-endian host; a big-endian host gets 0x4100, which it
  // stores as bytes 41 00.
  return littleEndianForWriting() ? unit : swapBytes(unit);
}

wchar_t FileOps::fromUTF16LE(std::uint16_t unit) {
  // Swapping is its own inverse, so this undoes toUTF16LE on either host.
  return static_cast<wchar_t>(littleEndianForReading() ? unit : swapBytes(unit));
}

}  // namespace ZorvatCorelib
