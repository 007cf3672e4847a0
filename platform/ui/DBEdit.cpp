#include "ui/DBEdit.h"

TDBText::TDBText(TComponent* owner) : TDBControl<TLabel>(owner) {
  SetAutoSize(false);
  SetBounds(0, 0, 65, 17);
  dataLink_.OnDataChange = [this] { ShowField(); };
}

void TDBText::ShowField() {
  TField* field = Field();
  UnicodeString text = field ? field->AsString() : UnicodeString();
  if (text != Caption()) SetCaption(text);
}

void TDBText::PaintForRecord(HDC dc, int recNo) { PaintText(dc, RecordText(recNo)); }

template <typename Editor>
TDBEditor<Editor>::TDBEditor(TComponent* owner) : TDBControl<Editor>(owner) {
  this->dataLink_.OnDataChange = [this] { ShowField(); };
  this->dataLink_.OnUpdateData = [this] {
    if (TField* field = this->Field()) field->SetAsString(this->Text());
  };
}

// Text already on show (compared with what the box holds, typing
// included) is not set again: every reopen refreshes every editor.
template <typename Editor>
void TDBEditor<Editor>::ShowField() {
  TField* field = this->Field();
  const UnicodeString text = field ? field->AsString() : UnicodeString();
  if (text == this->Text()) return;
  this->settingText_ = true;
  TWinControl::SetText(text);
  this->settingText_ = false;
}

// The user typed: the dataset goes into edit mode first; when it cannot,
// the field's value shows again.
template <typename Editor>
void TDBEditor<Editor>::Change() {
  if (!this->settingText_ && this->dataLink_.Active()) {
    if (!BeginFieldEdit(this->dataLink_)) return;
    this->dataLink_.Modified();
  }
  Editor::Change();
}

template <typename Editor>
void TDBEditor<Editor>::UpdateRecord() {
  if (!this->dataLink_.IsModified()) return;
  TField* field = this->Field();
  if (!field || !this->dataLink_.Editing()) return;
  const UnicodeString text = this->Text();
  field->SetAsString(text);
}

template <typename Editor>
bool TDBEditor<Editor>::HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
    UpdateRecord();
    result = 0;
    return true;
  }
  return Editor::HandleReflected(msg, wParam, lParam, result);
}

// A sunken white box with the record's text, as the editor looks.
template <typename Editor>
void TDBEditor<Editor>::PaintForRecord(HDC dc, int recNo) {
  RECT r{0, 0, this->Width(), this->Height()};
  HBRUSH brush = CreateSolidBrush(ColorToRGB(this->Color()));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  InflateRect(&r, -2, -1);
  HGDIOBJ old = SelectObject(dc, this->Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(this->Font().Color()));
  const UnicodeString text = this->RecordText(recNo);
  DrawTextW(dc, text.c_str(), -1, &r, DT_NOPREFIX | DT_EDITCONTROL | DT_WORDBREAK);
  SelectObject(dc, old);
}

template class TDBEditor<TEdit>;
template class TDBEditor<TMemo>;
