#include "ui/ModalScope.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "rtl/Exceptions.h"
#include "ui/Boundary.h"

namespace {

thread_local int depth = 0;
std::function<void()> endHandler;
// The open scopes, innermost last, and the hook that finds their windows
// while any is open. Modal windows of the library are all of one thread,
// the one of its windows. (A thread-local object that needs destroying
// would keep the library loaded until its thread ends.)
std::vector<TModalScope*> openScopes;
HHOOK windowsMade = nullptr;
bool ending = false;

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

// Only called while a scope of this thread is open, from a window made
// below it: never the outermost call into the library.
LRESULT CALLBACK WatchWindowsMade(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && !openScopes.empty() && !openScopes.back()->window_) {
    const HWND made = reinterpret_cast<HWND>(wParam);
    const CREATESTRUCTW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
    if (!(create->style & WS_CHILD) && create->hwndParent != HWND_MESSAGE &&
        GetAncestor(made, GA_PARENT) == GetDesktopWindow())
      openScopes.back()->window_ = made;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TModalScope::TModalScope(HWND owner) {
  if (ending) throw EAbort();
  active_ = GetActiveWindow();
  focus_ = GetFocus();
  Collect collect{owner, &disabled_};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&collect));
  openScopes.push_back(this);  // reserved below any window made
  if (!windowsMade) windowsMade = SetWindowsHookExW(WH_CBT, WatchWindowsMade, nullptr, GetCurrentThreadId());
  for (HWND hwnd : disabled_) EnableWindow(hwnd, FALSE);
  ++depth;
}

TModalScope::~TModalScope() { End(); }

void TModalScope::End() noexcept {
  if (!open_) return;
  open_ = false;
  std::erase(openScopes, this);
  if (openScopes.empty() && windowsMade) {
    UnhookWindowsHookEx(windowsMade);
    windowsMade = nullptr;
  }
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

void TModalScope::Close() {
  End();
  if (cut_) throw EAbort();
}

int TModalScope::Depth() { return depth; }

void SetModalEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

void EndModalLoops() {
  if (!ending) {
    ending = true;
    AtOutermostExit([] { ending = false; });
  }
  // An ending window may end scopes of its own (a form of this library
  // ends them all): each is taken once, innermost first.
  const auto notCut = [](const TModalScope* scope) { return !scope->cut_; };
  for (auto it = std::find_if(openScopes.rbegin(), openScopes.rend(), notCut); it != openScopes.rend();
       it = std::find_if(openScopes.rbegin(), openScopes.rend(), notCut)) {
    TModalScope& scope = **it;
    scope.cut_ = true;
    try {
      if (scope.onCut_) {
        scope.onCut_();
      } else {
        EndModalWindow(scope.window_);
      }
    } catch (...) {
      // The scope is cut all the same: its code aborts once its window goes.
    }
  }
}

bool ModalLoopsEnding() { return ending; }

UINT ModalEndMessage() {
  static const UINT message = RegisterWindowMessageW(L"Velkaro.EndModalLoops");
  return message;
}

void EndModalWindow(HWND window) {
  if (!window || !IsWindow(window)) return;
  if (SendMessageW(window, ModalEndMessage(), 0, 0) == kModalLoopsEnded) return;
  wchar_t name[8] = {};
  if (GetClassNameW(window, name, 8) != 6 || std::wstring_view(name) != L"#32770") return;
  // A box or dialog of the dialog manager ends at EndDialog; a property
  // sheet runs a loop of its own, which a cancel ends.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  EndDialog(window, IDCANCEL);
}
