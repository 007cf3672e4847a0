#pragma once
// The system objects this process holds: kernel handles, GDI objects and
// USER objects, for tests that look for leaks. Where the system keeps
// those counts (GetProcessHandleCount, GetGuiResources) they are taken
// from it. Under a system that answers 0 there (Wine), they are measured
// here instead: the handles from the system's list of open handles; the
// GDI objects that one watched module made through its imports and has not
// deleted (device contexts it got from windows included); the USER objects
// as the windows of this thread, message-only windows included.

#include <windows.h>

#include <memory>
#include <vector>

class ImportHook;

struct ObjectCounts {
  long Handles = 0;
  long Gdi = 0;
  long User = 0;
  bool operator==(const ObjectCounts&) const = default;
};

class ProcessObjects {
 public:
  // Watches module's GDI calls from now on (only where the system keeps no
  // GDI count).
  explicit ProcessObjects(HMODULE module);
  ~ProcessObjects();
  ProcessObjects(const ProcessObjects&) = delete;
  ProcessObjects& operator=(const ProcessObjects&) = delete;

  ObjectCounts Now() const;

 private:
  std::vector<std::unique_ptr<ImportHook>> hooks_;
};
