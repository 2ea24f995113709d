#include <gtest/gtest.h>

#include <memory>

#include "common/SmartPointer.h"

namespace {

using Zorvat::SmartPointer;

// Counts its destructions, so that a test can see an object deleted twice or never.
class Tracked {
 public:
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  virtual ~Tracked() { ++*deaths_; }

 private:
  int* deaths_;
};

class Derived : public Tracked {
 public:
  using Tracked::Tracked;
};

TEST(SmartPointer, EmptyAndNullHoldersAreNullAndReleaseNothing) {
  SmartPointer<Tracked> empty;
  SmartPointer<Tracked> fromNull(nullptr);
  EXPECT_TRUE(empty.isNull());
  EXPECT_TRUE(fromNull.isNull());
  EXPECT_EQ(nullptr, fromNull.get());
  EXPECT_TRUE(empty.equals(fromNull));
  SmartPointer<Tracked> copy(fromNull);
  copy.dispose();
  fromNull.setNull();
  fromNull.kill();
  EXPECT_TRUE(copy.isNull());
}

TEST(SmartPointer, LastHolderDeletesTheObjectOnce) {
  int deaths = 0;
  {
    SmartPointer<Tracked> a(new Derived(&deaths));
    {
      SmartPointer<Tracked> b(a);
      SmartPointer<Tracked> c;
      c = b;
      EXPECT_TRUE(c.equals(a));
      EXPECT_FALSE(c.isNull());
    }
    EXPECT_EQ(0, deaths);
    EXPECT_FALSE(a.isNull());
  }
  EXPECT_EQ(1, deaths);
}

TEST(SmartPointer, SetNullAndDisposeLetGoOfOneShareOnly) {
  int deaths = 0;
  SmartPointer<Tracked> a(new Tracked(&deaths));
  SmartPointer<Tracked> b(a);
  a.setNull();
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(nullptr, a.get());
  EXPECT_EQ(0, deaths);
  EXPECT_FALSE(b.isNull());
  b.dispose();
  EXPECT_EQ(1, deaths);
  b.dispose();
  EXPECT_EQ(1, deaths);
}

TEST(SmartPointer, KillDeletesOnceAndOtherHoldersSeeNull) {
  int deaths = 0;
  auto* object = new Tracked(&deaths);
  SmartPointer<Tracked> killer(object);
  SmartPointer<Tracked> second(killer);
  auto third = std::make_unique<SmartPointer<Tracked>>(second);

  killer.kill();
  EXPECT_EQ(1, deaths);
  EXPECT_TRUE(killer.isNull());
  EXPECT_EQ(nullptr, killer.get());
  EXPECT_TRUE(second.isNull());
  EXPECT_TRUE(third->isNull());
  // The stale address stays, so the two survivors still compare equal.
  EXPECT_EQ(object, second.get());
  EXPECT_TRUE(second.equals(*third));
  EXPECT_FALSE(second.equals(killer));

  // The survivors free the count between them (the leak checker of the sanitizer build
  // catches a count left behind, and a double free of it) and never delete again.
  third.reset();
  second.kill();
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(1, deaths);
}

TEST(SmartPointer, KillOfTheOnlyHolderFreesEverything) {
  int deaths = 0;
  SmartPointer<Tracked> only(new Tracked(&deaths));
  only.kill();
  EXPECT_EQ(1, deaths);
  EXPECT_TRUE(only.isNull());
  only.kill();
  EXPECT_EQ(1, deaths);
}

TEST(SmartPointer, SelfAssignmentChangesNothing) {
  int deaths = 0;
  SmartPointer<Tracked> a(new Tracked(&deaths));
  SmartPointer<Tracked>& alias = a;
  a = alias;
  EXPECT_FALSE(a.isNull());
  EXPECT_EQ(0, deaths);
  a.dispose();
  EXPECT_EQ(1, deaths);
}

TEST(SmartPointer, AssignmentFromKilledHolderMakesTargetNullAndJoinsTheCount) {
  int deaths = 0;
  int otherDeaths = 0;
  SmartPointer<Tracked> a(new Tracked(&deaths));
  SmartPointer<Tracked> b(a);
  SmartPointer<Tracked> target(new Tracked(&otherDeaths));
  a.kill();
  target = b;
  EXPECT_EQ(1, otherDeaths);
  EXPECT_TRUE(target.isNull());
  EXPECT_TRUE(target.equals(b));
  SmartPointer<Tracked> copy(target);
  EXPECT_TRUE(copy.isNull());
  // b, target and copy share the count of the killed object; whichever goes last frees it.
  b.dispose();
  target.setNull();
  EXPECT_EQ(1, deaths);
}

TEST(SmartPointer, EqualsComparesObjectsNotHolders) {
  int deaths = 0;
  SmartPointer<Tracked> a(new Tracked(&deaths));
  SmartPointer<Tracked> b(new Tracked(&deaths));
  SmartPointer<Tracked> a2(a);
  EXPECT_TRUE(a.equals(a2));
  EXPECT_FALSE(a.equals(b));
}

class ThrowingOnDelete {
 public:
  explicit ThrowingOnDelete(int* deaths) : deaths_(deaths) {}
  virtual ~ThrowingOnDelete() noexcept(false) {
    ++*deaths_;
    throw 42;
  }

 private:
  int* deaths_;
};

TEST(SmartPointer, ThrowingDestructorStillEmptiesTheHolder) {
  int deaths = 0;
  SmartPointer<ThrowingOnDelete> released(new ThrowingOnDelete(&deaths));
  EXPECT_NO_THROW(released.dispose());
  EXPECT_TRUE(released.isNull());
  SmartPointer<ThrowingOnDelete> killed(new ThrowingOnDelete(&deaths));
  SmartPointer<ThrowingOnDelete> other(killed);
  EXPECT_NO_THROW(killed.kill());
  EXPECT_TRUE(other.isNull());
  EXPECT_EQ(2, deaths);
}

// An object that holds holders itself, as the poller's object graphs do.
class Node {
 public:
  virtual ~Node() = default;
  SmartPointer<Node> link;
};

TEST(SmartPointer, KillOfObjectHoldingItselfLeavesNoCountBehind) {
  SmartPointer<Node> outer(new Node);
  outer.get()->link = outer;
  // Deleting the object releases its own share while the kill runs; the kill must see
  // that nobody is left and free the count (the leak checker would report it).
  outer.kill();
  EXPECT_TRUE(outer.isNull());
}

TEST(SmartPointer, AssignmentFromHolderOwnedByTheOldObject) {
  SmartPointer<Node> head(new Node);
  head.get()->link = SmartPointer<Node>(new Node);
  Node* second = head.get()->link.get();
  // The source lives inside the object the target lets go of.
  head = head.get()->link;
  EXPECT_EQ(second, head.get());
  EXPECT_FALSE(head.isNull());
}

}  // namespace
