/*
 * Wraps the system BUTTON control. Click notifications and owner drawing come back as reflected
 * messages through HandleReflected. TButton passes its modal result to the nearest enclosing
 * TForm. TBitBtn switches to owner drawing while it has a glyph and paints it itself. TCheckBox
 * keeps checked_ as its state while no window exists and syncs it when the handle is made and
 * destroyed.
 */
#include "ui/Button.h"

#include "ui/Forms.h"

TButton::TButton(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 75, 25); }

namespace {

// The control made just before control among its parent's children.
TControl* PreviousSibling(const TControl& control) {
  const TWinControl* parent = control.Parent();
  if (!parent) return nullptr;
  // Starting at 1 leaves the first child with no predecessor. A control not found among its
  // parent's children also gets null.
  for (int i = 1; i < parent->ControlCount(); ++i)
    if (parent->Controls(i) == &control) return parent->Controls(i - 1);
  return nullptr;
}

}  // namespace

// A button right after another one joins its group: the arrow keys move
// between buttons side by side.
void TButton::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = L"BUTTON";
  params.Style |= BS_PUSHBUTTON | WS_TABSTOP;
  if (dynamic_cast<TButton*>(PreviousSibling(*this))) params.Style &= ~static_cast<DWORD>(WS_GROUP);
}

// The focused push button is the default one: Enter presses it, however
// the focus came to it.
LRESULT TButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = TWinControl::WndProc(msg, wParam, lParam);
  // The answer is changed only when the system calls this a non-default push button and this
  // button has the focus.
  if (msg == WM_GETDLGCODE && (result & DLGC_UNDEFPUSHBUTTON) && GetFocus() == handle_)
    result = (result & ~static_cast<LRESULT>(DLGC_UNDEFPUSHBUTTON)) | DLGC_DEFPUSHBUTTON;
  return result;
}

void TButton::Click() {
  if (modalResult_ != 0) {
    // The nearest TForm ancestor takes the result, and the walk stops there. A result of 0 leaves
    // every form alone.
    for (TWinControl* p = Parent(); p; p = p->Parent()) {
      if (auto* form = dynamic_cast<TForm*>(p)) {
        form->SetModalResult(modalResult_);
        break;
      }
    }
  }
  // The form's modal result is already set when the base click runs.
  TWinControl::Click();
}

bool TButton::HandleReflected(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    Click();
    result = 0;
    return true;
  }
  return false;
}

void TBitBtn::SetGlyph(const TGraphic* glyph) {
  glyph_ = glyph;
  // Without a window, CreateParams applies the glyph when the handle is created.
  if (HandleAllocated()) RecreateStyle();
}

void TBitBtn::RecreateStyle() {
  SetWindowStyleBit(BS_OWNERDRAW, glyph_ != nullptr);
}

void TBitBtn::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  // The button-type bits are cleared so BS_OWNERDRAW replaces BS_PUSHBUTTON instead of being OR-ed
  // with it.
  if (glyph_) params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

bool TBitBtn::HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_DRAWITEM && glyph_) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    RECT r = item->rcItem;
    const bool pressed = item->itemState & ODS_SELECTED;
    const bool disabled = item->itemState & ODS_DISABLED;
    DrawFrameControl(item->hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    TCanvas canvas(item->hDC);
    canvas.Font().Assign(Font());
    const UnicodeString text = Caption();
    const int textWidth = canvas.TextWidth(text);
    // The gap is added only when there is a caption, so a glyph alone is centred exactly.
    const int gap = text.empty() ? 0 : 4;
    const int total = glyph_->Width() + gap + textWidth;
    // Glyph and text are centred as one block. With a width of 75, a 16-wide glyph, a gap of 4 and
    // 30 for the text, total is 50 and x = 12. Pressed shifts everything 1 pixel right and down.
    int x = (r.right - r.left - total) / 2 + (pressed ? 1 : 0);
    const int y = (r.bottom - r.top - glyph_->Height()) / 2 + (pressed ? 1 : 0);
    canvas.Draw(x, y, glyph_);
    x += glyph_->Width() + gap;
    // A clear brush keeps the text from painting a background over the drawn frame.
    canvas.Brush.Style = bsClear;
    canvas.Font().SetColor(disabled ? clGrayText : clWindowText);
    canvas.TextOut(x, (r.bottom - r.top - canvas.TextHeight(text)) / 2 + (pressed ? 1 : 0), text);
    if (item->itemState & ODS_FOCUS) {
      // The focus rectangle is inset 4 pixels from each edge.
      RECT focus{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
      DrawFocusRect(item->hDC, &focus);
    }
    result = TRUE;
    return true;
  }
  // Without a glyph, or for other messages, TButton's BN_CLICKED handling applies.
  return TButton::HandleReflected(msg, wParam, lParam, result);
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = L"BUTTON";
  params.Style |= BS_AUTOCHECKBOX | WS_TABSTOP;
}

void TCheckBox::HandleCreated() {
  // Applies the state that was set while no window existed.
  SendMessageW(handle_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Saves the window's state before it goes, so Checked() still answers after the window is
// destroyed.
void TCheckBox::HandleDestroying() { checked_ = Checked(); }

bool TCheckBox::Checked() const {
  if (handle_) return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}

void TCheckBox::SetChecked(bool checked) {
  // An unchanged state returns early, so no Click is raised.
  if (checked == Checked()) return;
  checked_ = checked;
  if (handle_) SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // A change made in code raises Click just as a user click does.
  Click();
}

bool TCheckBox::HandleReflected(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // BS_AUTOCHECKBOX has already toggled the box, so its new state is copied before Click.
    checked_ = Checked();
    Click();
    result = 0;
    return true;
  }
  return false;
}
