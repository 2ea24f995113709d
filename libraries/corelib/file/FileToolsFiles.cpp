// Whole text files, item files (lists, vectors, sets, maps) and text search in a file.

#include "corelib/base/StringTools.h"
#include "corelib/file/FileOps.h"
#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

namespace {

using FileToolsDetail::Stream;
using FileToolsDetail::UnitOf;
using FileToolsDetail::UnitReader;
using FileToolsDetail::UnitWriter;

// The byte-order mark: readText and readItems drop it from wide text, and BOM() returns it.
constexpr wchar_t kBOM = 0xFEFF;

// The unit a delimiter character stands for in the file: a byte, or the low 16 bits.
unsigned long unitOf(char c) { return static_cast<unsigned char>(c); }
// Both overloads give the value a delimiter is compared with. The narrow one goes through unsigned
// char, so a byte such as 0xE9 gives 233 and not a negative number. The wide one keeps the low 16
// bits, so a value above 0xFFFF such as 0x10041 gives 0x41.
unsigned long unitOf(wchar_t c) { return static_cast<std::uint32_t>(c) & 0xFFFF; }

// Appends the file's characters to text: bytes, or UTF-16LE units without byte-order marks.
template <class S, class Path>
bool readText(const Path& path, S& text, bool clear) {
  Stream in(FileOps::openFIn(path));
  // A file that cannot be opened returns false before text is touched, so clear only empties text
  // once the file has opened.
  if (!in) return false;
  if (clear) text.clear();
  UnitReader<UnitOf<S>> reader(in.get(), FileOps::IgnoreCR);
  UnitOf<S> unit;
  while (reader.next(unit)) {
    // Narrow text keeps every byte; only wide text filters out byte-order marks.
    if constexpr (sizeof(typename S::value_type) > 1) {
      // Every mark is skipped wherever it occurs, not only one at the start of the file.
      if (unit == kBOM) continue;
    }
    text += static_cast<typename S::value_type>(unit);
  }
  // An empty file still succeeds, and with clear set it leaves text empty.
  return true;
}

template <class S, class Path>
bool writeText(const S& text, const Path& path) {
  Stream out(FileOps::openFOut(path));
  if (!out) return false;
  UnitWriter<UnitOf<S>> writer(out.get());
  // flush runs only if putAll succeeded.
  const bool written = writer.putAll(text) && writer.flush();
  // close is called first and whatever happened before, so the file is closed even after a failed
  // write; the result is true only when writing, flushing and closing all succeeded.
  return out.close() && written;
}

// Calls take(item) for every item of the file: the units up to each delimiter, and a last
// non-empty one at the end of the file. Wide items lose their byte-order marks.
template <class S, class Path, class Take>
bool readItems(const Path& path, typename S::value_type delimiter, Take take) {
  Stream in(FileOps::openFIn(path));
  if (!in) return false;
  UnitReader<UnitOf<S>> reader(in.get(), FileOps::IgnoreCR);
  UnitOf<S> unit;
  S item;
  // take may move from item, so emit clears it afterwards and the next item starts from an empty
  // string.
  auto emit = [&]() {
    if constexpr (sizeof(typename S::value_type) > 1) StringTools::erase(item, kBOM);
    take(item);
    item.clear();
  };
  while (reader.next(unit)) {
    // Both sides go through unsigned long, the delimiter via unitOf, so a delimiter char with the
    // high bit set still matches its byte.
    if (static_cast<unsigned long>(unit) == unitOf(delimiter)) {
      // Two delimiters in a row give an empty item: "a;;b" with ';' gives "a", "", "b".
      emit();
    } else {
      item += static_cast<typename S::value_type>(unit);
    }
  }
  // A trailing delimiter adds no empty last item: "a;b;" gives "a" and "b", the same as "a;b".
  if (!item.empty()) emit();
  // True once the file has opened, even if it held no items.
  return true;
}

// Shared by fileToItems for whole items and by fileToMapImpl for keys only.
template <class S>
void trimBoth(S& text) {
  StringTools::trimRight(text, true);
  StringTools::trimLeft(text, true);
}

// Fills the container from the file's items; add(container, item) stores one item.
template <class S, class Path, class Container, class Add>
bool fileToItems(const Path& path, Container& items, typename S::value_type delimiter, bool trim,
                 bool skipEmpty, Add add) {
  // Items are gathered in a fresh container and swapped in only on success. A file that cannot be
  // opened leaves items as they were, and a success replaces their contents rather than appending.
  Container read;
  const bool ok = readItems<S>(path, delimiter, [&](S& item) {
    if (trim) trimBoth(item);
    // Trimming comes first, so with both flags set an item that trimming empties is dropped.
    if (skipEmpty && item.empty()) return;
    // add gets the item by reference and may move from it; emit clears it afterwards.
    add(read, item);
  });
  if (ok) items.swap(read);
  return ok;
}

template <class S, class Path, class Map>
bool fileToMapImpl(const Path& path, Map& items, typename S::value_type delimiter,
                   typename S::value_type separator, bool trim, bool skipEmpty) {
  Map read;
  const bool ok = readItems<S>(path, delimiter, [&](S& item) {
    // The item splits at the first separator, so "k=v=w" with '=' gives key "k" and value "v=w".
    const std::size_t at = item.find(separator);
    // An item without a separator is dropped whatever skipEmpty says.
    if (at == S::npos) return;
    S key = item.substr(0, at);
    // Only the key is trimmed; the value keeps its spaces and may be empty.
    if (trim) trimBoth(key);
    if (skipEmpty && key.empty()) return;
    // Both callers pass multimaps, so a repeated key adds another entry instead of replacing one.
    read.emplace(std::move(key), item.substr(at + 1));
  });
  // As in fileToItems, the old contents survive a failed open and are replaced on success.
  if (ok) items.swap(read);
  return ok;
}

// Writes the items with one delimiter between two of them; put(writer, item) writes one.
template <class S, class Path, class Container, class Put>
bool itemsToFile(const Container& items, const Path& path, typename S::value_type delimiter,
                 Put put) {
  Stream out(FileOps::openFOut(path));
  if (!out) return false;
  UnitWriter<UnitOf<S>> writer(out.get());
  bool ok = true;
  bool first = true;
  for (const auto& item : items) {
    // The delimiter goes only between items, so {"a","b"} with ';' writes "a;b" and an empty
    // container writes no units.
    if (!first) ok = ok && writer.put(unitOf(delimiter));
    first = false;
    ok = ok && put(writer, item);
    // The first failed write ends the loop; later items are not attempted.
    if (!ok) break;
  }
  // flush stands before the &&, so it runs even after a failure; ok keeps any earlier failure.
  ok = writer.flush() && ok;
  // As in writeText, close runs whatever happened before.
  return out.close() && ok;
}

template <class S, class Path, class Container>
bool listToFileImpl(const Container& items, const Path& path, typename S::value_type delimiter) {
  // Serves lists, vectors, sets and multisets alike: any container whose elements are S, written
  // in iteration order.
  return itemsToFile<S>(items, path, delimiter, [](UnitWriter<UnitOf<S>>& writer, const S& item) {
    return writer.putAll(item);
  });
}

template <class S, class Path, class Map>
bool mapToFileImpl(const Map& items, const Path& path, typename S::value_type delimiter,
                   typename S::value_type separator) {
  return itemsToFile<S>(items, path, delimiter,
                        [separator](UnitWriter<UnitOf<S>>& writer, const auto& entry) {
                          // Each entry is written as key, separator, value; the && chain stops at
                          // the first failed write.
                          return writer.putAll(entry.first) && writer.put(unitOf(separator)) &&
                                 writer.putAll(entry.second);
                        });
}

template <class S, class Path>
bool findImpl(const Path& path, const S& text, std::set<FileTools::SearchResult>& results) {
  // The path must pass isFile before its content is read.
  if (!FileTools::isFile(path)) return false;
  S content;
  // The whole file is read with clear set. In the wide form byte-order marks are already gone, so
  // offsets count the remaining units.
  if (!FileTools::fileToText(path, content, true)) return false;
  // An empty text would be found at the same place forever.
  if (!text.empty()) {
    // Each search resumes after the end of the previous match, so matches never overlap: "aa" in
    // "aaaa" is found at 0 and 2, not at 1.
    for (std::size_t at = content.find(text); at != S::npos;
         at = content.find(text, at + text.size())) {
      // Each hit is stored as its offset and the length of the searched text.
      results.insert({at, text.size()});
    }
  }
  // results is not cleared, so the return value reports whether the set holds any entry, including
  // entries from earlier calls.
  return !results.empty();
}

template <class S>
void pushBack(auto& container, S& item) {
  // The item is moved in, and emit clears the moved-from string afterwards.
  container.push_back(std::move(item));
}

}  // namespace

