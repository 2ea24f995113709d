#pragma once

#include <cstdint>
#include <string>

namespace ZorvatCorelib {

// A holder of an interned text. Every distinct text is stored once in a process-wide bank (one
// bank for narrow, one for wide texts) and a holder keeps only the bank index of its text, so
// copying a holder is a counter increment and holders of the same text compare equal without
// looking at the characters. A holder holds one narrow text, one wide text, or nothing.
//
// The banks are process-wide and unguarded: use shared strings from one thread only. The banks
// live until the process ends; clearAll() frees their texts at the very end of a program, after
// which no holder may be read, compared or set (releasing one is harmless).
class SharedString {
 public:
  // One bank entry: the stored copy (null once released) and the number of its holders.
  struct StringPointer {
    std::string* text;
    std::uint32_t count;
  };
  struct WStringPointer {
    std::wstring* text;
    std::uint32_t count;
  };

  // Orders pointers to texts by content: null first, then by characters (narrow as unsigned
  // bytes, wide by signed character value), a proper prefix before the longer text.
  struct less_ptr {
    bool operator()(const std::string* a, const std::string* b) const;
    bool operator()(const std::wstring* a, const std::wstring* b) const;
  };

  // The index of a holder that holds nothing.
  static constexpr std::uint64_t kNoIndex = ~static_cast<std::uint64_t>(0);

  SharedString();
  SharedString(const SharedString& other);
  explicit SharedString(const std::string& text);
  explicit SharedString(const std::wstring& text);
  SharedString& operator=(const SharedString& other);
  SharedString& operator=(const std::string& text);
  SharedString& operator=(const std::wstring& text);
  virtual ~SharedString();

  // Makes this holder hold the text. Setting a holder to the text it already holds (its own
  // stored copy included) changes nothing.
  void set(const std::string& text);
  void set(const std::wstring& text);
  // Releases the text; the holder then holds nothing.
  void clear();

  // The stored text, or an empty text when the holder holds nothing or a text of the other kind.
  const std::string& get() const;
  const std::wstring& getW() const;

  // Negative, zero or positive: nothing < any narrow text < any wide text; texts of one kind
  // compare by characters, then by length.
  std::int32_t compare(const SharedString& other) const;

  bool isWide() const { return wide_; }
  // kNoIndex when the holder holds nothing.
  std::uint64_t getIndex() const { return index_; }
  // Length in characters of the text; 0 when the holder holds nothing.
  std::uint64_t getLength() const { return length_; }
  // Number of holders sharing this holder's bank entry; 0 when the holder holds nothing.
  std::uint32_t getCount() const;

  // Deletes the stored text of every entry of both banks. For the end of a program only.
  static void clearAll();

 private:
  // Counts this holder in (retain) or out (release) of its bank entry.
  void retain();
  void release();

  bool wide_;
  std::uint64_t index_;
  std::uint64_t length_;
};

}  // namespace ZorvatCorelib
