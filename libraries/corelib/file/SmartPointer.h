#pragma once

#include <cstdint>
#include <exception>
#include <type_traits>

#include "corelib/base/Exception.h"

namespace ZorvatCorelib {

// The marker whose address every intact SmartPointer carries as its tag. Its value is never
// read; a pointer whose tag holds any other address has been overwritten.
extern int SecurityInt;

// Shared owning pointer of the core library: every holder of one object shares one heap count,
// and the last holder to let go deletes the object through its virtual destructor. Every use
// checks the tag and the count first and throws InvalidPointer for a damaged or stale pointer
// instead of touching freed memory; use through a null pointer throws NullPointer.
//
// The count is a plain integer: a pointer and all its copies belong to one thread at a time.
// REQUIRES: T has a virtual destructor.
template <class T>
class SmartPointer {
 public:
  // The held object's destructor threw while the last holder let go; a core-library exception
  // it threw is attached as contained exception. The object's memory is released all the same
  // and the pointer is null afterwards.
  class DeleteFailed : public Exception {
   public:
    DeleteFailed() { name_ = "DeleteFailed"; }
  };
  // The tag was overwritten, or the count marks an object destroyed while still shared.
  class InvalidPointer : public Exception {
   public:
    InvalidPointer() { name_ = "InvalidPointer"; }
  };
  class NullPointer : public Exception {
   public:
    NullPointer() { name_ = "NullPointer"; }
  };

  SmartPointer() = default;
  // Takes the object over with a count of 1; a null object gives a null pointer.
  explicit SmartPointer(T* object) {
    if (object == nullptr) return;
    try {
      count_ = new std::int32_t(1);
    } catch (...) {
      delete object;
      throw;
    }
    object_ = object;
  }
  SmartPointer(const SmartPointer& other) { *this = other; }
  SmartPointer& operator=(const SmartPointer& other) {
    if (this == &other) return *this;
    clear();
    other.check();
    object_ = other.object_;
    count_ = other.count_;
    if (count_ != nullptr) ++*count_;
    return *this;
  }
  // Lets go as clear() does. Errors are thrown, except while another exception unwinds the
  // stack, when throwing would end the process.
  ~SmartPointer() noexcept(false) {
    if (std::uncaught_exceptions() == 0) {
      clear();
      return;
    }
    try {
      clear();
    } catch (...) {
    }
  }

  T* operator->() const {
    check();
    if (object_ == nullptr) throw NullPointer();
    return object_;
  }
  T& operator*() const { return *operator->(); }
  bool isNull() const { return object_ == nullptr; }

  // Lets go of the object, deleting it when this was the last holder, and leaves a null
  // pointer. A damaged pointer throws InvalidPointer and is left as it was.
  void clear() {
    static_assert(std::has_virtual_destructor_v<T>, "held classes need a virtual destructor");
    if (object_ == nullptr || count_ == nullptr) {
      object_ = nullptr;
      count_ = nullptr;
      return;
    }
    if (tag_ != &SecurityInt) throw InvalidPointer();
    T* const object = object_;
    std::int32_t* const count = count_;
    object_ = nullptr;
    count_ = nullptr;
    if (*count < 0) {
      // Destroyed before while shared: only the count is left to release.
      if (++*count == 0) delete count;
      return;
    }
    if (--*count > 0) return;
    delete count;
    try {
      delete object;
    } catch (const Exception& cause) {
      DeleteFailed failed;
      failed.addContained(cause);
      throw failed;
    } catch (...) {
      throw DeleteFailed();
    }
  }

 protected:
  void check() const {
    if (tag_ != &SecurityInt || (count_ != nullptr && *count_ < 0)) throw InvalidPointer();
  }

  T* object_ = nullptr;
  std::int32_t* count_ = nullptr;
  const void* tag_ = &SecurityInt;
};

}  // namespace ZorvatCorelib
