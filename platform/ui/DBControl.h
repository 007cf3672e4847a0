#pragma once
// What every data-aware control shares: the link to one field of the
// dataset behind a data source (DataSource, DataField), the start of the
// user's input (edit mode first, or the field's value again and a beep),
// and the text of a field's value in any record, for painting rows other
// than the current.

#include "data/DataLink.h"
#include "data/DataSource.h"
#include "ui/Controls.h"

// The text a control shows for a raw value: numbers in decimal (reals in
// their shortest exact form), texts as they are, "" for null and bytes.
UnicodeString FieldValueText(const TFieldValue& value);

// The face every control bound to one field shows, whatever control it
// is built on: code that binds controls reaches them all through it.
class IDataFieldControl {
 public:
  virtual TDataSource* DataSource() const = 0;
  virtual void SetDataSource(TDataSource* source) = 0;
  virtual const UnicodeString& DataField() const = 0;
  virtual void SetDataField(const UnicodeString& name) = 0;

 protected:
  // Controls are owned and freed as components, never through this face.
  ~IDataFieldControl() = default;
};

// Called when the user starts changing a bound value: puts the dataset
// into edit mode when the link may. Answers true when the field may be
// written now. Otherwise the control shows the field's value again
// (link.Reset), the user hears a beep and the answer is false. When
// entering edit mode raises, the field's value shows again and the error
// goes on to the caller.
bool BeginFieldEdit(TFieldDataLink& link);

template <typename Base>
class TDBControl : public Base, public IDataFieldControl {
 public:
  using Base::Base;

  TDataSource* DataSource() const override { return dataLink_.DataSource(); }
  void SetDataSource(TDataSource* source) override { dataLink_.SetDataSource(source); }
  const UnicodeString& DataField() const override { return dataLink_.FieldName(); }
  void SetDataField(const UnicodeString& name) override { dataLink_.SetFieldName(name); }
  // The bound field, or null (no dataset, closed, unknown name).
  TField* Field() { return dataLink_.Field(); }
  bool ReadOnlyLink() const { return dataLink_.ReadOnly; }

 protected:
  // The bound field's value in record recNo as text ("" when none).
  UnicodeString RecordText(int recNo) {
    TField* field = Field();
    if (!field || recNo < 1 || recNo > field->DataSet().RecordCount()) return {};
    return FieldValueText(field->ValueAt(recNo));
  }
  TFieldDataLink dataLink_;
};
