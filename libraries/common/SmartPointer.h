#pragma once

#include <cstdint>

namespace Zorvat {

// Shared owning holder. All holders of one object share one heap-held count; the object is
// deleted when the last owner lets go, or at once for every holder when any one of them
// calls kill. After a kill the other holders keep only a share of the count, report
// isNull() and free the count when the last of them lets go.
//
// Count values: n > 0 live object with n holders; 0 only while kill deletes the object of
// the last holder; -m < 0 object killed, m holders still refer to the count.
//
// T is deleted through a T*, so a T used as a base needs a virtual destructor. The count is
// neither locked nor atomic: all holders of one object belong to one thread.
template <typename T>
class SmartPointer {
 public:
  SmartPointer() = default;
  // Takes ownership of object (which may be null).
  explicit SmartPointer(T* object) : object_(object) {
    if (object_ != nullptr) count_ = new std::int64_t(1);
  }
  SmartPointer(const SmartPointer& other) : object_(other.object_), count_(other.count_) { join(); }
  SmartPointer& operator=(const SmartPointer& other) {
    if (&other == this) return *this;
    // Join the new object before letting go of the old one: the old object may own `other`.
    T* object = other.object_;
    std::int64_t* count = other.count_;
    if (count != nullptr) *count += *count >= 0 ? 1 : -1;
    release();
    object_ = object;
    count_ = count;
    return *this;
  }
  virtual ~SmartPointer() { release(); }

  void dispose() {
    if (object_ != nullptr) release();
  }
  // True when empty or when the object was killed through another holder.
  virtual bool isNull() const { return object_ == nullptr || (count_ != nullptr && *count_ <= 0); }
  virtual void setNull() { release(); }
  // Deletes the object now, for every holder, and empties this holder.
  virtual void kill() {
    T* object = object_;
    std::int64_t* count = count_;
    object_ = nullptr;
    count_ = nullptr;
    if (count == nullptr) return;
    if (*count <= 0) {
      // Killed before through another holder: only our share of the count is left.
      dropShare(count);
    } else if (*count == 1) {
      *count = 0;
      destroy(object);
      delete count;
    } else {
      destroy(object);
      // Read again: the object's destructor may have released holders of itself.
      *count = 1 - *count;
      if (*count == 0) delete count;
    }
  }
  // Compares raw addresses only: two empty holders are equal, and so are two holders of
  // one killed object.
  virtual bool equals(const SmartPointer& other) const { return object_ == other.object_; }
  // The stored address, unchecked; after a kill through another holder it names no live
  // object, so ask isNull() first.
  T* get() const { return object_; }

 private:
  void join() {
    if (count_ != nullptr) *count_ += *count_ >= 0 ? 1 : -1;
  }
  // Lets go of this holder's share and empties the holder. Fields are cleared first so that
  // a destructor reaching back into this holder sees it empty.
  void release() {
    T* object = object_;
    std::int64_t* count = count_;
    object_ = nullptr;
    count_ = nullptr;
    if (object == nullptr || count == nullptr) return;
    if (*count >= 0) {
      if (--*count == 0) {
        destroy(object);
        delete count;
      }
    } else {
      dropShare(count);
    }
  }
  static void dropShare(std::int64_t* count) {
    if (++*count == 0) delete count;
  }
  // An exception from the object's destructor must not leave the holders half released.
  static void destroy(T* object) {
    try {
      delete object;
    } catch (...) {
    }
  }

  T* object_ = nullptr;
  std::int64_t* count_ = nullptr;
};

}  // namespace Zorvat
