// Content comparison and file creation of the single-entry tools.

#include <cctype>
#include <cwctype>

#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::Stream;
using FileToolsDetail::narrow;
using FileToolsDetail::UnitReader;

// Missing files sort before existing ones, and files that cannot be opened before those that
// can; then the first differing unit decides, and a file that ends first is the smaller.
template <class Unit, class Path, class Fold>
int compareImpl(const Path& a, const Path& b, Fold fold) {
  const bool haveA = FileTools::exists(a);
  const bool haveB = FileTools::exists(b);
  // A missing file orders before an existing one, and two missing files compare equal, so 0 does
  // not by itself mean that both files exist.
  if (!haveA) return haveB ? -1 : 0;
  if (!haveB) return 1;
  Stream inA(FileOps::openFIn(a));
  Stream inB(FileOps::openFIn(b));
  // Files that exist but fail to open are ordered like missing ones, so two unreadable files also
  // compare equal.
  if (!inA) return inB ? -1 : 0;
  if (!inB) return 1;
  // Both readers get the same carriage-return setting, so the two files are always read under the
  // same rule.
  const bool skipCR = FileOps::IgnoreCR;
  UnitReader<Unit> readerA(inA.get(), skipCR);
  UnitReader<Unit> readerB(inB.get(), skipCR);
  for (;;) {
    Unit x = 0;
    Unit y = 0;
    const bool moreA = readerA.next(x);
    const bool moreB = readerB.next(y);
    // A file that is a prefix of the other is the smaller: "ab" against "abc" gives -1 on the
    // third read, and two files of equal content give 0.
    if (!moreA) return moreB ? -1 : 0;
    if (!moreB) return 1;
    // The order comes from the folded values. With lowerByte, 'A' (65) and 'a' (97) both fold to
    // 97 and compare equal, while 'B' against 'a' gives 98 against 97 and so 1.
    const auto fx = fold(x);
    const auto fy = fold(y);
    if (fx != fy) return fx < fy ? -1 : 1;
  }
}

unsigned int same(unsigned int unit) { return unit; }
// The byte is already unsigned when it reaches std::tolower, which keeps the argument in the range
// that std::tolower accepts.
unsigned int lowerByte(unsigned char byte) {
  return static_cast<unsigned char>(std::tolower(byte));
}
// Each 16-bit unit is folded on its own, so the two halves of a surrogate pair pass through
// std::towlower separately.
unsigned int lowerUnit(std::uint16_t unit) {
  return static_cast<unsigned int>(std::towlower(static_cast<wint_t>(unit)));
}

template <class Path>
bool createFileImpl(const Path& path, unsigned long long size) {
  Stream out(FileOps::openFOut(path));
  if (!out) return false;
  // Zeros are written from one buffer of kChunkSize bytes. For example, a size of two and a half
  // chunks takes two full writes and then one half write.
  const std::string zeros(FileToolsDetail::kChunkSize, '\0');
  while (size > 0) {
    const std::size_t piece = size < zeros.size() ? static_cast<std::size_t>(size) : zeros.size();
    // A short write ends the loop at once, and false is returned without closing here.
    if (std::fwrite(zeros.data(), 1, piece, out.get()) != piece) return false;
    size -= piece;
  }
  // Buffered bytes may only reach the file on close, so a failing close is reported as a failed
  // creation.
  return out.close();
}

}  // namespace

int FileTools::compare(const std::string& a, const std::string& b) {
  return compareImpl<unsigned char>(a, b, same);
}
int FileTools::compare(const std::wstring& a, const std::wstring& b) {
  return compareImpl<std::uint16_t>(a, b, same);
}
int FileTools::iCompare(const std::string& a, const std::string& b) {
  return compareImpl<unsigned char>(a, b, lowerByte);
}
int FileTools::iCompare(const std::wstring& a, const std::wstring& b) {
  return compareImpl<std::uint16_t>(a, b, lowerUnit);
}

bool FileTools::createFile(const std::string& path, unsigned long long size) {
  return createFileImpl(path, size);
}
bool FileTools::createFile(const std::wstring& path, unsigned long long size) {
  return createFileImpl(path, size);
}

bool FileTools::touch(const std::string& path) {
  // An existing entry keeps its contents, and only its access and modification times are set to
  // the same current time.
  if (exists(path)) {
    const unsigned long long now = DateTime::getCurrentTime();
    return setLastAccessed(path, now) && setLastModified(path, now);
  }
  // A missing file is created empty, and the call succeeds only if both the open and the close
  // succeed.
  FILE* stream = FileOps::openFOut(path);
  return stream != nullptr && std::fclose(stream) == 0;
}
bool FileTools::touch(const std::wstring& path) {
  // The wide form works only on a path that already exists, and it then hands the narrowed path to
  // the narrow form.
  const std::string converted = narrow(path);
  return exists(converted) && touch(converted);
}

}  // namespace ZorvatCorelib
