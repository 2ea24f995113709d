/*
 * Tests SmartPointer, a shared pointer that counts its holders and deletes the object when the
 * last holder lets go. It also refuses use once its tag field stops pointing at SecurityInt, or
 * once the shared count is negative. Node counts the live objects, so the fixture can check for
 * leaks, and the Damaged subclass reaches the protected fields to stage those broken states.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/file/SmartPointer.h"

namespace {

using ZorvatCorelib::SmartPointer;

// Counts the live objects; a node may be told to throw from its destructor.
struct Node {
  static int live;
  explicit Node(int v, int throws = 0) : value(v), throwing(throws) { ++live; }
  // noexcept(false) lets the destructor throw instead of ending the program, which is what the
  // DeleteFailed test needs.
  virtual ~Node() noexcept(false) {
    --live;
    if (throwing == 1) {
      throw ZorvatCorelib::Exception("node % failed", ZorvatCorelib::ParamStream() << value);
    }
    // A std::string is not a library Exception, so the DeleteFailed it causes holds no contained
    // exceptions.
    if (throwing == 2) throw std::string("plain");
  }
  int value;
  int throwing;
};
int Node::live = 0;

using Pointer = SmartPointer<Node>;

// Reaches the fields to damage a pointer as stray writes would.
class Damaged : public Pointer {
 public:
  using Pointer::Pointer;
  // A tag that points at itself no longer matches the address of SecurityInt, which marks the
  // pointer as damaged.
  void overwriteTag() { tag_ = &tag_; }
  void restoreTag() { tag_ = &ZorvatCorelib::SecurityInt; }
  // As if the object had been destroyed for all holders at once.
  void markDestroyed() {
    // Deleting the object and negating the shared count is the state that every holder of a
    // destroyed object sees.
    delete object_;
    *count_ = -*count_;
  }
  int count() const { return *count_; }
};

class SmartPointerTest : public ::testing::Test {
 protected:
  void SetUp() override { Node::live = 0; }
  // Each test must leave no Node alive, which proves that every object was deleted exactly once.
  void TearDown() override { EXPECT_EQ(0, Node::live); }
};

TEST_F(SmartPointerTest, LastHolderDeletesTheObject) {
  Pointer first(new Node(7));
  {
    Pointer second = first;
    EXPECT_EQ(7, second->value);
    first.clear();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(1, Node::live);
    EXPECT_EQ(7, (*second).value);
  }
  EXPECT_EQ(0, Node::live);
}

TEST_F(SmartPointerTest, NullPointersCopyAndClearQuietly) {
  Pointer empty;
  Pointer copy(empty);
  EXPECT_TRUE(copy.isNull());
  copy.clear();
  EXPECT_TRUE(Pointer(nullptr).isNull());
  EXPECT_THROW(static_cast<void>(empty->value), Pointer::NullPointer);
}

TEST_F(SmartPointerTest, AssignmentSharesAndReleasesTheOldObject) {
  Damaged a(new Node(1));
  Pointer b(new Node(2));
  Pointer c = b;
  Pointer& self = c;
  c = self;
  EXPECT_EQ(2, c->value);
  c = a;
  EXPECT_EQ(2, a.count());
  EXPECT_EQ(2, Node::live);
  // b was the last holder of Node 2, since c already moved to a; the assignment deletes it,
  // leaving 1 live object and 3 holders of Node 1.
  b = a;
  EXPECT_EQ(1, Node::live);
  EXPECT_EQ(3, a.count());
}

TEST_F(SmartPointerTest, OverwrittenTagIsCaughtOnEveryUse) {
  Damaged damaged(new Node(3));
  damaged.overwriteTag();
  EXPECT_THROW(static_cast<void>(damaged->value), Pointer::InvalidPointer);
  EXPECT_THROW(Pointer copy(damaged), Pointer::InvalidPointer);
  try {
    damaged.clear();
    FAIL() << "no exception";
  } catch (Pointer::InvalidPointer& e) {
    EXPECT_EQ("InvalidPointer", e.getName());
  }
  // Nothing was released: once mended the pointer still holds its object.
  damaged.restoreTag();
  EXPECT_EQ(3, damaged->value);
  EXPECT_EQ(1, damaged.count());
}

TEST_F(SmartPointerTest, DestroyedWhileSharedCountRefusesUseAndReleasesOnlyTheCount) {
  Damaged damaged(new Node(5));
  Pointer copy = damaged;
  damaged.markDestroyed();
  EXPECT_EQ(0, Node::live);
  EXPECT_THROW(static_cast<void>(copy->value), Pointer::InvalidPointer);
  EXPECT_THROW(Pointer another(copy), Pointer::InvalidPointer);
  copy.clear();
  EXPECT_TRUE(copy.isNull());
  // Clearing a holder of a destroyed object only steps the negative count toward zero, here from
  // -2 to -1, and deletes nothing.
  EXPECT_EQ(-1, damaged.count());
}

TEST_F(SmartPointerTest, ThrowingDestructorBecomesDeleteFailedWithItsCause) {
  Pointer p(new Node(6, 1));
  try {
    p.clear();
    FAIL() << "no exception";
  } catch (Pointer::DeleteFailed& e) {
    EXPECT_EQ("DeleteFailed", e.getName());
    EXPECT_TRUE(e.haveContainedException("Exception"));
  }
  // The pointer is null even when the delete failed, so it is not released a second time.
  EXPECT_TRUE(p.isNull());

  Pointer q(new Node(8, 2));
  try {
    q.clear();
    FAIL() << "no exception";
  } catch (Pointer::DeleteFailed& e) {
    EXPECT_TRUE(e.getContainedExceptions().empty());
  }
}

}  // namespace
