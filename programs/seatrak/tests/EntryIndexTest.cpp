/*
 * Checks that EntryIndex returns exactly the entry that the linear Feature::findEntry scan returns
 * for the same user, display, host and handle. makeList builds lists with repeated keys and null
 * holders, kProbes is a fixed set of lookups, and expectSameAnswers runs every probe through both
 * paths. One test indexes finished lists of several lengths; the other grows the list one append
 * at a time and tells the index of each append.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatrak/model/Entry.h"
#include "seatrak/model/EntryIndex.h"
#include "seatrak/model/Feature.h"

namespace {

using Zorvat::Entry;
using Zorvat::EntryIndex;
using Zorvat::EntryList;
using Zorvat::Feature;
using Zorvat::SmartPointer;

// Each call builds a new Entry, so the identity check in expectSameAnswers can tell equal entries
// apart.
SmartPointer<Entry> entry(const std::string& user, const std::string& display,
                          const std::string& host, const std::string& handle) {
  SmartPointer<Entry> made(new Entry());
  made.get()->setUser(user);
  made.get()->setDisplay(display);
  made.get()->setHost(host);
  made.get()->setHandle(handle);
  return made;
}

// A list with repeated keys (the first must win), entries without handle (they answer to
// "0"), a handle "0" written out, values that differ only in one field, and null holders.
EntryList makeList(int copies) {
  EntryList list;
  for (int i = 0; i < copies; ++i) {
    const std::string n = std::to_string(i % 7);
    // Keys repeat once copies exceeds 7 because names use i % 7; when i % 3 == 0 the handle is
    // empty, e.g. i = 0 gives user0/disp0/host0 with "" and then "0", the same key twice.
    list.push_back(entry("user" + n, "disp" + n, "host" + n, i % 3 == 0 ? "" : "h" + n));
    list.push_back(entry("user" + n, "disp" + n, "host" + n, "0"));
    list.push_back(entry("user" + n, "", "host" + n, "h" + n));
    if (i % 5 == 0) list.emplace_back();
  }
  return list;
}

struct Probe {
  const char* user;
  const char* display;
  const char* host;
  const char* handle;
};
// The user3/h3 probe matches only at i = 10 (10 % 7 == 3, 10 % 3 != 0), since i = 3 gives an empty
// handle and an empty display; user6 needs at least 7 copies.
const Probe kProbes[] = {
    {"user0", "disp0", "host0", "0"},  {"user1", "disp1", "host1", "h1"},
    {"user1", "disp1", "host1", "0"},  {"user1", "", "host1", "h1"},
    {"user1", "disp1", "host2", "h1"}, {"user6", "disp6", "host6", ""},
    {"nobody", "", "", "0"},           {"user3", "disp3", "host3", "h3"},
};

// The index must give exactly the entry (the same object) that the plain scan gives.
void expectSameAnswers(const EntryList& list, const EntryIndex& index) {
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(std::string(p.user) + "/" + p.display + "/" + p.host + "/" + p.handle);
    const SmartPointer<Entry> scanned =
        Feature::findEntry(list, p.user, p.display, p.host, p.handle);
    const SmartPointer<Entry> indexed = index.find(p.user, p.display, p.host, p.handle);
    // Nullness and the raw pointer must both agree, so an equal but different object from the
    // index fails.
    EXPECT_EQ(scanned.isNull(), indexed.isNull());
    EXPECT_EQ(scanned.get(), indexed.get());
  }
}

TEST(EntryIndex, AnswersAsTheScanForShortAndLongLists) {
  // One copy gives 4 entries (3 plus a null holder at i = 0); 40 copies give 128.
  for (const int copies : {1, 3, 5, 6, 40}) {
    SCOPED_TRACE(copies);
    const EntryList list = makeList(copies);
    const EntryIndex index(list);
    expectSameAnswers(list, index);
  }
}

TEST(EntryIndex, EntriesAddedAfterwardsAreFoundAcrossTheIndexThreshold) {
  EntryList list;
  EntryIndex index(list);
  const EntryList source = makeList(20);
  for (const SmartPointer<Entry>& added : source) {
    list.push_back(added);
    index.added();
    // Checking after each append covers every list size from 1 to 64: 20 passes of 3 entries plus
    // null holders at i = 0, 5, 10 and 15.
    expectSameAnswers(list, index);
  }
  // Confirms the list grew past kIndexFrom, so lookups were compared on both sides of it.
  EXPECT_GT(list.size(), EntryIndex::kIndexFrom);
}

}  // namespace
