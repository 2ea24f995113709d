// Files cut in two and put together, at a unit count or at a delimiter. Narrow forms work on
// bytes, wide forms on UTF-16LE units. Every unit is copied as it is: carriage returns are
// never skipped here, whatever FileOps::IgnoreCR says.

#include <sys/types.h>

#include <optional>
#include <vector>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::Stream;
using FileToolsDetail::UnitReader;
using FileToolsDetail::UnitWriter;

template <class Path>
bool allGiven(std::initializer_list<const Path*> paths) {
  for (const Path* path : paths) {
    // Any empty path rejects the whole call before any file is opened or created.
    if (path->empty()) return false;
  }
  return true;
}

template <class Unit, class S>
std::vector<Unit> unitsOf(const S& delimiter) {
  std::vector<Unit> units;
  units.reserve(delimiter.size());
  for (const auto c : delimiter) {
    // Each character is masked to 16 bits and then cast to Unit. A narrow char of -1 becomes
    // 0xFFFF and then the byte 0xFF, and a wide character above 0xFFFF keeps only its low 16 bits.
    units.push_back(static_cast<Unit>(static_cast<std::uint32_t>(c) & 0xFFFF));
  }
  return units;
}

// Copies at most `limit` units (all when limit is null); `ended` tells whether the source ran
// out first. False when a write failed.
template <class Unit>
bool copyUnits(UnitReader<Unit>& in, FILE* out, const unsigned long long* limit, bool& ended) {
  UnitWriter<Unit> writer(out);
  ended = false;
  Unit unit;
  // ended is set only when a read fails before the limit is reached. For a 10-byte source and a
  // limit of 10, the loop stops on the count, so ended stays false even though nothing is left.
  for (unsigned long long copied = 0; limit == nullptr || copied < *limit; ++copied) {
    if (!in.next(unit)) {
      ended = true;
      break;
    }
    if (!writer.put(unit)) break;
  }
  // The flush result is the return value, so an error in bytes still held by the writer is
  // reported as well.
  return writer.flush();
}

template <class Unit>
bool copyRest(UnitReader<Unit>& in, FILE* out) {
  bool ended;
  // A null limit removes the bound, so copying runs until the reader gives no more units.
  return copyUnits(in, out, nullptr, ended);
}

// Reads up to and including the first delimiter; the units before it go to *out (discarded
// when out is null). A run of units that starts like the delimiter and then differs is passed
// on whole, the unit that differed included. True when the delimiter was found; `writeOk`
// turns false when a write failed.
template <class Unit>
bool skipToDelimiter(UnitReader<Unit>& in, FILE* out, const std::vector<Unit>& delimiter,
                     bool& writeOk) {
  std::optional<UnitWriter<Unit>> writer;
  // Without an output stream the writer is never built, so units that pass are simply dropped.
  if (out != nullptr) writer.emplace(out);
  std::vector<Unit> collected;
  auto pass = [&]() {
    if (writer) {
      for (const Unit unit : collected) writer->put(unit);
    }
    collected.clear();
  };
  bool found = false;
  Unit unit;
  while (!found && in.next(unit)) {
    collected.push_back(unit);
    // Units are matched from the start of the delimiter at each step. With delimiter "ab" and
    // input "aab", the second 'a' breaks the partial match and both units are passed, so the "ab"
    // at offset 1 is not found. An empty delimiter passes every unit and is never found.
    if (delimiter.empty() || unit != delimiter[collected.size() - 1]) {
      pass();
    } else if (collected.size() == delimiter.size()) {
      found = true;
      // The matched delimiter is cleared, so it is written to neither side of the split.
      collected.clear();
    }
  }
  // This final pass writes out a partial match left when the source ends, so trailing units that
  // only began like the delimiter are kept.
  pass();
  writeOk = !writer || writer->flush();
  return found;
}

