#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corelib/base/SharedString.h"

namespace {

using ZorvatCorelib::SharedString;

// The banks are process-wide, so every test uses texts no other test holds.

TEST(SharedStringTest, EqualTextsShareOneEntry) {
  SharedString a(std::string("share-one-entry"));
  SharedString b(std::string("share-one-entry"));
  EXPECT_EQ(a.getIndex(), b.getIndex());
  EXPECT_EQ(2u, a.getCount());
  EXPECT_EQ(0, a.compare(b));

  b.clear();
  EXPECT_EQ(SharedString::kNoIndex, b.getIndex());
  EXPECT_EQ(1u, a.getCount());
  EXPECT_EQ("share-one-entry", a.get());
}

TEST(SharedStringTest, CopyAndAssignmentCountHolders) {
  SharedString a(std::string("count-holders-a"));
  {
    SharedString copy(a);
    EXPECT_EQ(2u, a.getCount());
    EXPECT_EQ("count-holders-a", copy.get());
  }
  EXPECT_EQ(1u, a.getCount());

  SharedString other(std::string("count-holders-b"));
  SharedString keeper(other);  // keeps "count-holders-b" stored after `other` moves on
  other = a;
  EXPECT_EQ(2u, a.getCount());
  EXPECT_EQ(1u, keeper.getCount()) << "assignment must release the old text";
  EXPECT_EQ("count-holders-a", other.get());
}

TEST(SharedStringTest, ReleasedIndexesAreReusedInReleaseOrder) {
  SharedString first(std::string("reuse-first"));
  SharedString second(std::string("reuse-second"));
  const auto firstIndex = first.getIndex();
  const auto secondIndex = second.getIndex();
  first.clear();
  second.clear();

  // Other tests may have left older indexes in the free list; those come first. Ours must then
  // come back in the order they were released, before any fresh index.
  std::vector<SharedString> fresh;
  std::vector<std::uint64_t> seen;
  for (int i = 0; i < 100000 && seen.size() < 2; ++i) {
    fresh.emplace_back(std::string("reuse-fresh-") + std::to_string(i));
    const auto index = fresh.back().getIndex();
    if (index == firstIndex || index == secondIndex) seen.push_back(index);
  }
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(firstIndex, seen[0]);
  EXPECT_EQ(secondIndex, seen[1]);
}

// Regression: setting a holder to its own stored text released (and deleted) that text before
// copying it.
TEST(SharedStringTest, SettingOwnTextIsSafeAndChangesNothing) {
  SharedString narrow(std::string("own-text-narrow"));
  const auto narrowIndex = narrow.getIndex();
  narrow.set(narrow.get());
  EXPECT_EQ(narrowIndex, narrow.getIndex());
  EXPECT_EQ(1u, narrow.getCount());
  EXPECT_EQ("own-text-narrow", narrow.get());
  narrow = narrow.get();
  EXPECT_EQ(narrowIndex, narrow.getIndex());
  EXPECT_EQ("own-text-narrow", narrow.get());

  SharedString wide(std::wstring(L"own-text-wide"));
  const auto wideIndex = wide.getIndex();
  wide.set(wide.getW());
  wide = wide.getW();
  EXPECT_EQ(wideIndex, wide.getIndex());
  EXPECT_EQ(1u, wide.getCount());
  EXPECT_EQ(L"own-text-wide", wide.getW());
}

TEST(SharedStringTest, SelfAssignmentKeepsTheText) {
  SharedString only(std::string("self-assign"));
  const auto index = only.getIndex();
  SharedString& alias = only;
  only = alias;
  EXPECT_EQ(index, only.getIndex());
  EXPECT_EQ(1u, only.getCount());
  EXPECT_EQ("self-assign", only.get());

  SharedString twin(only);
  twin = only;  // same entry: the count must stay at two holders
  EXPECT_EQ(2u, only.getCount());
}

TEST(SharedStringTest, SwitchingKindReleasesTheOldText) {
  SharedString keeper(std::string("switch-kind"));
  SharedString holder(keeper);
  holder.set(std::wstring(L"switch-kind"));
  EXPECT_TRUE(holder.isWide());
  EXPECT_EQ(1u, keeper.getCount());
  EXPECT_EQ(L"switch-kind", holder.getW());
  EXPECT_EQ("", holder.get());
  EXPECT_EQ(L"", keeper.getW());
}

TEST(SharedStringTest, EmptyTextIsAValueNotNothing) {
  SharedString empty(std::string(""));
  SharedString nothing;
  EXPECT_NE(SharedString::kNoIndex, empty.getIndex());
  EXPECT_EQ(0u, empty.getLength());
  EXPECT_EQ(1, empty.compare(nothing));
  EXPECT_EQ(-1, nothing.compare(empty));
  EXPECT_EQ(0, nothing.compare(SharedString()));
}

TEST(SharedStringTest, CompareOrdersKindsThenCharacters) {
  const SharedString nothing;
  const SharedString abc(std::string("cmp-abc"));
  const SharedString abd(std::string("cmp-abd"));
  const SharedString ab(std::string("cmp-ab"));
  const SharedString high(std::string("cmp-\xE9"));  // above every ASCII byte when unsigned
  const SharedString wideAbc(std::wstring(L"cmp-abc"));
  const SharedString wideAb(std::wstring(L"cmp-ab"));

  struct CompareCase {
    const char* name;
    const SharedString& left;
    const SharedString& right;
    int sign;
  };
  const CompareCase cases[] = {
      {"nothing < narrow", nothing, abc, -1},
      {"narrow > nothing", abc, nothing, 1},
      {"narrow < wide, same letters", abc, wideAbc, -1},
      {"wide > narrow", wideAb, abc, 1},
      {"abc < abd", abc, abd, -1},
      {"abd > abc", abd, abc, 1},
      {"prefix first", ab, abc, -1},
      {"longer after prefix", abc, ab, 1},
      {"bytes compare unsigned", high, abc, 1},
      {"wide prefix first", wideAb, wideAbc, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = c.left.compare(c.right);
    EXPECT_EQ(c.sign, (result > 0) - (result < 0));
  }
}

TEST(SharedStringTest, LessPtrPutsNullFirstAndComparesContent) {
  const SharedString::less_ptr less;
  const std::string a = "a", b = "b", ab = "ab", high = "\xE9";
  EXPECT_TRUE(less(static_cast<const std::string*>(nullptr), &a));
  EXPECT_FALSE(less(&a, static_cast<const std::string*>(nullptr)));
  EXPECT_FALSE(
      less(static_cast<const std::string*>(nullptr), static_cast<const std::string*>(nullptr)));
  EXPECT_TRUE(less(&a, &b));
  EXPECT_TRUE(less(&a, &ab));
  EXPECT_FALSE(less(&ab, &a));
  EXPECT_TRUE(less(&b, &high));
  const std::string aCopy = "a";
  EXPECT_FALSE(less(&a, &aCopy));
  EXPECT_FALSE(less(&aCopy, &a));
}

// At the end of a program clearAll() frees every stored text; holders destroyed afterwards
// (statics of other modules) must not touch the freed texts. Runs in a child process because
// clearAll() empties the banks of the whole process.
TEST(SharedStringDeathTest, ReleasingAfterClearAllIsHarmless) {
  EXPECT_EXIT(
      {
        auto* a = new SharedString(std::string("after-clear-all"));
        auto* b = new SharedString(*a);
        SharedString::clearAll();
        delete b;
        delete a;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
