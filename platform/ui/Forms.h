#pragma once
// Forms: top-level windows with their life cycle events, shown modeless
// (Show) or modally (ShowModal, with its own message loop that raises the
// application's idle event whenever the queue is empty).
//
// OnCreate runs after construction: create forms with CreateForm<T>(...)
// (or call AfterConstruction yourself), so that it runs once the derived
// constructor has set its members. Destroy forms with Free() (or
// TFreeDeleter), so that OnDestroy runs while the whole form still lives.

#include <functional>
#include <utility>

#include "ui/Controls.h"
#include "ui/Dialogs.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Raises OnCreate, once.
  virtual void AfterConstruction();
  void BeforeDestruction() override;

  // A window handle that the form's window is created in (see
  // CreateParams). Set it before the form is shown.
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND window);

  // Shows the form without blocking and brings it to the front.
  void Show();
  void Hide() { SetVisible(false); }
  void SetVisible(bool visible) override;
  // Shows the form modally: runs a message loop until ModalResult is set
  // (and the close is allowed), then hides the form and returns ModalResult.
  // Meanwhile the thread's other windows take no input (ui/ModalScope.h).
  // Ended from outside (EndModalLoops) it hides and raises EAbort, asking
  // nothing (OnCloseQuery, OnClose); while the loops are being ended it
  // raises EAbort at once.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  // Setting it on a modal form wakes its loop, which then ends the run.
  void SetModalResult(int result);
  bool Modal() const { return modal_; }

  // Asks OnCloseQuery, then OnClose decides: hide (default), free, nothing.
  // On a modal form it only sets ModalResult to mrCancel; the loop asks.
  void Close();
  // Answers OnCloseQuery (true when the form may close).
  virtual bool CloseQuery();
  // Frees the form once the messages in the queue are handled.
  void Release();

  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }

  // Brings the form's window to the front and activates it.
  void BringToFront();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  // Forms are top-level windows; with a parent window set they become
  // children of it (WS_CHILD) unless a derived form removes that style.
  void CreateParams(TCreateParams& params) override;
  void CreateHandle() override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  bool CloseModal();
  HWND parentWindow_ = nullptr;
  HWND modalOwner_ = nullptr;
  int modalResult_ = 0;
  bool modal_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  TPosition position_ = poDesigned;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TBorderStyle borderStyle_ = bsSizeable;
};

// Creates a form and raises its OnCreate once its constructor has finished.
template <typename Form, typename... Args>
Form* CreateForm(Args&&... args) {
  auto* form = new Form(std::forward<Args>(args)...);
  try {
    form->AfterConstruction();
  } catch (...) {
    form->Free();
    throw;
  }
  return form;
}
