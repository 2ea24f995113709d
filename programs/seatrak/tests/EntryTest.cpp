/*
 * Checks Entry's defaults, its text setters, its lock string and how duplicate and the copy
 * constructor carry fields over. A new Entry has no lock and no licences, and reads its missing
 * handle as "0". Setters for names that reach the data log turn ':' into '_'. fullEntry fills
 * every field, and expectSameCheckout compares the fields that both duplicate and copying keep.
 * Handle, queued count and lock value are checked in each test, because duplicate changes them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "seatrak/model/Entry.h"

namespace {

using Zorvat::DateTime;
using Zorvat::Entry;
using Zorvat::SmartPointer;

TEST(Entry, NewEntryHasNoLockNoLicencesAndReadsHandleZero) {
  const Entry entry;
  EXPECT_EQ(0, entry.getLockType());
  EXPECT_EQ("0", entry.getLockString());
  EXPECT_EQ(0, entry.getLicenses());
  EXPECT_EQ(0, entry.getQueued());
  EXPECT_EQ(0, entry.getServerPort());
  EXPECT_EQ(0, entry.getLinger());
  EXPECT_FALSE(entry.isAlive());
  EXPECT_EQ("0", entry.getHandle());
  // An unset handle reads as "0" and matches "0", but an empty query does not match it.
  EXPECT_TRUE(entry.hasHandle("0"));
  EXPECT_FALSE(entry.hasHandle(""));
}

struct LockCase {
  int type;
  const char* value;
  const char* text;
};

TEST(Entry, LockStringAddsTheValueOnlyWhenThereIsOne) {
  // Type 99 with an empty value prints the type alone. Otherwise the value follows '=' unchanged,
  // so a value that begins with '=' gives the doubled "7==x".
  const LockCase cases[] = {{99, "", "99"}, {6, "alpha", "6=alpha"}, {7, "=x", "7==x"}};
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.text);
    Entry entry;
    entry.setLock(c.type, c.value);
    EXPECT_EQ(c.text, entry.getLockString());
  }
}

struct TextField {
  const char* name;
  // std::function wraps the member-function pointers, so one loop can drive every setter and
  // getter pair.
  std::function<void(Entry&, const std::string&)> set;
  std::function<std::string(const Entry&)> get;
  bool colonBecomesUnderscore;
};

// ':' separates data-log fields: the names that go there must lose it, the others not.
TEST(Entry, OnlyNamesThatReachTheDataLogLoseTheirColons) {
  const TextField fields[] = {
      {"user", &Entry::setUser, &Entry::getUser, true},
      {"host", &Entry::setHost, &Entry::getHost, true},
      {"display", &Entry::setDisplay, &Entry::getDisplay, true},
      {"server host", &Entry::setServerHost, &Entry::getServerHost, true},
      {"handle", &Entry::setHandle, &Entry::getHandle, false},
      {"feature name", &Entry::setFeatureName, &Entry::getFeatureName, false},
      {"pack", &Entry::setPack, &Entry::getPack, false},
      {"version", &Entry::setVersion, &Entry::getVersion, false},
  };
  for (const TextField& field : fields) {
    SCOPED_TRACE(field.name);
    Entry entry;
    field.set(entry, "a:b::c");
    // For the four fields flagged true, "a:b::c" reads back as "a_b__c", with each colon replaced
    // one for one.
    EXPECT_EQ(field.colonBecomesUnderscore ? "a_b__c" : "a:b::c", field.get(entry));
  }
}

Entry fullEntry() {
  Entry entry;
  entry.setFeatureName("solver");
  entry.setPack("pack1");
  entry.setUser("anna");
  entry.setHost("ws1");
  entry.setDisplay(":0");
  entry.setServerHost("lic1");
  entry.setServerPort(27000);
  entry.setHandle("h17");
  entry.setVersion("2.5");
  entry.setStartTime(DateTime(1700000000));
  entry.setLicenses(3);
  entry.setQueued(2);
  entry.setPrimeTime(1);
  entry.setLinger(60);
  entry.setAlive(true);
  entry.setLock(6, "alpha");
  return entry;
}

// Handle, queued count and lock value are left out because duplicate rewrites them; the start time
// is compared through getInternalTime.
void expectSameCheckout(const Entry& expected, const Entry& actual) {
  EXPECT_EQ(expected.getFeatureName(), actual.getFeatureName());
  EXPECT_EQ(expected.getPack(), actual.getPack());
  EXPECT_EQ(expected.getUser(), actual.getUser());
  EXPECT_EQ(expected.getHost(), actual.getHost());
  EXPECT_EQ(expected.getDisplay(), actual.getDisplay());
  EXPECT_EQ(expected.getServerHost(), actual.getServerHost());
  EXPECT_EQ(expected.getServerPort(), actual.getServerPort());
  EXPECT_EQ(expected.getVersion(), actual.getVersion());
  EXPECT_EQ(expected.getStartTime().getInternalTime(), actual.getStartTime().getInternalTime());
  EXPECT_EQ(expected.getLicenses(), actual.getLicenses());
  EXPECT_EQ(expected.getPrimeTime(), actual.getPrimeTime());
  EXPECT_EQ(expected.getLinger(), actual.getLinger());
  EXPECT_EQ(expected.isAlive(), actual.isAlive());
  EXPECT_EQ(expected.getLockType(), actual.getLockType());
}

TEST(Entry, DuplicatePrefixesTheHandleAndDropsQueuedAndLockValue) {
  const Entry source = fullEntry();
  // The prefix "base_" goes in front of the existing handle, so "h17" becomes "base_h17".
  const SmartPointer<Entry> copy = source.duplicate("base_");
  ASSERT_FALSE(copy.isNull());
  expectSameCheckout(source, *copy.get());
  EXPECT_EQ("base_h17", copy.get()->getHandle());
  // The copy starts with no queued requests. It keeps lock type 6 without its value "alpha", so
  // its lock string is "6" alone.
  EXPECT_EQ(0, copy.get()->getQueued());
  EXPECT_EQ("", copy.get()->getLockValue());
  EXPECT_EQ("6", copy.get()->getLockString());
  // The source is left as it was.
  EXPECT_EQ("h17", source.getHandle());
  EXPECT_EQ(2, source.getQueued());
  EXPECT_EQ("6=alpha", source.getLockString());
}

TEST(Entry, DuplicateOfAnEntryWithoutHandleIsThePrefixAlone) {
  Entry source;
  // Without a handle the prefix stands alone, giving "base_" and not "base_0"; an empty prefix
  // reads back as "0", as an unset handle does.
  EXPECT_EQ("base_", source.duplicate("base_").get()->getHandle());
  EXPECT_EQ("0", source.duplicate("").get()->getHandle());
}

TEST(Entry, CopyKeepsQueuedAndLockValue) {
  const Entry source = fullEntry();
  // Unlike duplicate, the copy constructor keeps the queued count, the lock value and the handle
  // as they were.
  const Entry copy(source);
  expectSameCheckout(source, copy);
  EXPECT_EQ(2, copy.getQueued());
  EXPECT_EQ("6=alpha", copy.getLockString());
  EXPECT_EQ("h17", copy.getHandle());
}

}  // namespace
