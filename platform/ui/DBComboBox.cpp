/*
 * Implements the two data-aware combo boxes. TDBComboBox keeps the text to store in pending_, set
 * from the reflected CBN_SELCHANGE or CBN_EDITCHANGE before the base handler gets the message.
 * Change starts the field edit and writes a picked item at once; typed text is written on
 * CBN_KILLFOCUS or when the link asks through OnUpdateData. TDBLookupComboBox fills its items from
 * a second link's dataset, keeping keys_ parallel to the items, and maps the field's value to an
 * item index. Both raise updating_ around their own changes to the box.
 */
#include "ui/DBComboBox.h"

namespace {

// Draws a closed combo box showing text.
void PaintComboText(HDC dc, TControl& control, const UnicodeString& text) {
  // The whole control is filled first; BF_ADJUST then shrinks r to inside the sunken edge, so the
  // button and the text sit within it.
  RECT r{0, 0, control.Width(), control.Height()};
  HBRUSH brush = CreateSolidBrush(ColorToRGB(clWindow));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  RECT button{r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom};
  DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
  r.right = button.left;
  InflateRect(&r, -2, 0);
  HGDIOBJ old = SelectObject(dc, control.Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(control.Font().Color()));
  DrawTextW(dc, text.c_str(), -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, old);
}

// Values match by their text, so an integer 5 equals the text "5". A null matches nothing, not
// even another null, so a null key or field never selects an item.
bool SameValue(const TFieldValue& a, const TFieldValue& b) {
  if (IsNullValue(a) || IsNullValue(b)) return false;
  return FieldValueText(a) == FieldValueText(b);
}

}  // namespace

// ------------------------------------------------------------- TDBComboBox

TDBComboBox::TDBComboBox(TComponent* owner) : TDBControl<TComboBox>(owner) {
  dataLink_.OnDataChange = [this] { ShowField(); };
  dataLink_.OnUpdateData = [this] {
    if (TField* field = Field()) field->SetAsString(pending_);
  };
}

void TDBComboBox::ShowField() {
  TField* field = Field();
  const UnicodeString text = field ? field->AsString() : UnicodeString();
  if (text == Text()) return;  // on show already
  // While updating_ is set, HandleReflected ignores the notifications that SetText causes, so
  // showing a value is not taken as user input.
  updating_ = true;
  SetText(text);
  updating_ = false;
}

void TDBComboBox::Change() {
  if (dataLink_.Active()) {
    // When edit mode cannot start, BeginFieldEdit has already put the field's value back and
    // beeped. Returning here also skips TComboBox::Change.
    if (!BeginFieldEdit(dataLink_)) return;
    dataLink_.Modified();
    // A choice from the list is a whole value: it goes in at once.
    if (selecting_) UpdateRecord();
  }
  // Typed text waits in pending_ until focus leaves or the link asks for the data.
  TComboBox::Change();
}

void TDBComboBox::UpdateRecord() {
  // Nothing is written unless the link was marked modified and the dataset is in edit mode, so a
  // focus loss with no change writes nothing.
  if (!dataLink_.IsModified()) return;
  TField* field = Field();
  if (!field || !dataLink_.Editing()) return;
  field->SetAsString(pending_);
}

// While CBN_SELCHANGE is handled the box still shows the old text: the
// picked item's text is taken from the list.
bool TDBComboBox::HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COMMAND && !updating_) {
    switch (HIWORD(wParam)) {
      // Focus loss commits typed text. The message is answered here and is not passed on.
      case CBN_KILLFOCUS:
        UpdateRecord();
        result = 0;
        return true;
      case CBN_SELCHANGE: {
        const int index = ItemIndex();
        pending_ = index >= 0 ? Items().Strings(index) : UnicodeString();
        selecting_ = true;
        break;
      }
      // Typed text replaces a picked item. With selecting_ false, Change waits until focus leaves
      // before writing.
      case CBN_EDITCHANGE:
        pending_ = Text();
        selecting_ = false;
        break;
      default:
        break;
    }
  }
  return TDBControl<TComboBox>::HandleReflected(msg, wParam, lParam, result);
}

