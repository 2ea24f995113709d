// Whole files read into and written from strings and collections, and gzip copies.

#include <algorithm>

#include "corelib/base/StringSplitter.h"
#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#include "corelib/time/DateTime.h"
#include "filelib/File.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

namespace {

using ZorvatCorelib::StringTools;

// Reads whole files into strings and standard containers, writes containers back, creates and
// touches files, appends to them, and copies content for gzip and ungzip. Reading goes through
// readItems, which cuts the file at a separator and applies the trim and drop options, and
// readPairs, which cuts each item again at a key separator. Every container writer goes through
// safeWrite, which refuses empty data and an existing target without kReplace, writes to a name
// from getNextEnumeration, and renames that file onto the path only after the write succeeded.
// gzip and ungzip share copyContent and the same write-under-another-name-then-rename step. These
// sizes set the read size of fileToString and the piece size of createFile and copyContent.
constexpr unsigned long kWholeReadPiece = 64 * 1024;
constexpr unsigned long kCopyPiece = 1024;

void trim(std::string& text) {
  StringTools::trimRight(text, true);
  StringTools::trimLeft(text, true);
}

// Every item of the file cut at the separator, carriage returns removed, trimmed and dropped
// as the options say, handed to add in file order.
template <class Add>
void readItems(const std::string& path, char separator, int options, Add add) {
  // The file is opened here, so any failure to open it surfaces before add is ever called.
  File file(path);
  file.openIn();
  std::string item;
  while (!file.atEnd()) {
    item.clear();
    file.readUntil(item, separator);
    // Every carriage return in the item is removed, not only a trailing one; "a\r\nb" cut at '\n'
    // gives "a" and "b".
    item.erase(std::remove(item.begin(), item.end(), '\r'), item.end());
    // Trimming comes before the empty check, so an item of only spaces is dropped when both
    // options are set.
    if ((options & FileTools::kTrim) != 0) trim(item);
    if ((options & FileTools::kDropEmpty) != 0 && item.empty()) continue;
    add(item);
  }
  file.close();
}

template <class Add>
void readPairs(const std::string& path, char lineSeparator, char keySeparator, int options,
               Add add) {
  // Only the key's trimming has a named flag; each of the other three switches is on only when all
  // bits of its mask are set in options.
  const bool trimKey = (options & FileTools::kTrimKey) != 0;
  const bool trimValue = (options & 3) == 3;
  const bool dropEmptyKey = (options & 5) == 5;
  const bool dropEmptyValue = (options & 6) == 6;
  // options also reach readItems, so the whole-line trimming and dropping happen before the key is
  // split off.
  readItems(path, lineSeparator, options, [&](std::string& line) {
    // The value handed on is line as StringSplitter::left leaves it.
    std::string key = ZorvatCorelib::StringSplitter::left(line, keySeparator);
    if (trimKey) trim(key);
    if (trimValue) trim(line);
    if (dropEmptyKey && key.empty()) return;
    if (dropEmptyValue && line.empty()) return;
    add(key, line);
  });
}

template <class Items>
void writeItems(File& file, const Items& items, char separator) {
  // Items are written in the container's own order, so sets and multisets come out sorted.
  for (const std::string& item : items) file.write(item, separator);
}

template <class Pairs>
void writePairs(File& file, const Pairs& pairs, char lineSeparator, char keySeparator) {
  for (const auto& pair : pairs) {
    file.write(pair.first, keySeparator);
    file.write(pair.second, lineSeparator);
  }
}

}  // namespace

// ------------------------------------------------------------------------------ reading

std::string FileTools::fileToString(const std::string& path) {
  // Reads in pieces until the file reports its end, so content of any length is gathered without
  // knowing its size first.
  if (!isFile(path)) throw noSuchFile(path, "fileToString");
  File file(path);
  file.openIn();
  std::string content;
  // To the end of the data: the size of the directory entry says nothing about a link's
  // target or a compressed file's content.
  while (!file.atEnd()) file.read(content, kWholeReadPiece);
  file.close();
  return content;
}

std::list<std::string> FileTools::fileToList(const std::string& path, char separator, int options) {
  if (!isFile(path)) throw noSuchFile(path, "fileToString");
  std::list<std::string> items;
  readItems(path, separator, options, [&](std::string& item) { items.push_back(item); });
  return items;
}

