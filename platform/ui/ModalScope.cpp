#include "ui/ModalScope.h"

#include <new>

namespace {

thread_local int depth = 0;
std::function<void()> endHandler;

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM data) {
  if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
  try {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
  } catch (const std::bad_alloc&) {
    return FALSE;  // no exception crosses the system's frames
  }
  return TRUE;
}

}  // namespace

TModalScope::TModalScope() : active_(GetActiveWindow()), focus_(GetFocus()) {
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled_));
  for (HWND hwnd : disabled_) EnableWindow(hwnd, FALSE);
  ++depth;
}

TModalScope::~TModalScope() { End(); }

void TModalScope::End() noexcept {
  if (!open_) return;
  open_ = false;
  for (HWND hwnd : disabled_)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  // A box closes while its owner is still disabled, so the system may have
  // activated another window meanwhile; disabling took the focus away.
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
