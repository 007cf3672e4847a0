#pragma once
// A buffer that touches an inaccessible page: at its end (a read or write
// past the last byte faults) or at its start (one before the first byte
// faults). Size 0 is allowed. Such a fault ends the program at once with a
// line that names it.
//
// GuardedObject puts one object in such a buffer, whose pages become
// inaccessible too as soon as the object is destroyed: a touch of the
// object after its destructor ends the program the same way.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

class GuardedBuffer {
 public:
  enum Guard { AfterEnd, BeforeStart };
  GuardedBuffer(std::size_t size, Guard guard);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

  // Makes the buffer's own pages inaccessible as well; a touch of them
  // ends the program with a line that says it touched a destroyed object.
  void Retire();

 private:
  void* base_ = nullptr;
  std::uintptr_t guard_ = 0;  // the inaccessible page
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

template <typename T>
class GuardedObject {
 public:
  // Constructs the object at the start of a page of its own.
  template <typename... Args>
  explicit GuardedObject(Args&&... args) : pages_(sizeof(T), GuardedBuffer::BeforeStart) {
    object_ = std::construct_at(reinterpret_cast<T*>(pages_.Data()), std::forward<Args>(args)...);
  }
  ~GuardedObject() { Destroy(); }
  GuardedObject(const GuardedObject&) = delete;
  GuardedObject& operator=(const GuardedObject&) = delete;

  // Null once destroyed.
  T* Get() const { return object_; }
  T* operator->() const { return object_; }

  // Runs the destructor, then makes the object's pages inaccessible; they
  // are given back only with this holder.
  void Destroy() {
    if (T* object = std::exchange(object_, nullptr)) {
      std::destroy_at(object);
      pages_.Retire();
    }
  }

 private:
  GuardedBuffer pages_;
  T* object_ = nullptr;
};