std::vector<std::string> FileTools::fileToVector(const std::string& path, char separator,
                                                 int options) {
  if (!isFile(path)) throw noSuchFile(path, "fileToString");
  std::vector<std::string> items;
  readItems(path, separator, options, [&](std::string& item) { items.push_back(item); });
  return items;
}

std::set<std::string> FileTools::fileToSet(const std::string& path, char separator, int options) {
  if (!isFile(path)) throw noSuchFile(path, "fileToString");
  std::set<std::string> items;
  // Repeated items collapse into one.
  readItems(path, separator, options, [&](std::string& item) { items.insert(item); });
  return items;
}

std::multiset<std::string> FileTools::fileToMultiSet(const std::string& path, char separator,
                                                     int options) {
  if (!isFile(path)) throw noSuchFile(path, "fileToString");
  std::multiset<std::string> items;
  readItems(path, separator, options, [&](std::string& item) { items.insert(item); });
  return items;
}

std::map<std::string, std::string> FileTools::fileToMap(const std::string& path, char lineSeparator,
                                                        char keySeparator, int options) {
  if (!isFile(path)) throw noSuchFile(path, "fileToString");
  std::map<std::string, std::string> pairs;
  readPairs(path, lineSeparator, keySeparator, options,
            [&](const std::string& key, const std::string& value) { pairs[key] = value; });
  return pairs;
}

std::multimap<std::string, std::string> FileTools::fileToMultiMap(const std::string& path,
                                                                  char lineSeparator,
                                                                  char keySeparator, int options) {
  if (!isFile(path)) throw noSuchFile(path, "fileToString");
  std::multimap<std::string, std::string> pairs;
  readPairs(path, lineSeparator, keySeparator, options,
            [&](const std::string& key, const std::string& value) { pairs.emplace(key, value); });
  return pairs;
}

// ------------------------------------------------------------------------------ writing

template <class Writer>
void FileTools::safeWrite(bool nothingToWrite, const std::string& path, int flags, Writer write) {
  // All checks come before anything is written, so a refused call leaves the disk untouched.
  if (nothingToWrite) throw emptyParameter("data", "stringToFile");
  if (path.empty()) throw emptyParameter("path", "stringToFile");
  if (exists(path) && (flags & kReplace) == 0) throw targetExists(path, "stringToFile");
  // When the enumeration returns path itself, the data goes straight to the target and no rename
  // follows.
  const std::string name = getNextEnumeration(path, 4);
  try {
    File file(name);
    file.openOut();
    write(file);
    file.close();
  } catch (...) {
    // The target is as it was; a half-written copy beside it would only be in the way.
    if (name != path && exists(name)) systemRemove(name);
    throw;
  }
  // The rename gets the caller's flags, so the target may be replaced only when kReplace was
  // already accepted above.
  if (name != path) rename(name, path, flags);
}

void FileTools::stringToFile(const std::string& data, const std::string& path, int flags) {
  safeWrite(data.empty(), path, flags, [&](File& file) { file.write(data); });
}

void FileTools::listToFile(const std::list<std::string>& items, const std::string& path,
                           char separator, int flags, int) {
  safeWrite(items.empty(), path, flags, [&](File& file) { writeItems(file, items, separator); });
}

void FileTools::vectorToFile(const std::vector<std::string>& items, const std::string& path,
                             char separator, int flags, int) {
  safeWrite(items.empty(), path, flags, [&](File& file) { writeItems(file, items, separator); });
}

void FileTools::setToFile(const std::set<std::string>& items, const std::string& path,
                          char separator, int flags, int) {
  safeWrite(items.empty(), path, flags, [&](File& file) { writeItems(file, items, separator); });
}

void FileTools::multisetToFile(const std::multiset<std::string>& items, const std::string& path,
                               char separator, int flags, int) {
  safeWrite(items.empty(), path, flags, [&](File& file) { writeItems(file, items, separator); });
}

void FileTools::mapToFile(const std::map<std::string, std::string>& pairs, const std::string& path,
                          char lineSeparator, char keySeparator, int flags, int) {
  safeWrite(pairs.empty(), path, flags,
            [&](File& file) { writePairs(file, pairs, lineSeparator, keySeparator); });
}

