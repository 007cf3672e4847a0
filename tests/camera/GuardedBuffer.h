#pragma once
// A buffer that touches an inaccessible page: at its end (a read or write
// past the last byte faults) or at its start (one before the first byte
// faults). Size 0 is allowed. Such a fault ends the program at once with a
// line that names it.

#include <cstddef>
#include <cstdint>

class GuardedBuffer {
 public:
  enum Guard { AfterEnd, BeforeStart };
  GuardedBuffer(std::size_t size, Guard guard);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  void* base_ = nullptr;
  std::uintptr_t guard_ = 0;  // the inaccessible page
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};
