#pragma once
// The camera's one record of failed COM results. Every place that looks at
// an HRESULT, or drops one on purpose, hands it here with its context: the
// step (the operation of ours that made the call) and the call itself
// ("IMediaControl::Run"). A failure (a negative result) is written to the
// debugger's output (OutputDebugString) and kept among the most recent
// failures, which a test can read and clear. Successes, S_FALSE included,
// pass silently. Nothing here reaches the user and nothing changes a result.
//
// Any thread may report (the streaming thread does, on a failure only);
// reporting takes no memory from the heap.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

struct THResultFailure {
  std::wstring Step;  // each text cut to fit the record
  std::wstring Call;
  HRESULT Result;
};

// How many failures the record keeps; the oldest make room for new ones.
inline constexpr std::size_t HResultLogCapacity = 64;

// Records hr with its step and call when it is a failure; returns hr.
HRESULT LogHResult(const wchar_t* step, const wchar_t* call, HRESULT hr) noexcept;
// FAILED(hr), with hr recorded as LogHResult does.
inline bool LogFailed(const wchar_t* step, const wchar_t* call, HRESULT hr) noexcept {
  return FAILED(LogHResult(step, call, hr));
}

// The kept failures, oldest first.
std::vector<THResultFailure> RecentHResultFailures();
void ClearHResultFailures();
