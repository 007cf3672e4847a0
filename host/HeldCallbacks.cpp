#include "host/HeldCallbacks.h"

#include <algorithm>
#include <vector>

#include "ui/Application.h"
#include "ui/MessageWindow.h"
#include "ui/ModalScope.h"

namespace {

const UINT kRunHeld = WM_APP + 1;

std::vector<THostCallbackBody> held;
HWND runner = nullptr;  // receives kRunHeld; made at the first hold
bool shut = false;      // between unload and the next load

// Runs what is held, unless a modal loop has started again since the
// message was posted: its end posts anew. A call's box may see the plug-in
// unloaded: the calls after it are then dropped.
void RunHeld() {
  if (TModalScope::Depth() > 0) return;
  std::vector<THostCallbackBody> now;
  now.swap(held);
  for (THostCallbackBody body : now) {
    if (shut) return;
    GuardBoundary(body);
  }
}

void PostRunHeld() {
  if (runner && !held.empty()) PostMessageW(runner, kRunHeld, 0, 0);
}

void MakeRunner() {
  if (runner) return;
  runner = AllocateHWnd([](TMessage& message) {
    if (message.Msg == kRunHeld) {
      RunHeld();
      return;
    }
    message.Result = DefWindowProcW(runner, message.Msg, message.WParam, message.LParam);
  });
  SetModalEndHandler(PostRunHeld);
}

void Hold(THostCallbackBody body, bool onlyLatest) {
  MakeRunner();
  if (onlyLatest) held.erase(std::remove(held.begin(), held.end(), body), held.end());
  held.push_back(body);
  held.erase(std::unique(held.begin(), held.end()), held.end());
  // Held behind earlier calls outside any modal loop: posted anyway, so
  // that nothing ever waits on a message that went astray.
  if (TModalScope::Depth() == 0) PostRunHeld();
}

}  // namespace

void RunOrHold(THostCallbackBody body, bool onlyLatest) {
  if (shut) return;
  GuardBoundary([&] {
    if (TModalScope::Depth() > 0 || !held.empty()) {
      Hold(body, onlyLatest);
      return;
    }
    body();
  });
}

void OpenCallbacks() { shut = false; }

bool CallbacksShut() { return shut; }

void ShutCallbacks() {
  shut = true;
  held.clear();
  SetModalEndHandler(nullptr);
}

void DestroyCallbackRunner() {
  DeallocateHWnd(runner);
  runner = nullptr;
}
