/*
 * Wraps the system's EDIT control: settings are stored and sent to the window when it exists, or
 * applied in CreateParams and HandleCreated when it is made. Changes reach Change through
 * EN_CHANGE reflected from the parent, or from SetText while there is no window; TEdit and TMemo
 * add styles.
 */
#include "ui/Edit.h"

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) { SetColor(clWindow); }

void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = L"EDIT";
  params.Style |= WS_TABSTOP;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  if (readOnly_) params.Style |= ES_READONLY;
}

void TCustomEdit::HandleCreated() {
  // A limit of 0 or less is not sent, which leaves the control's default limit in place.
  if (maxLength_ > 0) SendMessageW(handle_, EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  if (handle_) SendMessageW(handle_, EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetMaxLength(int value) {
  maxLength_ = value;
  if (handle_) SendMessageW(handle_, EM_SETLIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TCustomEdit::SetText(const UnicodeString& text) {
  // Same text means no change, so OnChange is not raised.
  if (text == Text()) return;
  settingText_ = true;
  TWinControl::SetText(text);
  settingText_ = false;
  // Without a window no EN_CHANGE arrives, so Change is raised here instead.
  if (!handle_) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

bool TCustomEdit::HandleReflected(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    Change();
    result = 0;
    return true;
  }
  // Read-only and disabled edits ask with WM_CTLCOLORSTATIC; a disabled one is left to the
  // system's colours.
  if (msg == WM_CTLCOLOREDIT || (msg == WM_CTLCOLORSTATIC && Enabled())) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, ColorToRGB(Font().Color()));
    SetBkColor(dc, ColorToRGB(Color()));
    result = reinterpret_cast<LRESULT>(BackgroundBrush());
    return true;
  }
  return false;
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) { SetBounds(0, 0, 121, 21); }

void TEdit::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.Style |= ES_AUTOHSCROLL;
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) { SetBounds(0, 0, 185, 89); }

void TMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
}

// A multi-line edit asks the dialog manager for every key; a memo keeps
// Enter (a new line) and the arrows but lets Tab move the focus on.
LRESULT TMemo::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = TCustomEdit::WndProc(msg, wParam, lParam);
  if (msg == WM_GETDLGCODE) {
    // With these bits cleared, the dialog manager keeps Tab for moving the focus.
    result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    // lParam is null when the query is about no particular message; only Enter, pressed or typed,
    // is asked for.
    if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_RETURN)
      result |= DLGC_WANTMESSAGE;
  }
  return result;
}
