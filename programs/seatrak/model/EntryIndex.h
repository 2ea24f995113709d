#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "common/SmartPointer.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"

namespace Zorvat {

// Answers Feature::findEntry for one entry list without reading the whole list for every
// question: a poll compares every entry of a feature with the entries of the previous poll,
// and a feature can hold thousands. Short lists are scanned as findEntry scans them; from
// kIndexFrom entries on, a hash table gives the first entry with the user, display, host and
// handle asked for, as the scan would.
//
// The index reads the list and its entries in place: while it is in use the list may only
// grow (each new entry reported through added()), and the user, display, host and handle of
// its entries must not change. One thread, like the data model.
class EntryIndex {
 public:
  // Lists shorter than this are scanned.
  static constexpr std::size_t kIndexFrom = 16;

  explicit EntryIndex(const EntryList& entries) : entries_(entries) {
    if (entries_.size() >= kIndexFrom) indexFrom(0);
  }
  EntryIndex(const EntryIndex&) = delete;
  EntryIndex& operator=(const EntryIndex&) = delete;

  // The first entry of the list with exactly this user, display and host and whose handle
  // reads handle ("0" for an entry without one); null when there is none.
  SmartPointer<Entry> find(const std::string& user, const std::string& display,
                           const std::string& host, const std::string& handle) const {
    if (indexed_ == 0) return Feature::findEntry(entries_, user, display, host, handle);
    const auto found = first_.find(Key{user, display, host, handle});
    return found == first_.end() ? SmartPointer<Entry>() : entries_[found->second];
  }

  // Takes in the entries appended to the list since the index last looked.
  void added() {
    if (indexed_ != 0) {
      indexFrom(indexed_);
    } else if (entries_.size() >= kIndexFrom) {
      indexFrom(0);
    }
  }

 private:
  struct Key {
    std::string_view user;
    std::string_view display;
    std::string_view host;
    std::string_view handle;
    bool operator==(const Key& other) const {
      return user == other.user && display == other.display && host == other.host &&
             handle == other.handle;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      const std::hash<std::string_view> hash;
      std::size_t value = hash(key.user);
      for (const std::string_view part : {key.display, key.host, key.handle}) {
        value = value * 1000003u ^ hash(part);
      }
      return value;
    }
  };

  void indexFrom(std::size_t start) {
    for (std::size_t i = start; i < entries_.size(); ++i) {
      if (entries_[i].isNull()) continue;
      const Entry& entry = *entries_[i].get();
      // An entry without a handle answers to "0", as Entry::hasHandle says.
      const std::string& handle = entry.getStoredHandle();
      first_.emplace(Key{entry.getUser(), entry.getDisplay(), entry.getHost(),
                         handle.empty() ? std::string_view("0") : std::string_view(handle)},
                     i);
    }
    indexed_ = entries_.size();
  }

  const EntryList& entries_;
  // Entries taken into first_; 0 while the list is scanned.
  std::size_t indexed_ = 0;
  std::unordered_map<Key, std::size_t, KeyHash> first_;
};

}  // namespace Zorvat