// source into first up to where `cut` stops, and the units left, if any, into second. cut(reader,
// out, more) copies the first part, sets `more` when units remain and is false when a write
// failed.
template <class Unit, class Path, class Cut>
bool splitWith(const Path& source, const Path& first, const Path& second, Cut cut) {
  // The source is opened before first, so a missing source leaves first uncreated. first is opened
  // before the cut runs.
  if (!allGiven({&source, &first, &second})) return false;
  Stream in(FileOps::openFIn(source));
  if (!in) return false;
  Stream out(FileOps::openFOut(first));
  if (!out) return false;
  UnitReader<Unit> reader(in.get(), false);
  bool more = false;
  const bool copied = cut(reader, out.get(), more);
  // first is closed, and its close checked, before second is opened, so a failed close or failed
  // copy never creates second.
  if (!out.close() || !copied) return false;
  // When nothing remains, second is never opened, so it is neither created nor changed.
  if (!more) return true;
  Stream rest(FileOps::openFOut(second));
  // The reader goes on from where the cut stopped, so second gets exactly the units after the
  // first part.
  return rest && copyRest(reader, rest.get()) && rest.close();
}

template <class Unit, class Path>
bool splitImpl(const Path& source, const Path& first, const Path& second,
               unsigned long long count) {
  return splitWith<Unit>(source, first, second,
                         [count](UnitReader<Unit>& reader, FILE* out, bool& more) {
                           bool ended;
                           const bool copied = copyUnits(reader, out, &count, ended);
                           // Because of how copyUnits sets ended, a source of exactly count units
                           // still sets more, and second is then created empty.
                           more = !ended;
                           return copied;
                         });
}

template <class Unit, class Path, class S>
bool splitDelimImpl(const Path& source, const Path& first, const Path& second, const S& delimiter) {
  return splitWith<Unit>(source, first, second,
                         [&delimiter](UnitReader<Unit>& reader, FILE* out, bool& more) {
                           bool written;
                           // more follows found. A source with no delimiter goes whole into first
                           // and leaves second unopened. A delimiter at the very end creates
                           // second empty.
                           more = skipToDelimiter(reader, out, unitsOf<Unit>(delimiter), written);
                           return written;
                         });
}

// The delimiter when one is given, then all of in, into out; out is closed after.
template <class Unit, class S>
bool copyAfterDelimiter(Stream& in, Stream& out, const S* delimiter) {
  if (delimiter != nullptr) {
    UnitWriter<Unit> writer(out.get());
    // The delimiter is written and flushed through its own writer before the copy of in, so its
    // units come first in out.
    if (!writer.putAll(*delimiter) || !writer.flush()) return false;
  }
  UnitReader<Unit> reader(in.get(), false);
  return copyRest(reader, out.get()) && out.close();
}

// first, then the delimiter when one is given, then second.
template <class Unit, class Path, class S>
bool joinImpl(const Path& first, const Path& second, const Path& target, const S* delimiter) {
  if (!allGiven({&first, &second, &target})) return false;
  Stream inFirst(FileOps::openFIn(first));
  if (!inFirst) return false;
  Stream out(FileOps::openFOut(target));
  if (!out) return false;
  UnitReader<Unit> readerFirst(inFirst.get(), false);
  // first is copied whole and closed before second is opened. A failure on second leaves target
  // holding the copy of first.
  if (!copyRest(readerFirst, out.get())) return false;
  inFirst.close();
  Stream inSecond(FileOps::openFIn(second));
  if (!inSecond) return false;
  return copyAfterDelimiter<Unit>(inSecond, out, delimiter);
}

template <class Unit, class Path, class S>
bool appendImpl(const Path& source, const Path& target, const S* delimiter) {
  if (!allGiven({&source, &target})) return false;
  Stream in(FileOps::openFIn(source));
  if (!in) return false;
  // The target is opened for appending, so its existing contents stay in front of the delimiter
  // and the source.
  Stream out(FileOps::openFAppend(target));
  if (!out) return false;
  return copyAfterDelimiter<Unit>(in, out, delimiter);
}

template <class Unit, class Path, class S>
bool detachDelimImpl(const Path& source, const Path& target, const S& delimiter) {
  if (!allGiven({&source, &target})) return false;
  Stream in(FileOps::openFIn(source));
  if (!in) return false;
  UnitReader<Unit> reader(in.get(), false);
  bool unused;
  // Everything up to and including the delimiter is read and discarded. If no delimiter is found,
  // false is returned and target is never opened.
  if (!skipToDelimiter<Unit>(reader, nullptr, unitsOf<Unit>(delimiter), unused)) return false;
  Stream out(FileOps::openFOut(target));
  return out && copyRest(reader, out.get()) && out.close();
}

}  // namespace