void TDBComboBox::PaintForRecord(HDC dc, int recNo) { PaintComboText(dc, *this, RecordText(recNo)); }

// ------------------------------------------------------- TDBLookupComboBox

class TDBLookupComboBox::ListLink : public TDataLink {
 public:
  explicit ListLink(TDBLookupComboBox& owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { owner_.LoadList(); }
  void LayoutChanged() override { owner_.LoadList(); }
  void DataSetChanged() override { owner_.LoadList(); }
  // Moving through the list changes nothing shown.
  void DataSetScrolled() override {}

 private:
  TDBLookupComboBox& owner_;
};

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner)
    : TDBControl<TComboBox>(owner), listLink_(std::make_unique<ListLink>(*this)) {
  // The drop-down-list style lets the user only pick an item, so the field only ever gets keys
  // from the list.
  SetStyle(csDropDownList);
  dataLink_.OnDataChange = [this] { ShowField(); };
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

TDataSource* TDBLookupComboBox::ListSource() const { return listLink_->DataSource(); }

void TDBLookupComboBox::SetListSource(TDataSource* source) { listLink_->SetDataSource(source); }

void TDBLookupComboBox::SetKeyField(const UnicodeString& name) {
  keyField_ = name;
  LoadList();
}

void TDBLookupComboBox::SetListField(const UnicodeString& name) {
  listField_ = name;
  LoadList();
}

void TDBLookupComboBox::LoadList() {
  // Item i stands for keys_[i] and carries its 1-based record number as its object. If either
  // field is missing from the list dataset, both stay empty.
  keys_.clear();
  updating_ = true;
  Items().Clear();
  TDataSet* list = listLink_->Active() ? listLink_->DataSet() : nullptr;
  TField* key = list ? list->FindField(keyField_) : nullptr;
  TField* shown = list ? list->FindField(listField_) : nullptr;
  if (key && shown) {
    const int count = list->RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
      keys_.push_back(key->ValueAt(recNo));
      Items().AddObject(FieldValueText(shown->ValueAt(recNo)), recNo);
    }
  }
  updating_ = false;
  ShowField();
}

void TDBLookupComboBox::ShowField() {
  TField* field = Field();
  int index = -1;
  // The first key equal to the field's value wins. A null field or no match gives -1, which shows
  // nothing.
  if (field && !field->IsNull()) {
    for (size_t i = 0; i < keys_.size(); ++i)
      if (SameValue(keys_[i], field->Value())) {
        index = static_cast<int>(i);
        break;
      }
  }
  if (index == ItemIndex()) return;  // on show already
  updating_ = true;
  SetItemIndex(index);
  updating_ = false;
}

UnicodeString TDBLookupComboBox::KeyValueText() {
  const int index = ItemIndex();
  return index >= 0 && index < static_cast<int>(keys_.size()) ? FieldValueText(keys_[static_cast<size_t>(index)])
                                                               : UnicodeString();
}

// The user chose a record: its key goes into the field at once.
void TDBLookupComboBox::Change() {
  const int index = ItemIndex();
  // Only a real item writes, and it stores the raw key value, not its text. With no selection the
  // field is left as it is.
  if (dataLink_.Active() && index >= 0 && index < static_cast<int>(keys_.size())) {
    if (!BeginFieldEdit(dataLink_)) return;
    if (TField* field = Field()) field->SetValue(keys_[static_cast<size_t>(index)]);
  }
  TComboBox::Change();
}

void TDBLookupComboBox::PaintForRecord(HDC dc, int recNo) {
  TField* field = Field();
  UnicodeString text;
  // The value in record recNo is looked up among the keys and drawn with that item's text. No
  // match, or a record out of range, paints an empty box.
  if (field && recNo >= 1 && recNo <= field->DataSet().RecordCount()) {
    const TFieldValue& value = field->ValueAt(recNo);
    for (size_t i = 0; i < keys_.size(); ++i)
      if (SameValue(keys_[i], value)) text = Items().Strings(static_cast<int>(i));
  }
  PaintComboText(dc, *this, text);
}
