/*
 * Tests how Flex reads single feature lines through the probe's readLine. It covers positional
 * fields, expiry dates, key versus name=value fields, where a line ends, and locks and floating.
 * It also covers asset ids, token bases and pools, vendor strings, AUTH blocks and ppu customers.
 * readLine takes the text after the line keyword, with true for an UPGRADE line, and leaves
 * lineEnd at the end of the line it read. customerId_ is static on the probe, so the fixture
 * clears it before and after every test.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/DateTime.h"
#include "seatrak/tests/FlexTestSupport.h"

namespace {

using SeatrakTest::FlexProbe;
using Zorvat::DateTime;
using Zorvat::Feature;
using Zorvat::Flex;

class FlexLineTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  FlexLineTest() { FlexProbe::customerId_.clear(); }
  ~FlexLineTest() override { FlexProbe::customerId_.clear(); }

  // Local midnight of a day; each dated expiry here is compared with the midnight after the named
  // day.
  static DateTime localDay(int year, int month, int day) {
    DateTime date(std::int64_t{0});
    date.set(year, month, day, 0, 0, 0, false);
    return date;
  }

  FlexProbe flex_;
};

// The vendor field fills daemon, vendor and the name generator's vendor attribute. 1.0 is stored
// as "1", permanent gives DateTime::Max, and HOSTID=ANY becomes the lock string 7=ANY.
TEST_F(FlexLineTest, ReadsThePositionalFieldsOfAFeatureLine) {
  const Flex::FeatureRef f = flex_.readLine("f1 vend 1.0 permanent uncounted KEY1 HOSTID=ANY\n");
  EXPECT_EQ("f1", f->getName());
  EXPECT_EQ("vend", f->getDaemon());
  EXPECT_EQ("vend", f->getVendor());
  EXPECT_EQ("vend", f->getNameGenerator().getAttribute("vendor"));
  EXPECT_EQ("1", f->getVersion());
  EXPECT_EQ(DateTime::Max, f->getExpiry().getInternalTime());
  EXPECT_EQ(Feature::kUncounted, f->getLicenses());
  EXPECT_EQ("KEY1", f->getKey());
  EXPECT_EQ("7=ANY", f->getLockString());
}

// With the upgrade flag the fields are old version, new version, expiry, count and key. Trailing
// zeros go, so 2.50 becomes 2.5.
TEST_F(FlexLineTest, UpgradeLineHasAnOldVersion) {
  const Flex::FeatureRef u = flex_.readLine("u vend 1.0 2.50 31-dec-2025 3 K\n", true);
  EXPECT_EQ("1", u->getOldVersion());
  EXPECT_EQ("2.5", u->getVersion());
  EXPECT_EQ(3, u->getLicenses());
  EXPECT_EQ("K", u->getKey());
}

struct ExpiryCase {
  const char* word;
  int year;  // 0: never expires
  int month;
  int day;
};

// The whole named day is valid, so a date expires at the following midnight.
const ExpiryCase kExpiries[] = {
    {"31-dec-25", 2026, 1, 1}, {"15-mar-2024", 2024, 3, 16}, {"1-jan-2038", 0, 0, 0},
    {"1-jan-0", 0, 0, 0},      {"1-JAN-0000", 0, 0, 0},      {"01-JAN-9999", 0, 0, 0},
    {"01-jan-9999", 0, 0, 0},  {"PERMANENT", 0, 0, 0},       {"0", 0, 0, 0},
    {"28-feb-37", 2037, 3, 1}, {"1-jan-99", 1999, 1, 2},
};

// Two-digit years widen: 25 to 2025, 37 to 2037 and 99 to 1999. Year 0 or 9999 in any spelling,
// 1-jan-2038, PERMANENT and 0 all mean no expiry. 28-feb-37 expires on 1 March.
TEST_F(FlexLineTest, ReadsExpiryDates) {
  for (const ExpiryCase& c : kExpiries) {
    SCOPED_TRACE(c.word);
    const Flex::FeatureRef f = flex_.readLine(std::string("f v 1 ") + c.word + " 1 K\n");
    if (c.year == 0) {
      EXPECT_EQ(DateTime::Max, f->getExpiry().getInternalTime());
    } else {
      EXPECT_EQ(localDay(c.year, c.month, c.day), f->getExpiry());
    }
  }
  // 38 widens to 1938: long expired, not never.
  const Flex::FeatureRef old = flex_.readLine("f v 1 1-jan-38 1 K\n");
  EXPECT_LT(old->getExpiry(), DateTime());
}

struct KeyCase {
  const char* line;
  const char* key;
};

// A name=value field or SUPERSEDE after the count is not taken as the key. The key falls back to
// undef, also when the line or the whole text ends after the count.
const KeyCase kKeys[] = {
    {"f v 1 permanent 1 KEY9 SIGN=abc\n", "KEY9"},
    {"f v 1 permanent 1 VENDOR_STRING=x\n", "undef"},
    {"f v 1 permanent 1 SIGN=abc\n", "undef"},
    {"f v 1 permanent 1 SUPERSEDE\n", "undef"},
    {"f v 1 permanent 1 KEY9\n", "KEY9"},
    {"f v 1 permanent 1 KEY9", "KEY9"},
    {"f v 1 permanent 1\n", "undef"},
};

TEST_F(FlexLineTest, TellsKeyFromNameValueFields) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.key, flex_.readLine(c.line)->getKey());
  }
}

// Each first line stops before the FEATURE line that follows, even with an empty value after = or
// an AUTH block left open at the line end. lineEnd is then exactly the first line's length.
TEST_F(FlexLineTest, LineEndsAtItsOwnLineEnd) {
  const std::string next = "FEATURE g v 1 permanent 2 KEYG\n";
  const std::string lines[] = {"f v 1 permanent 1\n", "f v 1\n", "f v 1 permanent 1 SIGN=\n",
                               "f v 1 permanent 1 K HOSTID=\n", "f v 1 permanent 1 K AUTH={ x=(\n"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const Flex::FeatureRef f = flex_.readLine(line + next);
    EXPECT_EQ(line.size(), flex_.lineEnd);
    EXPECT_EQ("f", f->getName());
  }
  // With only name, vendor and version given, the count is kNotReported and the line never
  // expires.
  const Flex::FeatureRef shortLine = flex_.readLine("f v 1\n" + next);
  EXPECT_EQ(Feature::kNotReported, shortLine->getLicenses());
  EXPECT_EQ(DateTime::Max, shortLine->getExpiry().getInternalTime());
}

// locks is the expected lock string; floating says whether the line must land in floatingIds_
// rather than lockedIds_.
struct LockCase {
  const char* fields;
  const char* locks;
  bool floating;
};

// Lock parts are number=value pairs joined by commas, with blanks allowed around the =.
// HOSTID=FOO=bar gives 11=FOO. ANY=x, DEMO, an empty DEMO= and a SIGN field with no host id make
// the line float.
const LockCase kLocks[] = {
    {"HOSTID=ANY", "7=ANY", false},
    {"HOSTID=ID=1234", "7=1234", false},
    {"HOSTID=\"ID=12 DISPLAY=pc1\"", "7=12,4=pc1", false},
    {"feat_hostid=HOSTNAME=h1", "6=h1", false},
    {"HOSTID=FOO=bar", "11=FOO", false},
    {"HOSTID=ANY=x", "1=x", true},
    {"HOSTID=\"DEMO=\"", "2", true},
    {"USER = jo", "10=jo", false},
    {"DEMO", "2", true},
    {"SIGN=xyz", "99", true},
};

TEST_F(FlexLineTest, ReadsLocksAndWhetherTheLineFloats) {
  for (const LockCase& c : kLocks) {
    SCOPED_TRACE(c.fields);
    // A fresh probe per case, so the id maps hold only this case's line.
    FlexProbe flex;
    const Flex::FeatureRef f =
        flex.readLine(std::string("f v 1 permanent 2 K asset_info=A1 ") + c.fields + "\n");
    EXPECT_EQ(c.locks, f->getLockString());
    EXPECT_EQ(c.floating ? 1u : 0u, flex.floatingIds_.count("f"));
    EXPECT_EQ(c.floating ? 0u : 1u, flex.lockedIds_.count("f"));
  }
}

// The asset id is added to the displayed name. The record under f1 and A1 keeps the name, stored
// version, count, the floating flag, and ei NA since the line gives no ei.
TEST_F(FlexLineTest, AssetIdNamesTheLineAndKeepsItsRecord) {
  const Flex::FeatureRef f = flex_.readLine("f1 v 2.0 permanent 4 K asset_info=\"A1\"\n");
  EXPECT_EQ("f1 (ID=A1)", f->getName());
  const Flex::IdRecord& record = flex_.floatingIds_.at("f1").at("A1");
  EXPECT_EQ("f1", record.name);
  EXPECT_EQ("2", record.version);
  EXPECT_EQ(4, record.licenses);
  EXPECT_TRUE(record.floating);
  EXPECT_EQ("NA", record.ei);
}

// Any one of the three markers makes a line a token base, while a plain NOTICE does not. Token
// bases, b3 with its asset id among them, get no entry in floatingIds_.
TEST_F(FlexLineTest, MarkedLinesBecomeTokenBases) {
  flex_.readLine("b1 v 1 permanent 9 K vendor_info=\"Main Token Feature\"\n");
  flex_.readLine("b2 v 1 permanent 9 K NOTICE=\"Tokens licenses\"\n");
  flex_.readLine("b3 v 1 permanent 9 K asset_info=\"Token Pool\"\n");
  flex_.readLine("b4 v 1 permanent 9 K NOTICE=\"plain\"\n");
  EXPECT_EQ(3u, flex_.tokenBases_.size());
  EXPECT_EQ(0u, flex_.tokenBases_.count("b4"));
  EXPECT_TRUE(flex_.floatingIds_.empty());
}

struct TokenCase {
  const char* name;
  const char* vendorString;
  const char* pool;  // "" when the line draws on no pool
  long long cost;
};

// The pool is the first word when a cost follows, or the name after GROUP:. The cost is the last
// number, the BLV: value, or the number after the feature name. Without a cost there is no pool
// and the cost is 1.
const TokenCase kTokens[] = {
    {"base item and last number", "VENDOR_STRING=\"tokens 5\"", "tokens", 5},
    {"base item without a cost", "VENDOR_STRING=\"tokens\"", "", 1},
    {"group and blv", "VENDOR_STRING=\"GROUP:pool,x BLV:7\"", "pool", 7},
    {"feature name then cost", "VENDOR_STRING=\"GROUP:pool f1 3:x\"", "pool", 3},
    {"comma form", "VENDOR_STRING=GROUP:p,2:F1", "p", 2},
};

TEST_F(FlexLineTest, VendorStringGivesTokenPoolAndCost) {
  for (const TokenCase& c : kTokens) {
    SCOPED_TRACE(c.name);
    FlexProbe flex;
    // The tokens base line is read first in each case, with its own count of 50.
    flex.readLine("tokens v 1 permanent 50 K NOTICE=\"Tokens licenses\"\n");
    const Flex::FeatureRef f =
        flex.readLine(std::string("f1 v 1 permanent 1 ") + c.vendorString + " SIGN=x\n");
    EXPECT_EQ(c.pool, f->getTokenPool());
    EXPECT_EQ(c.cost, f->getTokenCost());
  }
}

// An unquoted comma-form vendor string ends at the line end instead of taking X Y from the next
// line.
TEST_F(FlexLineTest, CommaFormOfAVendorStringStopsAtTheLineEnd) {
  const Flex::FeatureRef f = flex_.readLine("f1 v 1 permanent 1 VENDOR_STRING=GROUP:p,2:f1\nX Y\n");
  EXPECT_EQ("p", f->getTokenPool());
  EXPECT_EQ(2, f->getTokenCost());
  EXPECT_EQ(std::string("f1 v 1 permanent 1 VENDOR_STRING=GROUP:p,2:f1\n").size(), flex_.lineEnd);
}

// sd= moves the expiry out to its day when that is later. 1-2-2030 is read day first, giving the
// midnight of 2 February 2030. The 2031 line keeps its own, later expiry.
TEST_F(FlexLineTest, VendorStringExtendsExpiryAndSetsEi) {
  const Flex::FeatureRef f =
      flex_.readLine("f v 1 1-jan-2025 1 K VENDOR_STRING=\"vi=1:ei=E7:sd=1-2-2030:\"\n");
  EXPECT_EQ("E7", f->getEi());
  EXPECT_EQ(localDay(2030, 2, 2), f->getExpiry());
  const Flex::FeatureRef later =
      flex_.readLine("g v 1 1-jan-2031 1 K VENDOR_STRING=\"sd=1-2-2030\"\n");
  EXPECT_EQ(localDay(2031, 1, 2), later->getExpiry());
}

// The AUTH block maps daemon other to vendor realv, so a later line of daemon other reports realv
// as its vendor while its daemon stays other. A block cut off at the text end maps third to the
// line's own vendor v.
TEST_F(FlexLineTest, AuthBlockNamesTheRealVendor) {
  flex_.readLine("a realv 1 permanent 1 K AUTH={ other=( lk=1 ) }\n");
  EXPECT_EQ("realv", flex_.authVendors_.at("other"));
  const Flex::FeatureRef t =
      flex_.readLine("t other 1 permanent 1 K VENDOR_STRING=\"GROUP:p 2\"\n");
  EXPECT_EQ("realv", t->getVendor());
  EXPECT_EQ("other", t->getDaemon());
  // A block cut off at the end of the text ends there.
  flex_.readLine("b v 1 permanent 1 K AUTH={ third=( lk=2");
  EXPECT_EQ("v", flex_.authVendors_.at("third"));
}

// A customer with a ppu: value takes over even when one is set, so C2 replaces C1. ppuCustomers_
// keeps both pairs in line order, the first with ppu 0.
TEST_F(FlexLineTest, PpuVendorStringsChooseTheCustomer) {
  flex_.readLine("f v 1 permanent 1 K VENDOR_STRING=\"customer:C1 ppu:0\"\n");
  EXPECT_EQ("C1", FlexProbe::customerId_);
  const Flex::FeatureRef g =
      flex_.readLine("g v 1 permanent 1 K VENDOR_STRING=\"customer:C2 ppu:4\"\n");
  EXPECT_EQ("C2", FlexProbe::customerId_);
  EXPECT_EQ(4, g->getPpu());
  ASSERT_EQ(2u, flex_.ppuCustomers_.size());
  EXPECT_EQ("0", flex_.ppuCustomers_[0].second);
}

// A customer without ppu is taken only while none is set yet, so L2 leaves L1 in place.
TEST_F(FlexLineTest, LocalCustomerIsTakenWhenNoneIsKnown) {
  flex_.readLine("f v 1 permanent 1 K VENDOR_STRING=\"customer:L1 ei=E2\"\n");
  EXPECT_EQ("L1", FlexProbe::customerId_);
  flex_.readLine("g v 1 permanent 1 K VENDOR_STRING=\"customer:L2\"\n");
  EXPECT_EQ("L1", FlexProbe::customerId_);
}

// With setTokenBased, both lines of f are kept under its name in tokenLines_, whatever their
// versions.
TEST_F(FlexLineTest, TokenBasedTypeKeepsEveryLineByName) {
  flex_.setTokenBased();
  flex_.readLine("f v 1 permanent 1 K\n");
  flex_.readLine("f v 2 permanent 1 K\n");
  EXPECT_EQ(2u, flex_.tokenLines_.at("f").size());
}

}  // namespace
