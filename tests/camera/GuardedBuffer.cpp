#include "GuardedBuffer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// The inaccessible pages of the live buffers, as [first byte, one past the
// last).
std::mutex guardsLock;
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> guards;

// An access to a guard page ends the program at once with a line that
// says so: left to itself, the fault would start Wine's debugger, which
// waits until the test's time runs out.
LONG CALLBACK OnGuardTouched(EXCEPTION_POINTERS* fault) {
  const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
  if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const std::uintptr_t at = record.ExceptionInformation[1];
  bool guard = false;
  {
    std::lock_guard lock(guardsLock);
    guard = std::any_of(guards.begin(), guards.end(), [at](const auto& g) { return at >= g.first && at < g.second; });
  }
  if (!guard) return EXCEPTION_CONTINUE_SEARCH;
  std::fprintf(stderr, "\nFAILED: a %s outside a guarded buffer, at %p (its inaccessible page)\n",
               record.ExceptionInformation[0] == 1 ? "write" : "read", reinterpret_cast<void*>(at));
  std::fflush(stderr);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

void WatchGuard(std::uintptr_t first, std::size_t size) {
  static const PVOID handler = AddVectoredExceptionHandler(1, OnGuardTouched);
  (void)handler;
  std::lock_guard lock(guardsLock);
  guards.emplace_back(first, first + size);
}

void ForgetGuard(std::uintptr_t first) {
  std::lock_guard lock(guardsLock);
  std::erase_if(guards, [first](const auto& g) { return g.first == first; });
}

}  // namespace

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
  std::uint8_t* guardPage = guard == AfterEnd ? bytes + dataPages * page : bytes;
  if (!VirtualProtect(guardPage, page, PAGE_NOACCESS, &old)) throw std::runtime_error("VirtualProtect");
  data_ = guard == AfterEnd ? guardPage - size : bytes + page;
  guard_ = reinterpret_cast<std::uintptr_t>(guardPage);
  WatchGuard(guard_, page);
}

GuardedBuffer::~GuardedBuffer() {
  ForgetGuard(guard_);
  VirtualFree(base_, 0, MEM_RELEASE);
}
