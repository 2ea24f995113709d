#pragma once

#include "common/SmartPointer.h"
#include "seatrak/model/ComparisonPointer.h"

namespace Zorvat {

// Owning, counted holder of a Feature that orders like the feature it holds: a
// SmartPointer<Feature> (shared count, kill) and at the same time a ComparisonPointer<Feature>
// (the feature order), both always pointing to the same feature. Feature sets hold their
// features in this form, and every producer and consumer passes features so.
//
// Besides the shared count, every holder reports itself to the feature (T::joinHolder and
// T::leaveHolder). A package and its components hold each other; the feature uses these
// reports to free such a pair once only the components' links still hold the package.
// Hold features through this class only: a plain SmartPointer<Feature> copied from it keeps
// the feature alive without being counted there.
//
// Not thread-safe, like SmartPointer: all holders of one feature belong to one thread.
template <typename T>
class SmartComparisonPointer : public SmartPointer<T>, public ComparisonPointer<T> {
 public:
  SmartComparisonPointer() = default;
  // Takes ownership of object (which may be null).
  explicit SmartComparisonPointer(T* object)
      : SmartPointer<T>(object), ComparisonPointer<T>(object) {
    if (isLive()) T::joinHolder(object);
  }
  SmartComparisonPointer(const SmartComparisonPointer& other)
      : SmartPointer<T>(other), ComparisonPointer<T>(other) {
    if (isLive()) T::joinHolder(get());
  }
  SmartComparisonPointer& operator=(const SmartComparisonPointer& other) {
    if (&other == this) return *this;
    // Read first: other may live inside the feature let go of below.
    T* const old = get();
    T* const object = other.get();
    if (old == object) {
      // Same feature through another holder: the counts stay as they are.
      SmartPointer<T>::operator=(other);
      return *this;
    }
    // Join the new feature before letting go of the old one: the old one may own it.
    if (other.isLive()) T::joinHolder(object);
    const bool onlyLinksLeft = isLive() && T::leaveHolder(old);
    SmartPointer<T>::operator=(other);
    this->pointer_ = object;
    // Still alive here: the links that hold it are left.
    if (onlyLinksLeft) T::releaseLinkedOnly(old);
    return *this;
  }
  ~SmartComparisonPointer() override { release(); }

  // Null only when no feature is held: a feature killed through another holder still counts
  // (unlike SmartPointer::isNull); ask isLive() before touching it.
  bool isNull() const override { return get() == nullptr; }
  // Lets go of the feature (the last holder deletes it); the holder is empty afterwards.
  void setNull() override { release(); }
  // Deletes the feature at once for every holder, as SmartPointer::kill does.
  void kill() override {
    this->pointer_ = nullptr;
    SmartPointer<T>::kill();
  }
  using SmartPointer<T>::equals;
  using ComparisonPointer<T>::equals;
  // Same address.
  bool equals(const SmartComparisonPointer& other) const { return get() == other.get(); }

  T* operator->() const override { return get(); }
  T& operator*() const override { return *get(); }

  // The feature, unchecked.
  T* get() const { return SmartPointer<T>::get(); }
  // A feature is held and has not been killed.
  bool isLive() const { return !SmartPointer<T>::isNull(); }

 private:
  void release() {
    T* const old = get();
    const bool onlyLinksLeft = isLive() && T::leaveHolder(old);
    this->pointer_ = nullptr;
    SmartPointer<T>::setNull();
    if (onlyLinksLeft) T::releaseLinkedOnly(old);
  }
};

}  // namespace Zorvat