void FileTools::multimapToFile(const std::multimap<std::string, std::string>& pairs,
                               const std::string& path, char lineSeparator, char keySeparator,
                               int flags, int) {
  safeWrite(pairs.empty(), path, flags,
            [&](File& file) { writePairs(file, pairs, lineSeparator, keySeparator); });
}

// Writes size zero bytes in pieces of at most 1024. For example, 2500 bytes go out as 1024, 1024
// and 452, and a size of 0 leaves an empty file.
void FileTools::createFile(const std::string& path, unsigned long long size) {
  if (exists(path)) throw targetExists(path, "createFile");
  File file(path);
  file.openOut();
  const std::string zeros(kCopyPiece, '\0');
  for (unsigned long long left = size; left > 0;) {
    const unsigned long piece =
        static_cast<unsigned long>(std::min<unsigned long long>(left, kCopyPiece));
    file.writeBuffer(zeros.data(), piece);
    left -= piece;
  }
  file.close();
}

void FileTools::touch(const std::string& path) {
  // An existing entry gets the same instant as both its access time and its modification time; any
  // other path is created empty.
  if (!path.empty() && exists(path)) {
    const unsigned long long now = ZorvatCorelib::DateTime::getCurrentTime();
    setLastAccessTime(path, now);
    setLastModifiedTime(path, now);
    return;
  }
  createFile(path, 0);
}

void FileTools::appendToFile(const std::string& path, const std::string& data) {
  File file(path);
  file.openAppend();
  file.write(data);
  file.close();
}

// --------------------------------------------------------------------------------- gzip

void FileTools::copyContent(const std::string& input, const std::string& output) {
  File in(input);
  File out(output);
  // Both sides are taken as bytes: a byte-order mark at the start is data to carry over, not
  // an encoding to consume.
  in.openIn(ZorvatCorelib::Unicode::Plain);
  out.openOut(ZorvatCorelib::Unicode::Plain);
  std::string piece;
  while (!in.atEnd()) {
    piece.clear();
    in.read(piece, kCopyPiece);
    out.write(piece);
  }
  in.close();
  out.close();
}

void FileTools::gzip(const std::string& path, int flags) {
  if (path.empty()) throw emptyParameter("path", "gzip");
  if (!isFile(path)) throw noSuchFile(path, "gzip");
  // The output is the input name plus ".gz", so "a.txt" becomes "a.txt.gz".
  const std::string output = path + ".gz";
  std::string name = output;
  if (exists(output)) {
    // The refusal names the input path, not the output that already exists.
    if ((flags & kReplace) == 0) throw targetExists(path, "gzip");
    // An existing output is replaced only through the rename below, after the new content has been
    // fully written under another name.
    name = getNextEnumeration(output, 4);
  }
  copyContent(path, name);
  if (name != output) rename(name, output, kReplace);
  // The input is removed, forced, only after the output is in place.
  if ((flags & kRemoveInput) != 0) remove(path, 1);
}

void FileTools::ungzip(const std::string& path, int flags) {
  if (path.empty()) throw emptyParameter("path", "ungzip");
  if (!isFile(path)) throw noSuchFile(path, "ungzip");
  std::string suffix = PathTools::getSuffix(path);
  // The suffix check ignores case, so "x.log.GZ" is accepted and produces "x.log".
  if (StringTools::lower(suffix) != "gz") {
    throw Ungzip_NotGzipFile(
        "@file.ungzip.not-gzip-file{Trying to ungzip \"%\" - which does not have the \".gz\" "
        "suffix};",
        ZorvatCorelib::Logger::formatSource(__FILE__, __LINE__),
        ZorvatCorelib::ParamStream() << path);
  }
  const std::string output = PathTools::getSuffixRemoved(path);
  std::string name = output;
  if (exists(output)) {
    if ((flags & kReplace) == 0) throw targetExists(path, "ungzip");
    name = getNextEnumeration(output, 4);
  }
  copyContent(path, name);
  if (name != output) rename(name, output, kReplace);
  if ((flags & kRemoveInput) != 0) remove(path, 1);
}

}  // namespace ZorvatFilelib
