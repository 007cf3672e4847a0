#pragma once
// Data-aware combo boxes. TDBComboBox edits a text field with a list of
// choices (typed text is kept as typed). TDBLookupComboBox shows the
// records of a list data source (ListField) and stores the chosen
// record's key (KeyField) in its own field; a value that no list record
// has shows as nothing.

#include <memory>
#include <vector>

#include "ui/ComboBox.h"
#include "ui/DBControl.h"

class TDBComboBox : public TDBControl<TComboBox> {
 public:
  explicit TDBComboBox(TComponent* owner);
  // Writes a pending choice or typed text into the field now.
  void UpdateRecord();
  void PaintForRecord(HDC dc, int recNo) override;

 protected:
  void Change() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void ShowField();
  // What goes into the field: the item picked or the text typed last.
  UnicodeString pending_;
  bool selecting_ = false;
};

class TDBLookupComboBox : public TDBControl<TComboBox> {
 public:
  explicit TDBLookupComboBox(TComponent* owner);
  ~TDBLookupComboBox() override;

  TDataSource* ListSource() const;
  void SetListSource(TDataSource* source);
  const UnicodeString& KeyField() const { return keyField_; }
  void SetKeyField(const UnicodeString& name);
  const UnicodeString& ListField() const { return listField_; }
  void SetListField(const UnicodeString& name);
  int DropDownRows() const { return DropDownCount(); }
  void SetDropDownRows(int rows) { SetDropDownCount(rows); }

  // The key of the record shown ("" when none), as text.
  UnicodeString KeyValueText();
  void PaintForRecord(HDC dc, int recNo) override;

 protected:
  void Change() override;

 private:
  class ListLink;
  // Reads the list records again and shows the field's value.
  void LoadList();
  void ShowField();
  std::unique_ptr<ListLink> listLink_;
  UnicodeString keyField_;
  UnicodeString listField_;
  std::vector<TFieldValue> keys_;
};
