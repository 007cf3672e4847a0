/*
 * Wraps the system combo box, keeping the item list, selected index and text in fields while no
 * window exists and pushing them into the window through LoadItems once it is made.
 * HandleDestroying reads the index and text back before the window goes, so a style change, which
 * rebuilds the window, keeps them. Code-driven changes set updating_ so that HandleReflected
 * raises OnChange only for the user's picks and typing.
 */
#include "ui/ComboBox.h"

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
  items_.OnChange = [this] {
    // An index past a shortened list falls back to -1, none selected.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    LoadItems();
  };
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  if (HandleAllocated()) {
    // The system class fixes its style at creation: make the window anew.
    TWinControl* parent = Parent();
    DestroyHandle();
    if (parent) CreateHandle();
  }
}

void TComboBox::SetDropDownCount(int count) {
  dropDownCount_ = count;
  if (HandleAllocated()) SetBounds(Left(), Top(), Width(), Height());
}

int TComboBox::WindowHeight(int height) const {
  // The window height covers the edit part and the open list: for height 21 and eight rows it is
  // 21 + 8 * 16 + 2 = 151.
  return height + dropDownCount_ * (height > 4 ? height - 5 : 13) + 2;
}

void TComboBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = L"COMBOBOX";
  params.Style |= WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL |
                  (style_ == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
}

void TComboBox::LoadItems() {
  if (!handle_) return;
  updating_ = true;
  // Typed text is read before the list is reset, and written back below when no item is selected.
  const UnicodeString text = style_ == csDropDown ? Text() : UnicodeString();
  SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < items_.Count(); ++i)
    SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_.Strings(i).c_str()));
  SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  if (itemIndex_ < 0 && style_ == csDropDown) SetWindowTextW(handle_, text.c_str());
  updating_ = false;
}

void TComboBox::HandleCreated() {
  LoadItems();
  if (itemIndex_ < 0 && style_ == csDropDown) {
    updating_ = true;
    SetWindowTextW(handle_, TControl::Text().c_str());
    updating_ = false;
  }
}

void TComboBox::HandleDestroying() {
  // The saved index and text go into the fields that ItemIndex and Text read while no window
  // exists.
  itemIndex_ = ItemIndex();
  TWinControl::SetText(Text());
}

int TComboBox::ItemIndex() const {
  if (handle_) return static_cast<int>(SendMessageW(handle_, CB_GETCURSEL, 0, 0));
  return itemIndex_;
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= items_.Count()) index = -1;
  itemIndex_ = index;
  if (handle_) {
    updating_ = true;
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    updating_ = false;
  }
  if (index >= 0) TControl::SetText(items_.Strings(index));
}

// Text that matches an item selects it; other text stays as typed (or,
// in a pick-only list, selects nothing).
void TComboBox::SetText(const UnicodeString& text) {
  const int index = items_.IndexOf(text);
  if (index >= 0 || style_ == csDropDownList) {
    SetItemIndex(index);
    return;
  }
  itemIndex_ = -1;
  updating_ = true;
  if (handle_) SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // The base setter stores and shows the text without matching it against the items again.
  TWinControl::SetText(text);
  updating_ = false;
}

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

// Only WM_COMMAND notifications that arrive while updating_ is false are handled; returning false
// lets the parent's own handling run.
bool TComboBox::HandleReflected(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg != WM_COMMAND || updating_) return false;
  switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
      itemIndex_ = ItemIndex();
      Change();
      result = 0;
      return true;
    case CBN_EDITCHANGE:
      itemIndex_ = -1;
      Change();
      result = 0;
      return true;
    default:
      break;
  }
  return false;
}
