#include "corelib/base/SharedString.h"

#include <algorithm>
#include <limits>
#include <list>
#include <map>
#include <vector>

namespace ZorvatCorelib {

namespace {

// The process-wide store of one kind of text. Created on first use and never destroyed, so
// holders built during static initialisation or destroyed at exit always find it.
template <typename Str, typename Pointer>
struct Bank {
  std::vector<Pointer> entries;                                     // by index
  std::map<const Str*, std::uint64_t, SharedString::less_ptr> map;  // stored text -> index
  std::list<std::uint64_t> free;  // released indexes, reused oldest first
  const Str empty;                // what get() returns when there is nothing to return
};

using NarrowBank = Bank<std::string, SharedString::StringPointer>;
using WideBank = Bank<std::wstring, SharedString::WStringPointer>;

NarrowBank& narrowBank() {
  static NarrowBank* bank = new NarrowBank();
  return *bank;
}

WideBank& wideBank() {
  static WideBank* bank = new WideBank();
  return *bank;
}

// Finds or stores the text and counts one more holder of it; returns its index.
template <typename Str, typename Pointer>
std::uint64_t acquire(Bank<Str, Pointer>& bank, const Str& text) {
  auto found = bank.map.find(&text);
  if (found != bank.map.end()) {
    ++bank.entries[found->second].count;
    return found->second;
  }
  std::uint64_t index;
  if (!bank.free.empty()) {
    index = bank.free.front();
    bank.free.pop_front();
  } else {
    index = bank.entries.size();
    bank.entries.push_back(Pointer{nullptr, 0});
  }
  Pointer& entry = bank.entries[index];
  entry.text = new Str(text);
  entry.count = 1;
  bank.map.emplace(entry.text, index);
  return index;
}

// Counts one holder less; the last one frees the stored text and its index.
template <typename Str, typename Pointer>
void releaseIndex(Bank<Str, Pointer>& bank, std::uint64_t index) {
  Pointer& entry = bank.entries[index];
  if (entry.count > 0) --entry.count;
  if (entry.count != 0) return;
  if (entry.text != nullptr) {
    bank.map.erase(entry.text);
    delete entry.text;
    entry.text = nullptr;
  }
  bank.free.push_back(index);
}

template <typename Str, typename Pointer>
const Str& storedText(const Bank<Str, Pointer>& bank, std::uint64_t index) {
  if (index >= bank.entries.size() || bank.entries[index].text == nullptr) return bank.empty;
  return *bank.entries[index].text;
}

// Negative, zero or positive by characters over the shorter length, then by length.
template <typename Str, typename Unit>
std::int32_t compareTexts(const Str& a, const Str& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const Unit x = static_cast<Unit>(a[i]);
    const Unit y = static_cast<Unit>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  const long long diff = static_cast<long long>(a.size()) - static_cast<long long>(b.size());
  constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
  constexpr long long kMin = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::clamp(diff, kMin, kMax));
}

}  // namespace

bool SharedString::less_ptr::operator()(const std::string* a, const std::string* b) const {
  if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
  return compareTexts<std::string, unsigned char>(*a, *b) < 0;
}

bool SharedString::less_ptr::operator()(const std::wstring* a, const std::wstring* b) const {
  if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
  return compareTexts<std::wstring, std::int32_t>(*a, *b) < 0;
}

SharedString::SharedString() : wide_(false), index_(kNoIndex), length_(0) {}

SharedString::SharedString(const SharedString& other)
    : wide_(other.wide_), index_(other.index_), length_(other.length_) {
  retain();
}

SharedString::SharedString(const std::string& text) : SharedString() { set(text); }

SharedString::SharedString(const std::wstring& text) : SharedString() { set(text); }

SharedString& SharedString::operator=(const SharedString& other) {
  // Holders of one entry (a holder and itself included) need no change; releasing first could
  // free the very entry about to be taken.
  if (wide_ == other.wide_ && index_ == other.index_) return *this;
  release();
  wide_ = other.wide_;
  index_ = other.index_;
  length_ = other.length_;
  retain();
  return *this;
}

SharedString& SharedString::operator=(const std::string& text) {
  set(text);
  return *this;
}

SharedString& SharedString::operator=(const std::wstring& text) {
  set(text);
  return *this;
}

SharedString::~SharedString() { release(); }

void SharedString::set(const std::string& text) {
  // Already holding this text (possibly the very stored copy passed in): releasing first could
  // delete the text before it is read, and would move the holder to another index.
  if (index_ != kNoIndex && !wide_ && index_ < narrowBank().entries.size() &&
      narrowBank().entries[index_].text != nullptr && *narrowBank().entries[index_].text == text) {
    return;
  }
  release();
  wide_ = false;
  length_ = text.size();
  index_ = acquire(narrowBank(), text);
}

void SharedString::set(const std::wstring& text) {
  if (index_ != kNoIndex && wide_ && index_ < wideBank().entries.size() &&
      wideBank().entries[index_].text != nullptr && *wideBank().entries[index_].text == text) {
    return;
  }
  release();
  wide_ = true;
  length_ = text.size();
  index_ = acquire(wideBank(), text);
}

void SharedString::clear() { release(); }

void SharedString::retain() {
  if (index_ == kNoIndex) return;
  if (wide_) {
    if (index_ < wideBank().entries.size()) ++wideBank().entries[index_].count;
  } else {
    if (index_ < narrowBank().entries.size()) ++narrowBank().entries[index_].count;
  }
}

void SharedString::release() {
  if (index_ == kNoIndex) return;
  if (wide_) {
    if (index_ >= wideBank().entries.size()) return;
    releaseIndex(wideBank(), index_);
  } else {
    if (index_ >= narrowBank().entries.size()) return;
    releaseIndex(narrowBank(), index_);
  }
  wide_ = false;
  index_ = kNoIndex;
  length_ = 0;
}

const std::string& SharedString::get() const {
  if (index_ == kNoIndex || wide_) return narrowBank().empty;
  return storedText(narrowBank(), index_);
}

const std::wstring& SharedString::getW() const {
  if (index_ == kNoIndex || !wide_) return wideBank().empty;
  return storedText(wideBank(), index_);
}

std::uint32_t SharedString::getCount() const {
  if (index_ == kNoIndex) return 0;
  if (wide_) {
    return index_ < wideBank().entries.size() ? wideBank().entries[index_].count : 0;
  }
  return index_ < narrowBank().entries.size() ? narrowBank().entries[index_].count : 0;
}

std::int32_t SharedString::compare(const SharedString& other) const {
  if (index_ == kNoIndex) return other.index_ == kNoIndex ? 0 : -1;
  if (other.index_ == kNoIndex) return 1;
  if (wide_ != other.wide_) return wide_ ? 1 : -1;
  if (index_ == other.index_) return 0;
  if (wide_) return compareTexts<std::wstring, std::int32_t>(getW(), other.getW());
  return compareTexts<std::string, unsigned char>(get(), other.get());
}

void SharedString::clearAll() {
  for (StringPointer& entry : narrowBank().entries) {
    delete entry.text;
    entry.text = nullptr;
  }
  for (WStringPointer& entry : wideBank().entries) {
    delete entry.text;
    entry.text = nullptr;
  }
}

}  // namespace ZorvatCorelib
