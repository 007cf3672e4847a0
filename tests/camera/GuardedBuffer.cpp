#include "GuardedBuffer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// The inaccessible ranges of the live buffers: their guard pages and the
// pages of retired ones.
struct Guarded {
  std::uintptr_t First, End;  // [first byte, one past the last)
  const GuardedBuffer* Owner;
  const char* What;           // what a touch of the range is, for the line
};
std::mutex guardsLock;
std::vector<Guarded> guards;

// An access to a guarded range ends the program at once with a line that
// says so: left to itself, the fault would start Wine's debugger, which
// waits until the test's time runs out.
LONG CALLBACK OnGuardTouched(EXCEPTION_POINTERS* fault) {
  const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
  if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const std::uintptr_t at = record.ExceptionInformation[1];
  const char* what = nullptr;
  {
    std::lock_guard lock(guardsLock);
    const auto hit = std::find_if(guards.begin(), guards.end(),
                                  [at](const Guarded& g) { return at >= g.First && at < g.End; });
    if (hit != guards.end()) what = hit->What;
  }
  if (!what) return EXCEPTION_CONTINUE_SEARCH;
  std::fprintf(stderr, "\nFAILED: a %s %s, at %p\n", record.ExceptionInformation[0] == 1 ? "write" : "read", what,
               reinterpret_cast<void*>(at));
  std::fflush(stderr);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

void Watch(std::uintptr_t first, std::size_t size, const GuardedBuffer* owner, const char* what) {
  static const PVOID handler = AddVectoredExceptionHandler(1, OnGuardTouched);
  (void)handler;
  std::lock_guard lock(guardsLock);
  guards.push_back({first, first + size, owner, what});
}

void Forget(const GuardedBuffer* owner) {
  std::lock_guard lock(guardsLock);
  std::erase_if(guards, [owner](const Guarded& g) { return g.Owner == owner; });
}

std::size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t size, Guard guard) : size_(size) {
  const std::size_t page = PageSize();
  const std::size_t dataPages = (size + page - 1) / page;
  const std::size_t total = (dataPages + 1) * page;
  base_ = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!base_) throw std::runtime_error("VirtualAlloc failed");
  auto* bytes = static_cast<std::uint8_t*>(base_);
  DWORD old = 0;
  std::uint8_t* guardPage = guard == AfterEnd ? bytes + dataPages * page : bytes;
  if (!VirtualProtect(guardPage, page, PAGE_NOACCESS, &old)) {
    VirtualFree(base_, 0, MEM_RELEASE);
    throw std::runtime_error("VirtualProtect failed");
  }
  data_ = guard == AfterEnd ? guardPage - size : bytes + page;
  guard_ = reinterpret_cast<std::uintptr_t>(guardPage);
  Watch(guard_, page, this, "outside a guarded buffer (its inaccessible page)");
}

GuardedBuffer::~GuardedBuffer() {
  Forget(this);
  VirtualFree(base_, 0, MEM_RELEASE);
}

void GuardedBuffer::Retire() {
  if (size_ == 0) return;
  const std::size_t page = PageSize();
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data_) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data_) + size_ + page - 1) / page * page;
  DWORD old = 0;
  if (!VirtualProtect(reinterpret_cast<void*>(first), end - first, PAGE_NOACCESS, &old))
    throw std::runtime_error("VirtualProtect failed");
  Watch(first, end - first, this, "of an object after its destructor had run");
}
