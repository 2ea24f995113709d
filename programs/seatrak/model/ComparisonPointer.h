#pragma once

namespace Zorvat {

// Non-owning pointer whose relational operators compare the objects pointed to, so that
// pointers can key ordered containers by the value of what they point to. Instantiated for
// Feature, whose order (Feature::compare) it uses; the operators dereference both pointers,
// so neither may be null.
//
// The operations a SmartComparisonPointer must answer for itself (destruction, access and
// the null state) are virtual; comparison, identity and assignment are the same for both.
template <typename T>
class ComparisonPointer {
 public:
  ComparisonPointer() = default;
  explicit ComparisonPointer(T* object) : pointer_(object) {}
  ComparisonPointer(const ComparisonPointer& other) = default;
  // Never deletes the object.
  virtual ~ComparisonPointer() = default;

  ComparisonPointer& operator=(const ComparisonPointer& other) {
    pointer_ = other.pointer_;
    return *this;
  }
  ComparisonPointer& operator=(T* object) {
    pointer_ = object;
    return *this;
  }

  // Like the pointer it is, a const holder gives access to a non-const object.
  virtual T* operator->() const { return pointer_; }
  virtual T& operator*() const { return *pointer_; }
  virtual bool isNull() const { return pointer_ == nullptr; }
  // Forgets the object without deleting it.
  virtual void setNull() { pointer_ = nullptr; }

  // Same address; two pointers to distinct but equal objects are == and not equals().
  bool equals(const ComparisonPointer& other) const { return pointer_ == other.pointer_; }
  int compare(const ComparisonPointer& other) const {
    return pointer_->compare(*other.pointer_, false);
  }
  bool operator<(const ComparisonPointer& other) const { return pointer_->isLess(*other.pointer_); }
  bool operator<=(const ComparisonPointer& other) const {
    return pointer_->isLess(*other.pointer_) || pointer_->isEqual(*other.pointer_);
  }
  bool operator>(const ComparisonPointer& other) const { return !(*this <= other); }
  bool operator>=(const ComparisonPointer& other) const {
    return pointer_->isGreater(*other.pointer_) || pointer_->isEqual(*other.pointer_);
  }
  bool operator==(const ComparisonPointer& other) const {
    return pointer_->isEqual(*other.pointer_);
  }
  bool operator!=(const ComparisonPointer& other) const { return !(*this == other); }

 protected:
  T* pointer_ = nullptr;
};

}  // namespace Zorvat