bool FileTools::fileToText(const std::string& path, std::string& text, bool clear) {
  return readText(path, text, clear);
}
// The element type of text, not of path, chooses byte or wide reading.
bool FileTools::fileToText(const std::string& path, std::wstring& text, bool clear) {
  return readText(path, text, clear);
}
bool FileTools::fileToText(const std::wstring& path, std::wstring& text, bool clear) {
  return readText(path, text, clear);
}

bool FileTools::textToFile(const std::string& text, const std::string& path) {
  return writeText(text, path);
}
// The element type of text, not of path, chooses the unit size written.
bool FileTools::textToFile(const std::wstring& text, const std::string& path) {
  return writeText(text, path);
}
bool FileTools::textToFile(const std::wstring& text, const std::wstring& path) {
  return writeText(text, path);
}

bool FileTools::fileToList(const std::string& path, std::list<std::string>& items, char delimiter,
                           bool trim, bool skipEmpty) {
  return fileToItems<std::string>(path, items, delimiter, trim, skipEmpty,
                                  [](auto& c, std::string& item) { pushBack(c, item); });
}
bool FileTools::fileToList(const std::wstring& path, std::list<std::wstring>& items,
                           wchar_t delimiter, bool trim, bool skipEmpty) {
  return fileToItems<std::wstring>(path, items, delimiter, trim, skipEmpty,
                                   [](auto& c, std::wstring& item) { pushBack(c, item); });
}
bool FileTools::fileToVector(const std::string& path, std::vector<std::string>& items,
                             char delimiter, bool trim, bool skipEmpty) {
  return fileToItems<std::string>(path, items, delimiter, trim, skipEmpty,
                                  [](auto& c, std::string& item) { pushBack(c, item); });
}
bool FileTools::fileToVector(const std::wstring& path, std::vector<std::wstring>& items,
                             wchar_t delimiter, bool trim, bool skipEmpty) {
  return fileToItems<std::wstring>(path, items, delimiter, trim, skipEmpty,
                                   [](auto& c, std::wstring& item) { pushBack(c, item); });
}
// A multiset keeps duplicate items, each as often as it occurs in the file.
bool FileTools::fileToSet(const std::string& path, std::multiset<std::string>& items,
                          char delimiter, bool trim, bool skipEmpty) {
  return fileToItems<std::string>(path, items, delimiter, trim, skipEmpty,
                                  [](auto& c, std::string& item) { c.insert(std::move(item)); });
}
bool FileTools::fileToSet(const std::wstring& path, std::multiset<std::wstring>& items,
                          wchar_t delimiter, bool trim, bool skipEmpty) {
  return fileToItems<std::wstring>(path, items, delimiter, trim, skipEmpty,
                                   [](auto& c, std::wstring& item) { c.insert(std::move(item)); });
}
// A key that is repeated in the file becomes several entries, and items without the separator are
// dropped.
bool FileTools::fileToMap(const std::string& path, std::multimap<std::string, std::string>& items,
                          char delimiter, char separator, bool trim, bool skipEmpty) {
  return fileToMapImpl<std::string>(path, items, delimiter, separator, trim, skipEmpty);
}
bool FileTools::fileToMap(const std::wstring& path,
                          std::multimap<std::wstring, std::wstring>& items, wchar_t delimiter,
                          wchar_t separator, bool trim, bool skipEmpty) {
  return fileToMapImpl<std::wstring>(path, items, delimiter, separator, trim, skipEmpty);
}

