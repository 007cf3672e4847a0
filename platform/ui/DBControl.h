#pragma once
// What every data-aware control shares: the link to one field of the
// dataset behind a data source (DataSource, DataField), and the text of a
// field's value in any record, for painting rows other than the current.

#include "data/DataLink.h"
#include "data/DataSource.h"
#include "ui/Controls.h"

// The text a control shows for a raw value: numbers in decimal (reals in
// their shortest exact form), texts as they are, "" for null and bytes.
UnicodeString FieldValueText(const TFieldValue& value);

template <typename Base>
class TDBControl : public Base {
 public:
  using Base::Base;

  TDataSource* DataSource() const { return dataLink_.DataSource(); }
  void SetDataSource(TDataSource* source) { dataLink_.SetDataSource(source); }
  const UnicodeString& DataField() const { return dataLink_.FieldName(); }
  void SetDataField(const UnicodeString& name) { dataLink_.SetFieldName(name); }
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
