#include "ui/Boundary.h"

#include <vector>

extern "C" {
HMODULE BoundaryRelease = nullptr;
}

namespace {

// The library's calls from outside all come on the thread of its windows.
int depth = 0;
std::vector<std::function<void()>> atExit;

void RunExitWork() {
  while (!atExit.empty()) {
    std::vector<std::function<void()>> now;
    now.swap(atExit);
    for (auto& work : now) {
      try {
        work();
      } catch (...) {
        // Documented: dropped; the boundary's caller must go on.
      }
    }
  }
}

}  // namespace

TBoundary::TBoundary() noexcept { ++depth; }

TBoundary::~TBoundary() {
  if (depth == 1) RunExitWork();
  --depth;
}

int TBoundary::Depth() { return depth; }

void AtOutermostExit(std::function<void()> work) {
  atExit.push_back(std::move(work));
  if (depth == 0) RunExitWork();
}

void ReleaseOnReturn(HMODULE module) {
  if (depth == 0) {
    FreeLibrary(module);
    return;
  }
  BoundaryRelease = module;
}