bool FileTools::listToFile(const std::list<std::string>& items, const std::string& path,
                           char delimiter) {
  return listToFileImpl<std::string>(items, path, delimiter);
}
bool FileTools::listToFile(const std::list<std::wstring>& items, const std::wstring& path,
                           wchar_t delimiter) {
  return listToFileImpl<std::wstring>(items, path, delimiter);
}
bool FileTools::vectorToFile(const std::vector<std::string>& items, const std::string& path,
                             char delimiter) {
  return listToFileImpl<std::string>(items, path, delimiter);
}
bool FileTools::vectorToFile(const std::vector<std::wstring>& items, const std::wstring& path,
                             wchar_t delimiter) {
  return listToFileImpl<std::wstring>(items, path, delimiter);
}
// Sets and maps are written in their sort order, whatever order they were filled in.
bool FileTools::setToFile(const std::set<std::string>& items, const std::string& path,
                          char delimiter) {
  return listToFileImpl<std::string>(items, path, delimiter);
}
bool FileTools::setToFile(const std::multiset<std::string>& items, const std::string& path,
                          char delimiter) {
  return listToFileImpl<std::string>(items, path, delimiter);
}
bool FileTools::setToFile(const std::set<std::wstring>& items, const std::wstring& path,
                          wchar_t delimiter) {
  return listToFileImpl<std::wstring>(items, path, delimiter);
}
bool FileTools::setToFile(const std::multiset<std::wstring>& items, const std::wstring& path,
                          wchar_t delimiter) {
  return listToFileImpl<std::wstring>(items, path, delimiter);
}
bool FileTools::mapToFile(const std::map<std::string, std::string>& items, const std::string& path,
                          char delimiter, char separator) {
  return mapToFileImpl<std::string>(items, path, delimiter, separator);
}
bool FileTools::mapToFile(const std::multimap<std::string, std::string>& items,
                          const std::string& path, char delimiter, char separator) {
  return mapToFileImpl<std::string>(items, path, delimiter, separator);
}
bool FileTools::mapToFile(const std::map<std::wstring, std::wstring>& items,
                          const std::wstring& path, wchar_t delimiter, wchar_t separator) {
  return mapToFileImpl<std::wstring>(items, path, delimiter, separator);
}
bool FileTools::mapToFile(const std::multimap<std::wstring, std::wstring>& items,
                          const std::wstring& path, wchar_t delimiter, wchar_t separator) {
  return mapToFileImpl<std::wstring>(items, path, delimiter, separator);
}

bool FileTools::find(const std::string& path, const std::string& text,
                     std::set<SearchResult>& results) {
  return findImpl(path, text, results);
}
bool FileTools::find(const std::wstring& path, const std::wstring& text,
                     std::set<SearchResult>& results) {
  return findImpl(path, text, results);
}

// The same value that wide reads filter out.
wchar_t FileTools::BOM() { return kBOM; }

}  // namespace ZorvatCorelib
