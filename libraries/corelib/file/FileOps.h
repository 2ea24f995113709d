#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ZorvatCorelib {

// Byte-level stdio helpers of the file library: streams opened in untranslated byte mode with
// close-on-exec set; single bytes, UTF-16LE characters (one 16-bit unit, low byte first, no
// surrogate handling) and runs of them read and written one byte at a time.
//
// While IgnoreCR is set (it is at process start), every reading operation drops the byte 0x0D
// (readFWC the unit 0x000D). Tools that need raw bytes save it, clear it and put it back; it
// is process-wide and unguarded, so the helpers are meant for one thread at a time.
// Operations on a null stream give false (or null); none of them throws.
class FileOps {
 public:
  FileOps() = delete;

  static bool IgnoreCR;

  // Modes "rb", "wb", "ab"; null for an empty path or a failed open. Close-on-exec is set on
  // the descriptor; when that fails a line goes to standard error and the stream is returned.
  static FILE* openFIn(const std::string& path);
  static FILE* openFIn(const std::wstring& path);
  static FILE* openFOut(const std::string& path);
  static FILE* openFOut(const std::wstring& path);
  static FILE* openFAppend(const std::string& path);
  static FILE* openFAppend(const std::wstring& path);
  // "w+b" when truncate, else "a+b" when append, else "r+b".
  static FILE* openFIO(const std::string& path, bool truncate, bool append);
  static FILE* openFIO(const std::wstring& path, bool truncate, bool append);
  // Sets close-on-exec on the stream's descriptor (Windows: its handle is not inherited).
  static void markHandle(FILE* stream);
  // Whether the stream was opened with write access (write-only or update), respectively with
  // read access: the reading and writing steps reposition such a stream between directions,
  // as stdio requires.
  static bool isOpenForWriting(FILE* stream);
  static bool isOpenForReading(FILE* stream);
  static int closeF(FILE* stream);

  // False at end of file, on an error or for a null stream.
  static bool readFC(FILE* stream, char& byte);
  static bool readFWC(FILE* stream, wchar_t& character);
  // Clears out, then reads up to count bytes (characters); dropped carriage returns do not
  // count. True for count 0, else when something was read.
  static bool readFStr(FILE* stream, std::string& out, std::uint32_t count);
  static bool readFWStr(FILE* stream, std::wstring& out, std::uint32_t count);
  // Clears out, then reads up to the delimiter, which is consumed and not stored. True when
  // the delimiter was met, else when out is not empty.
  static bool readFUntil(FILE* stream, std::string& out, char delimiter);
  static bool readFWUntil(FILE* stream, std::wstring& out, wchar_t delimiter);

  // True on success; the runs stop at the first failure and are true when empty.
  static bool writeFC(FILE* stream, char byte);
  static bool writeFWC(FILE* stream, wchar_t character);
  static bool writeFStr(FILE* stream, const std::string& bytes);
  static bool writeFWStr(FILE* stream, const std::wstring& text);

  // The 16-bit value whose bytes in memory are the character's low byte, then its high byte.
  static std::uint16_t toUTF16LE(wchar_t character);
  // The character of a unit read from memory, low byte first.
  static wchar_t fromUTF16LE(std::uint16_t unit);
};

}  // namespace ZorvatCorelib