bool FileTools::split(const std::string& source, const std::string& first,
                      const std::string& second, unsigned long long count) {
  return splitImpl<unsigned char>(source, first, second, count);
}
bool FileTools::split(const std::wstring& source, const std::wstring& first,
                      const std::wstring& second, unsigned long long count) {
  return splitImpl<std::uint16_t>(source, first, second, count);
}

bool FileTools::splitDelim(const std::string& source, const std::string& first,
                           const std::string& second, const std::string& delimiter) {
  return splitDelimImpl<unsigned char>(source, first, second, delimiter);
}
bool FileTools::splitDelim(const std::wstring& source, const std::wstring& first,
                           const std::wstring& second, const std::wstring& delimiter) {
  return splitDelimImpl<std::uint16_t>(source, first, second, delimiter);
}

bool FileTools::join(const std::string& first, const std::string& second,
                     const std::string& target) {
  return joinImpl<unsigned char, std::string, std::string>(first, second, target, nullptr);
}
bool FileTools::join(const std::wstring& first, const std::wstring& second,
                     const std::wstring& target) {
  return joinImpl<std::uint16_t, std::wstring, std::wstring>(first, second, target, nullptr);
}
bool FileTools::joinDelim(const std::string& first, const std::string& second,
                          const std::string& target, const std::string& delimiter) {
  return joinImpl<unsigned char>(first, second, target, &delimiter);
}
bool FileTools::joinDelim(const std::wstring& first, const std::wstring& second,
                          const std::wstring& target, const std::wstring& delimiter) {
  return joinImpl<std::uint16_t>(first, second, target, &delimiter);
}

bool FileTools::append(const std::string& source, const std::string& target) {
  return appendImpl<unsigned char, std::string, std::string>(source, target, nullptr);
}
bool FileTools::append(const std::wstring& source, const std::wstring& target) {
  return appendImpl<std::uint16_t, std::wstring, std::wstring>(source, target, nullptr);
}
bool FileTools::appendDelim(const std::string& source, const std::string& target,
                            const std::string& delimiter) {
  return appendImpl<unsigned char>(source, target, &delimiter);
}
bool FileTools::appendDelim(const std::wstring& source, const std::wstring& target,
                            const std::wstring& delimiter) {
  return appendImpl<std::uint16_t>(source, target, &delimiter);
}

bool FileTools::detach(const std::string& source, const std::string& target, unsigned int count) {
  if (source.empty() || target.empty()) return false;
  Stream in(FileOps::openFIn(source));
  if (!in) return false;
  // target is opened before the size is known, so it is created even when the seek or the size
  // query fails afterwards.
  Stream out(FileOps::openFOut(target));
  if (!out) return false;
  if (::fseeko(in.get(), 0, SEEK_END) != 0) return false;
  const off_t size = ::ftello(in.get());
  // The start is clamped at 0. For a 100-byte source, a count of 30 starts at 70, and a count of
  // 200 starts at 0 and copies the whole file.
  const off_t start = size > static_cast<off_t>(count) ? size - static_cast<off_t>(count) : 0;
  // ftello gives -1 on failure, and that is caught here before the second seek.
  if (size < 0 || ::fseeko(in.get(), start, SEEK_SET) != 0) return false;
  UnitReader<unsigned char> reader(in.get(), false);
  return copyRest(reader, out.get()) && out.close();
}

bool FileTools::detachDelim(const std::string& source, const std::string& target,
                            const std::string& delimiter) {
  return detachDelimImpl<unsigned char>(source, target, delimiter);
}
bool FileTools::detachDelim(const std::wstring& source, const std::wstring& target,
                            const std::wstring& delimiter) {
  return detachDelimImpl<std::uint16_t>(source, target, delimiter);
}

const std::string& FileTools::fileDelimiter() {
  static const std::string delimiter(
      "\x00\x00\x00\x00\x01\x01\x01\x02\xFF\x02\x01\x01\x01"
      "\x00\x00\x00\x00",
      17);
  return delimiter;
}

const std::wstring& FileTools::fileDelimiterW() {
  static const std::wstring delimiter = [] {
    std::wstring units;
    for (const char c : fileDelimiter())
      units += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return units;
  }();
  return delimiter;
}

}  // namespace ZorvatCorelib
