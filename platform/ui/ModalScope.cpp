#include "ui/ModalScope.h"

#include <new>

namespace {

thread_local int depth = 0;
std::function<void()> endHandler;

struct Collect {
  HWND owner;
  std::vector<HWND>* windows;
};

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM data) {
  const auto* collect = reinterpret_cast<const Collect*>(data);
  if (hwnd == collect->owner || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
  try {
    collect->windows->push_back(hwnd);
  } catch (const std::bad_alloc&) {
    return FALSE;  // no exception crosses the system's frames
  }
  return TRUE;
}

}  // namespace

TModalScope::TModalScope(HWND owner) : active_(GetActiveWindow()), focus_(GetFocus()) {
  Collect collect{owner, &disabled_};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&collect));
  for (HWND hwnd : disabled_) EnableWindow(hwnd, FALSE);
  ++depth;
}

TModalScope::~TModalScope() { End(); }

void TModalScope::End() noexcept {
  if (!open_) return;
  open_ = false;
  for (HWND hwnd : disabled_)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  // A modal form is still up and active when it ends its scope: the window
  // active before takes the activation back before the form hides.
  // Disabling took the focus away.
  if (active_ && IsWindow(active_) && IsWindowEnabled(active_) && GetActiveWindow() != active_)
    SetActiveWindow(active_);
  if (focus_ && IsWindow(focus_) && IsWindowVisible(focus_) && IsWindowEnabled(focus_) && GetFocus() != focus_)
    SetFocus(focus_);
  if (--depth == 0 && endHandler) {
    try {
      endHandler();
    } catch (...) {
      // Documented: dropped; the scope's caller must go on.
    }
  }
}

int TModalScope::Depth() { return depth; }

void SetModalEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }
