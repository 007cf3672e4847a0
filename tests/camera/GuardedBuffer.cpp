#include "GuardedBuffer.h"

#include <windows.h>

#include <stdexcept>

GuardedBuffer::GuardedBuffer(std::size_t size, Guard guard) : size_(size) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const std::size_t page = info.dwPageSize;
  const std::size_t dataPages = (size + page - 1) / page;
  const std::size_t total = (dataPages + 1) * page;
  base_ = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!base_) throw std::runtime_error("VirtualAlloc failed");
  auto* bytes = static_cast<std::uint8_t*>(base_);
  DWORD old = 0;
  if (guard == AfterEnd) {
    if (!VirtualProtect(bytes + dataPages * page, page, PAGE_NOACCESS, &old)) throw std::runtime_error("VirtualProtect");
    data_ = bytes + dataPages * page - size;
  } else {
    if (!VirtualProtect(bytes, page, PAGE_NOACCESS, &old)) throw std::runtime_error("VirtualProtect");
    data_ = bytes + page;
  }
}

GuardedBuffer::~GuardedBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
