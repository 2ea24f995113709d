// Code points read and written in the file's encoding.

#include <bit>
#include <cstring>

#include "corelib/base/StringTools.h"
#include "filelib/FileBase.h"

namespace ZorvatFilelib {

using ZorvatCorelib::Unicode;

namespace {

// Units are formed from the bytes as they lie in memory, which is what the core's UTF-16
// measures expect on any host.
std::uint16_t unitInMemoryOrder(const std::string& twoBytes) {
  // Copies the first two bytes as they lie, so at least two must be there: bytes 0x41 0x00 give
  // 0x0041 on a little-endian host and 0x4100 on a big-endian one.
  std::uint16_t unit = 0;
  std::memcpy(&unit, twoBytes.data(), sizeof unit);
  return unit;
}

}  // namespace

// Each Unicode form has its own reader below; any other encoding reads a single byte and returns
// what StringTools::convert makes of it.
unsigned int FileBase::readUnicode() {
  switch (getEncoding()) {
    case Unicode::UTF16LE:
      return readUTF16LE();
    case Unicode::UTF16BE:
      return readUTF16BE();
    case Unicode::UTF8:
      return readUTF8();
    default:
      return static_cast<unsigned int>(ZorvatCorelib::StringTools::convert(read()));
  }
}

unsigned int FileBase::readUTF8() {
  std::string bytes(1, read());
  // The lead byte alone fixes the sequence length, and the loop reads until the string holds that
  // many bytes, so a length of 0 or 1 reads nothing more.
  const std::uint32_t length = Unicode::getNumUTF8Bytes(static_cast<unsigned char>(bytes[0]));
  while (bytes.size() < length) bytes += read();
  return Unicode::fromUTF8(bytes);
}

unsigned int FileBase::readUTF16LE() {
  std::string bytes;
  bytes += read();
  bytes += read();
  // Only the first unit is measured: when it says four bytes (a surrogate pair) the second unit is
  // read as well, else the two bytes are the whole code point.
  if (Unicode::getNumUTF16LEBytes(unitInMemoryOrder(bytes)) == 4) {
    bytes += read();
    bytes += read();
  }
  return Unicode::fromUTF16LE(bytes);
}

unsigned int FileBase::readUTF16BE() {
  std::string bytes;
  bytes += read();
  bytes += read();
  if (Unicode::getNumUTF16BEBytes(unitInMemoryOrder(bytes)) == 4) {
    bytes += read();
    bytes += read();
  }
  return Unicode::fromUTF16BE(bytes);
}

// Throws only when nothing is left at the start; afterwards end of file ends the text quietly. The
// stop code point is consumed but never appended, and requireReadable runs after every read.
Unicode FileBase::readUnicodeUntil(unsigned int stop) {
  if (atEnd()) {
    throw Read_EndOfFile("@file.read.end-of-file{Trying to read past end of file};",
                         here(__FILE__, __LINE__));
  }
  Unicode text;
  unsigned int codePoint = readUnicode();
  for (;;) {
    requireReadable();
    if (codePoint == stop) break;
    text.push_back(codePoint);
    // Tested after the append so the last code point before the end is kept.
    if (_atEnd()) break;
    codePoint = readUnicode();
  }
  return text;
}

std::uint16_t FileBase::read2Bytes(bool flag) {
  std::string bytes;
  bytes += read();
  bytes += read();
  std::uint16_t value = unitInMemoryOrder(bytes);
  // With the flag the bytes count as little-endian on any host; without it the unit stays in
  // memory order.
  if (flag && std::endian::native != std::endian::little) value = Unicode::swapBytes(value);
  return value;
}

std::uint32_t FileBase::read4bytes(bool flag) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += read();
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  // Bytes are swapped inside each 16-bit half while the halves keep their places.
  if (flag && std::endian::native != std::endian::little) {
    const auto low = static_cast<std::uint16_t>(value & 0xFFFFU);
    const auto high = static_cast<std::uint16_t>(value >> 16);
    value = (static_cast<std::uint32_t>(Unicode::swapBytes(high)) << 16) | Unicode::swapBytes(low);
  }
  return value;
}

void FileBase::writeUnicode(unsigned int codePoint) {
  switch (getEncoding()) {
    case Unicode::UTF16LE:
      write(Unicode::toUTF16LE(codePoint));
      break;
    case Unicode::UTF16BE:
      write(Unicode::toUTF16BE(codePoint));
      break;
    case Unicode::UTF8:
      write(Unicode::toUTF8(codePoint));
      break;
    default:
      // Encodings without a Unicode form get '#' and the StringTools text of the code point
      // instead of encoded bytes.
      write("#" + ZorvatCorelib::StringTools::toString(codePoint));
      break;
  }
}

void FileBase::write(const Unicode& text) {
  // The text's own encoders give the same bytes as writeUnicode of each code point, in one
  // write.
  switch (getEncoding()) {
    case Unicode::UTF16LE:
      write(text.getUTF16LE());
      return;
    case Unicode::UTF16BE:
      write(text.getUTF16BE());
      return;
    case Unicode::UTF8:
      write(text.getUTF8());
      return;
    default:
      break;
  }
  std::string out;
  try {
    // The text tells its length only by refusing an index past its end.
    for (std::uint64_t i = 0;; ++i) {
      // The '#' goes in before at() is asked, so the throw past the end leaves one '#' too many
      // for pop_back: two code points give "#<a>#<b>#" and then "#<a>#<b>".
      out += '#';
      out += ZorvatCorelib::StringTools::toString(static_cast<unsigned int>(text.at(i)));
    }
  } catch (const Unicode::IndexOutOfBounds&) {
    out.pop_back();
  }
  write(out);
}

void FileBase::write(const Unicode& text, unsigned int codePoint) {
  write(text);
  writeUnicode(codePoint);
}

// Code point 10 is the line feed, encoded like the text, so it takes two bytes in UTF-16.
void FileBase::writeLine(const Unicode& text) { write(text, 10); }

}  // namespace ZorvatFilelib
