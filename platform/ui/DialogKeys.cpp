#include "ui/DialogKeys.h"

#include <algorithm>
#include <vector>

#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/Boundary.h"
#include "ui/Forms.h"

namespace {

// The living instances (all on the user-interface thread): the hook
// procedure gets no pointer of its own.
std::vector<TDialogKeys*>& Instances() {
  static std::vector<TDialogKeys*> instances;
  return instances;
}

}  // namespace

TDialogKeys::TDialogKeys(TForm& form) : form_(form) {
  // A hook of this thread only, its procedure in this process: no module.
  hook_ = SetWindowsHookExW(WH_GETMESSAGE, DialogKeysHook, nullptr, GetCurrentThreadId());
  if (!hook_) throw Exception(L"Keyboard navigation is not available. " + SysErrorMessage(GetLastError()));
  Instances().push_back(this);
}

TDialogKeys::~TDialogKeys() {
  std::erase(Instances(), this);
  UnhookWindowsHookEx(hook_);
}

bool TDialogKeys::Take(MSG& msg) {
  if (!form_.HandleAllocated()) return false;
  HWND form = form_.Handle();
  if (msg.hwnd != form && !IsChild(form, msg.hwnd)) return false;
  return IsDialogMessageW(form, &msg) != FALSE;
}

// Only messages taken off the queue (PM_REMOVE) count: a peek that leaves
// the message there sees it again later.
LRESULT CALLBACK DialogKeysHookBody(int code, WPARAM wParam, LPARAM lParam) {
  const TBoundary boundary;
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    auto& msg = *reinterpret_cast<MSG*>(lParam);
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
      try {
        const std::vector<TDialogKeys*> instances = Instances();  // a handler may free one
        for (TDialogKeys* keys : instances) {
          if (std::find(Instances().begin(), Instances().end(), keys) == Instances().end()) continue;
          if (keys->Take(msg)) {
            msg.message = WM_NULL;
            break;
          }
        }
      } catch (...) {
        // Nothing may go back into the host's message loop.
        Application->HandleException(nullptr);
        msg.message = WM_NULL;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
