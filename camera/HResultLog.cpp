/*
 * Keeps failed HRESULTs in a fixed ring of 64 entries whose texts are cut to size, so nothing is
 * taken from the heap. Each failure is printed to the debugger before it is stored, and the slim
 * lock covers only the ring and its two counters.
 */
#include "HResultLog.h"

#include <cwchar>

namespace {

constexpr int kTextChars = 64;  // with the terminating null

struct TEntry {
  wchar_t Step[kTextChars];
  wchar_t Call[kTextChars];
  HRESULT Result;
};

// A ring of the newest failures: ringNext is where the next one goes,
// ringCount how many are kept. A slim lock guards it (it needs no set-up).
SRWLOCK ringLock = SRWLOCK_INIT;
TEntry ring[HResultLogCapacity];
std::size_t ringNext = 0;
std::size_t ringCount = 0;

class TRingGuard {
 public:
  TRingGuard() { AcquireSRWLockExclusive(&ringLock); }
  ~TRingGuard() { ReleaseSRWLockExclusive(&ringLock); }
  TRingGuard(const TRingGuard&) = delete;
  TRingGuard& operator=(const TRingGuard&) = delete;
};

void CopyCut(wchar_t (&to)[kTextChars], const wchar_t* from) {
  // When the source has 63 or more characters, wcsncpy writes no terminator, so the last slot is
  // set explicitly.
  std::wcsncpy(to, from ? from : L"", kTextChars - 1);
  to[kTextChars - 1] = L'\0';
}

}  // namespace

HRESULT LogHResult(const wchar_t* step, const wchar_t* call, HRESULT hr) noexcept {
  if (SUCCEEDED(hr)) return hr;
  TEntry entry;
  CopyCut(entry.Step, step);
  CopyCut(entry.Call, call);
  entry.Result = hr;

  // Room for two cut texts of 63 characters, the fixed words and eight hex digits; swprintf
  // truncates anything longer.
  wchar_t line[2 * kTextChars + 48];
  std::swprintf(line, sizeof line / sizeof line[0], L"Vistelo: %ls: %ls failed, HRESULT 0x%08lX\n", entry.Step,
                entry.Call, static_cast<unsigned long>(hr));
  OutputDebugStringW(line);

  // The lock is taken only after formatting and output, so the debugger call runs outside it.
  TRingGuard guard;
  ring[ringNext] = entry;
  ringNext = (ringNext + 1) % HResultLogCapacity;
  if (ringCount < HResultLogCapacity) ++ringCount;
  return hr;
}

std::vector<THResultFailure> RecentHResultFailures() {
  std::vector<THResultFailure> failures;
  TRingGuard guard;
  failures.reserve(ringCount);
  // Example: ringNext 3 with 64 kept gives first = 3, the oldest survivor; ringNext 5 with 5 kept
  // gives first = 0.
  const std::size_t first = (ringNext + HResultLogCapacity - ringCount) % HResultLogCapacity;
  for (std::size_t i = 0; i < ringCount; ++i) {
    const TEntry& entry = ring[(first + i) % HResultLogCapacity];
    failures.push_back({entry.Step, entry.Call, entry.Result});
  }
  return failures;
}

void ClearHResultFailures() {
  TRingGuard guard;
  ringNext = 0;
  ringCount = 0;
}
