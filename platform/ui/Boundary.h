#pragma once
// The calls into this library from outside: every function that the system
// or a host calls on its own (an export, a callback handed to a host, a
// window or hook procedure) keeps a TBoundary open for its whole body, so
// the library knows whether code of its own runs further down the thread's
// stack. What must wait until none does (freeing the objects whose handlers
// were running, letting the library itself go) is left to the end of the
// outermost boundary (AtOutermostExit).
//
// An entry that may be the outermost one when the library lets itself go
// is made with the boundary_entry macro (ui/BoundaryEntry.h): it calls its
// body and, when ReleaseOnReturn asked for it, returns to its caller
// through FreeLibrary, so that no instruction of the library runs after
// its last reference is gone.

#include <windows.h>

#include <functional>

class TBoundary {
 public:
  TBoundary() noexcept;
  // The outermost one runs what was left for its end first, still open
  // while it does (a call that comes meanwhile is nested).
  ~TBoundary();
  TBoundary(const TBoundary&) = delete;
  TBoundary& operator=(const TBoundary&) = delete;

  // How many boundaries are open on the calling thread.
  static int Depth();
};

// work runs at the end of the outermost boundary open now, after what was
// left before it; at once when none is open. What it throws is dropped.
void AtOutermostExit(std::function<void()> work);

// From work left for the outermost end: the entry that opened that
// boundary returns to its caller through FreeLibrary(module), taking one
// reference of the library away after its last instruction has run. With
// no boundary open the reference goes at once.
void ReleaseOnReturn(HMODULE module);

// The reference the entry lets go on its way out (set by ReleaseOnReturn,
// taken by the entry).
extern "C" HMODULE BoundaryRelease;
