#pragma once

// Helpers shared by the source files of FileTools; not part of the library's interface.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corelib/base/StringTools.h"
#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"

namespace ZorvatCorelib::FileToolsDetail {

// Bytes moved per read or write by the stream helpers below.
inline constexpr std::size_t kChunkSize = 65536;

// Core time values (milliseconds since 1899-12-31 GMT) and Unix seconds.
inline constexpr unsigned long long kUnixEpochMs = 2209075200000ULL;

template <class S>
constexpr typename S::value_type sep() {
  return static_cast<typename S::value_type>(FileTools::DirSep);
}

// ASCII text in the string type S, byte by byte.
template <class S>
S widen(const std::string& ascii) {
  return S(ascii.begin(), ascii.end());
}

inline std::string narrow(const std::wstring& path) { return StringTools::convert(path); }

// The path as the system takes it: narrow text.
inline const std::string& sys(const std::string& path) { return path; }
inline std::string sys(const std::wstring& path) { return narrow(path); }

// A name of the system's narrow text in the string type S; a byte of 0x80 or more cannot be
// made wide and throws the conversion's std::exception.
template <class S>
S fromSys(const std::string& text) {
  if constexpr (sizeof(typename S::value_type) == 1) {
    return text;
  } else {
    return StringTools::convert(text);
  }
}

template <class S>
using ProgressOf = std::conditional_t<sizeof(typename S::value_type) == 1,
                                      FileTools::ProgressFunction, FileTools::ProgressFunctionW>;

// parent + DirSep + name, without doubling the separator of the root or of a parent that
// already ends with one.
template <class S>
S joinPath(const S& parent, const S& name) {
  if (!parent.empty() && parent.back() == sep<S>()) return parent + name;
  return parent + sep<S>() + name;
}

// Sets FileOps::IgnoreCR for its lifetime and puts the previous value back.
class IgnoreCRScope {
 public:
  explicit IgnoreCRScope(bool value) : saved_(FileOps::IgnoreCR) { FileOps::IgnoreCR = value; }
  ~IgnoreCRScope() { FileOps::IgnoreCR = saved_; }
  IgnoreCRScope(const IgnoreCRScope&) = delete;
  IgnoreCRScope& operator=(const IgnoreCRScope&) = delete;

 private:
  bool saved_;
};

// A stdio stream closed when the holder goes. close() reports whether the final flush worked.
class Stream {
 public:
  explicit Stream(FILE* stream = nullptr) : stream_(stream) {}
  ~Stream() { close(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  FILE* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }
  bool close() {
    if (stream_ == nullptr) return true;
    const bool ok = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return ok;
  }

 private:
  FILE* stream_;
};

// Reads a stream in chunks and hands it out unit by unit: a byte (Unit = unsigned char) or a
// UTF-16LE unit (Unit = std::uint16_t, low byte first; a final odd byte is dropped). With
// skipCR the unit 0x0D is dropped. A read error ends the units like the end of the file.
// "*stream" must stay open while the reader is in use.
template <class Unit>
class UnitReader {
 public:
  UnitReader(FILE* stream, bool skipCR)
      : stream_(stream), skipCR_(skipCR), buffer_(new unsigned char[kChunkSize]) {}

  bool next(Unit& unit) {
    for (;;) {
      if constexpr (sizeof(Unit) == 1) {
        if (!nextByte(unit)) return false;
      } else {
        unsigned char low;
        unsigned char high;
        if (!nextByte(low) || !nextByte(high)) return false;
        unit = static_cast<Unit>(low | (high << 8));
      }
      if (!(skipCR_ && unit == 0x0D)) return true;
    }
  }

  // Whether the stream stopped on an error rather than at its end.
  bool failed() const { return std::ferror(stream_) != 0; }

 private:
  bool nextByte(unsigned char& byte) {
    if (pos_ == length_) {
      length_ = std::fread(buffer_.get(), 1, kChunkSize, stream_);
      pos_ = 0;
      if (length_ == 0) return false;
    }
    byte = buffer_[pos_++];
    return true;
  }

