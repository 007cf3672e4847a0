/*
 * Implements TForm's life cycle, showing and closing. Construction leaves alignment disabled until
 * AfterConstruction re-enables it and raises OnCreate. CreateHandle runs AfterConstruction first
 * if needed, and centres the form in the work area for the centred positions. ShowModal handles
 * the application's messages until ModalResult is set, the modal scope is cut, or the window is
 * gone; CloseModal decides whether a set result ends the run. SetModalResult and the scope's cut
 * post WM_NULL so that a loop waiting in HandleMessage wakes and sees the change, and Release
 * frees the form later through a private posted message that WndProc answers.
 */
#include "ui/Forms.h"

#include "ui/Application.h"
#include "ui/ModalScope.h"

namespace {

// A private message posted by Release and answered in WndProc by freeing the form, so the messages
// already queued are handled first.
const UINT kReleaseMessage = WM_APP + 0x3F1;

}  // namespace

// Layout waits until construction has finished (AfterConstruction), as
// while a form is loaded from its definition.
TForm::TForm(TComponent* owner) : TWinControl(owner) {
  SetVisibleFlag(false);
  SetBounds(0, 0, 320, 240);
  // Balanced by the EnableAlign in AfterConstruction; until then a realign only marks itself
  // pending, so one layout pass runs when alignment is enabled again.
  DisableAlign();
}

TForm::~TForm() {
  // destroyed_ lets OnDestroy run once, whether BeforeDestruction or the destructor gets here
  // first; an exception from the handler goes to the application's handler because none may leave
  // a destructor.
  if (!destroyed_) {
    destroyed_ = true;
    if (OnDestroy) {
      try {
        OnDestroy(this);
      } catch (...) {
        Application->HandleException(this);
      }
    }
  }
}

void TForm::AfterConstruction() {
  // created_ makes the call idempotent: CreateForm and CreateHandle may both call it and OnCreate
  // still runs once.
  if (created_) return;
  created_ = true;
  EnableAlign();
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
  if (!destroyed_) {
    destroyed_ = true;
    if (OnDestroy) {
      try {
        OnDestroy(this);
      } catch (...) {
        Application->HandleException(this);
      }
    }
  }
  // The window is destroyed after OnDestroy, so the handler still sees the form's window.
  DestroyHandle();
}

void TForm::SetParentWindow(HWND window) {
  parentWindow_ = window;
  // With a window already created the new value is applied to it; otherwise CreateParams uses it
  // when the window is made.
  if (handle_) SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(window));
}

void TForm::SetBorderIcons(TBorderIcons icons) { borderIcons_ = icons; }

void TForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // The style is assigned, not added to, so the base class's style bits are replaced; each border
  // style then adds its own frame.
  params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_CAPTION;
  switch (borderStyle_) {
    case bsSizeable:
    case bsSizeToolWin:
      params.Style |= WS_THICKFRAME;
      break;
    case bsDialog:
      params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case bsNone:
      params.Style &= ~WS_CAPTION;
      params.Style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      params.Style |= WS_BORDER;
      break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) params.ExStyle |= WS_EX_TOOLWINDOW;
  if (borderIcons_ & biSystemMenu) params.Style |= WS_SYSMENU;
  if (borderIcons_ & biMinimize) params.Style |= WS_MINIMIZEBOX;
  if (borderIcons_ & biMaximize) params.Style |= WS_MAXIMIZEBOX;
  params.ExStyle |= WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
  // A form is owned by the window that was active when ShowModal started; a parent window
  // overrides that and makes the form a child.
  params.WndParent = modalOwner_;
  if (parentWindow_) {
    params.Style |= WS_CHILD;
    params.WndParent = parentWindow_;
  }
}

void TForm::CreateHandle() {
  if (handle_) return;
  if (!created_) AfterConstruction();
  if (position_ == poScreenCenter || position_ == poDesktopCenter || position_ == poMainFormCenter) {
    // work starts as the whole screen and is replaced by the work area when SystemParametersInfoW
    // fills it.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Example: a work area of 1920 by 1040 from the origin and a 320 by 240 form give left 800 and
    // top 400; a form larger than the area is clamped to its left or top edge.
    const int left = work.left + (work.right - work.left - Width()) / 2;
    const int top = work.top + (work.bottom - work.top - Height()) / 2;
    // UpdateBounds only stores the bounds; no window exists yet to move.
    UpdateBounds(left < work.left ? work.left : left, top < work.top ? work.top : top, Width(), Height());
  }
  TWinControl::CreateHandle();
}

void TForm::SetVisible(bool visible) {
  if (visible) {
    Show();
    return;
  }
  SetVisibleFlag(false);
  // OnHide runs only when a visible window was really hidden.
  if (handle_ && IsWindowVisible(handle_)) {
    ShowWindow(handle_, SW_HIDE);
    if (OnHide) OnHide(this);
  }
}

