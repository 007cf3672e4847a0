/*
 * RunSystemModal ties a TWatch to the modal window's lifetime. The watch disables the owner if it
 * was enabled and hooks the thread's sent messages to spot the window. Its destructor unhooks and
 * enables the owner. The watch ends in an inner scope, so windows are enabled again before EAbort
 * is thrown.
 */
#include "ui/SystemModal.h"

#include "rtl/Exceptions.h"
#include "ui/ModalScope.h"

namespace {

// One RunSystemModal on this thread; an inner one (shown from the modal
// window's loop) hides the outer one until it has ended.
class TWatch {
 public:
  explicit TWatch(HWND owner)
      : owner_(owner), others_(owner), outer_(current) {
    // EnableWindow returns zero when the window was enabled before, so disabledOwner_ is true only
    // when this call disabled it.
    disabledOwner_ = owner_ && IsWindowEnabled(owner_) && !EnableWindow(owner_, FALSE);
    current = this;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &TWatch::Sent, nullptr, GetCurrentThreadId());
  }
  ~TWatch() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current = outer_;
    EnableOwner();
  }
  TWatch(const TWatch&) = delete;
  TWatch& operator=(const TWatch&) = delete;

  // Whether EndModalLoops ended the window.
  bool Cut() const { return others_.Cut(); }

 private:
  static LRESULT CALLBACK Sent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && current) current->Look(*reinterpret_cast<const CWPSTRUCT*>(lParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  void Look(const CWPSTRUCT& sent) {
    // WM_WINDOWPOSCHANGING comes before the change, so the owner is enabled before the watched
    // window hides. The first non-child window shown other than owner is the one watched.
    if (sent.message != WM_WINDOWPOSCHANGING || !sent.lParam) return;
    const UINT flags = reinterpret_cast<const WINDOWPOS*>(sent.lParam)->flags;
    if (!window_) {
      if ((flags & SWP_SHOWWINDOW) && sent.hwnd != owner_ && !(GetWindowLongW(sent.hwnd, GWL_STYLE) & WS_CHILD))
        window_ = sent.hwnd;
    } else if (sent.hwnd == window_ && (flags & SWP_HIDEWINDOW)) {
      EnableOwner();
    }
  }

  void EnableOwner() {
    if (!disabledOwner_) return;
    disabledOwner_ = false;
    if (IsWindow(owner_)) EnableWindow(owner_, TRUE);
  }

  static thread_local TWatch* current;

  HWND owner_;
  TModalScope others_;
  TWatch* outer_;
  bool disabledOwner_ = false;
  HWND window_ = nullptr;
  HHOOK hook_ = nullptr;
};

thread_local TWatch* TWatch::current = nullptr;

}  // namespace

void RunSystemModal(HWND owner, const std::function<void()>& show) {
  bool cut = false;
  {
    TWatch watch(owner);
    show();
    cut = watch.Cut();
  }
  if (cut) throw EAbort();
}