  FILE* stream_;
  bool skipCR_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
};

// Collects units and writes them in chunks: bytes, or UTF-16LE units of which only the low 16
// bits of a character are kept. Once a write failed, every later put() gives false.
// "*stream" must stay open while the writer is in use; flush() before closing it.
template <class Unit>
class UnitWriter {
 public:
  explicit UnitWriter(FILE* stream) : stream_(stream), buffer_(new unsigned char[kChunkSize]) {}

  bool put(unsigned long unit) {
    if (length_ + sizeof(Unit) > kChunkSize) drain();
    buffer_[length_++] = static_cast<unsigned char>(unit & 0xFF);
    if constexpr (sizeof(Unit) == 2) {
      buffer_[length_++] = static_cast<unsigned char>((unit >> 8) & 0xFF);
    }
    return ok_;
  }

  template <class S>
  bool putAll(const S& text) {
    for (const auto c : text) {
      if (!put(static_cast<unsigned long>(c))) return false;
    }
    return ok_;
  }

  // Writes what is collected and flushes the stream; false when any write failed.
  bool flush() {
    drain();
    if (ok_) ok_ = std::fflush(stream_) == 0;
    return ok_;
  }

 private:
  void drain() {
    if (ok_ && length_ > 0) ok_ = std::fwrite(buffer_.get(), 1, length_, stream_) == length_;
    length_ = 0;
  }

  FILE* stream_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t length_ = 0;
  bool ok_ = true;
};

// The unit type of a string type's files: bytes for std::string, UTF-16LE for std::wstring.
template <class S>
using UnitOf =
    std::conditional_t<sizeof(typename S::value_type) == 1, unsigned char, std::uint16_t>;

// One entry of a directory listing: its bare name and whether it is a real directory (not a
// link to one).
struct DirEntry {
  std::string name;
  bool isDir = false;
};

// ------------------------------------------------------------------ platform halves

// The entries of dir, "." and ".." left out, in the order the system gives them;
// false when the directory cannot be opened.
bool listEntries(const std::string& dir, std::vector<DirEntry>& entries);

// Removes a file or an empty directory. With force, a refusal is met by giving the owner write
// and search rights on the parent directory for a second try; its mode is put back after.
bool removeEntry(const std::string& path, bool force);
// rmdir, tried twice with a pause between; force as for removeEntry().
bool removeEmptyDir(const std::string& path, bool force);
// mkdir with mode 0755.
bool makeOneDir(const std::string& path);
bool changeMode(const std::string& path, unsigned int mode);
// Waits between two tries of a change the system refused.
void pauseBeforeRetry();

enum class RenameResult { kDone, kCrossDevice, kFailed };
RenameResult renameEntry(const std::string& source, const std::string& target);

// Writes the content of source to a new file beside target and renames it over target once
// complete (a link at target is followed to the file it names), so that a failure leaves
// target as it was; the temporary file is removed then. Reads at most bufferSize bytes at a
// time and stops with false when a read yields nothing before the size that stat gave at the
// start; `progress` gets the bytes copied so far and that size. With carryTime the new file
// gets the source's modification time. REQUIRES: bufferSize > 0.
using CopyProgress = std::function<void(unsigned long long copied, unsigned long long size)>;
bool copyFileData(const std::string& source, const std::string& target, std::size_t bufferSize,
                  bool carryTime, const CopyProgress& progress);
// Copies `expected` bytes from in to out in chunks of bufferSize, reporting each chunk; false
// when the source ends early or a write fails. Both platforms' copyFileData use it.
bool copyStreamData(std::FILE* in, std::FILE* out, unsigned long long expected,
                    std::size_t bufferSize, const CopyProgress& progress);

// Whether `inner` names `outer` itself or an entry below it. Both are compared in absolute
// form with the links of their parent directories followed; a link as last component is the
// link itself, not what it points to.
bool isSameOrInside(const std::string& inner, const std::string& outer);

#ifdef _WIN32
// The symbolic roots of a whole path: \c: (any case) becomes "C:", \systemroot the Windows
// folder (kept when it cannot be read), exactly \?? the empty text. REQUIRES: separators
// corrected.
void mapSymbolicRoot(std::string& path);
#endif

enum class EntryTime { kStatusChange, kAccess, kModification };
// The time of the entry itself (lstat) as a core time value in whole seconds; 0 on failure.
unsigned long long entryTime(const std::string& path, EntryTime which);

}  // namespace ZorvatCorelib::FileToolsDetail