void TForm::Show() {
  HandleNeeded();
  SetVisibleFlag(true);
  // OnShow runs only on the change from hidden to shown, so Show on a shown form just brings it to
  // the front.
  const bool wasVisible = IsWindowVisible(handle_) != FALSE;
  ShowWindow(handle_, SW_SHOW);
  if (!wasVisible && OnShow) OnShow(this);
  BringToFront();
}

void TForm::BringToFront() {
  if (!handle_) return;
  if (IsIconic(handle_)) ShowWindow(handle_, SW_RESTORE);
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(handle_);
  SetActiveWindow(handle_);
}

int TForm::ShowModal() {
  if (modal_ || (handle_ && IsWindowVisible(handle_)))
    throw EInvalidOperation(L"Cannot make a visible window modal");
  // The owner is captured only for a form with no window yet and no parent window, since
  // CreateParams reads it only when the window is created.
  if (!handle_ && !parentWindow_) modalOwner_ = GetActiveWindow();
  // The form is not shown yet, so the scope leaves it enabled.
  TModalScope others;
  // Ended from outside (EndModalLoops): the run ends asking nothing.
  others.OnCut([this] {
    // WM_NULL does nothing but wake HandleMessage, so the loop checks others.Cut() at once.
    if (handle_) PostMessageW(handle_, WM_NULL, 0, 0);
  });
  HandleNeeded();
  modal_ = true;
  modalResult_ = mrNone;
  bool quit = false;
  try {
    Show();
    // Each pass handles one message and then checks, in order: a cut from outside, the window
    // destroyed, and a result that CloseModal lets stand; after a quit message the run ends even
    // when CloseModal refuses.
    while (true) {
      if (!Application->HandleMessage()) {
        quit = true;
        modalResult_ = mrCancel;
      }
      if (others.Cut()) {
        modalResult_ = mrCancel;
        break;
      }
      if (!handle_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        break;
      }
      if (modalResult_ != mrNone && (CloseModal() || quit)) break;
    }
  } catch (...) {
    // modal_ is cleared before rethrowing so the form is not left marked modal.
    modal_ = false;
    throw;
  }
  modal_ = false;
  // The others take the activation back before this form hides, so that it
  // does not pass to another program's window.
  others.End();
  SetVisible(false);
  others.Close();  // EAbort when ended from outside
  return modalResult_;
}

// The end of a modal run: OnCloseQuery may refuse, OnClose may cancel.
bool TForm::CloseModal() {
  if (!CloseQuery()) {
    // Resetting the result keeps the loop running until a new result is set, instead of asking
    // again on every message.
    modalResult_ = mrNone;
    return false;
  }
  TCloseAction action = caHide;
  // Only caNone matters here; caFree and caMinimize end the run like caHide, and ShowModal hides
  // the form.
  if (OnClose) OnClose(this, action);
  if (action == caNone) {
    modalResult_ = mrNone;
    return false;
  }
  return true;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  // The posted WM_NULL wakes the modal loop so it sees the new result without waiting for other
  // input.
  if (modal_ && handle_) PostMessageW(handle_, WM_NULL, 0, 0);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  switch (action) {
    case caHide:
      Hide();
      break;
    case caFree:
      // Close may be running inside this form's own WM_CLOSE handling, so the form is freed later
      // through a posted message rather than now.
      Release();
      break;
    case caMinimize:
      if (handle_) ShowWindow(handle_, SW_MINIMIZE);
      break;
    case caNone:
      break;
  }
}

void TForm::Release() {
  // HandleNeeded gives the form a window to post to, so Release works even before the form was
  // shown.
  HandleNeeded();
  PostMessageW(handle_, kReleaseMessage, 0, 0);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    // The dialog manager moves the focus with this message (the arrow keys
    // within a group); a plain window has to do it itself.
    case WM_NEXTDLGCTL: {
      // With LOWORD(lParam) set, wParam is the control to focus; otherwise a non-zero wParam moves
      // to the previous control.
      HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(handle_, GetFocus(), wParam != 0);
      if (next) ::SetFocus(next);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        if (OnActivate) OnActivate(this);
      } else if (OnDeactivate) {
        OnDeactivate(this);
      }
      break;
    case WM_SIZE:
      // A minimised window reports an empty client area; skipping the realign keeps the children
      // at their sizes for when it is restored.
      if (wParam != SIZE_MINIMIZED) Realign();
      break;
    default:
      if (msg == kReleaseMessage) {
        // Returning at once, without passing the message to the base class, keeps the freed form
        // from being touched.
        Free();
        return 0;
      }
      // Another copy of this library asks its modal loops to end: this
      // library's end too.
      if (msg == ModalEndMessage()) {
        EndModalLoops();
        return kModalLoopsEnded;
      }
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}
