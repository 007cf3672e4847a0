#pragma once
// A field of a dataset: one column of its current record, with typed
// access. A field object lives as long as its dataset keeps the same
// column layout; data-aware controls find it again by name after a
// layout change (TFieldDataLink does so).

#include <cstdint>

#include "data/FieldTypes.h"
#include "rtl/DateTime.h"

class TDataSet;

class TField {
 public:
  TField(TDataSet& dataSet, int index, UnicodeString name, TFieldType type, int size,
         bool ignoreErrors);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet& DataSet() const { return dataSet_; }
  const UnicodeString& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  // Nominal length of a string field (0 for other types). Informative:
  // longer text is stored and read back whole.
  int Size() const { return size_; }
  int Index() const { return index_; }
  // A value that does not convert reads as null instead of raising.
  bool IgnoreErrors() const { return ignoreErrors_; }
  bool IsBlob() const { return type_ == ftBlob || type_ == ftMemo; }

  // A read-only field refuses every setter.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // Reading the current record (the edit buffer while editing). A closed
  // or empty dataset reads as null. Conversions that fail raise
  // EDatabaseError naming the field (or read as null for a field whose
  // type rule ignores errors).
  bool IsNull() const;
  const TFieldValue& Value() const;
  // Text of the value: integers in decimal, reals in the shortest form that
  // reads back equal, dates as ISO text, bytes as their count; "" for null.
  UnicodeString AsString() const;
  int AsInteger() const;  // null reads 0
  std::int64_t AsLargeInt() const;
  double AsFloat() const;  // null reads 0
  bool AsBoolean() const;  // null reads false
  TDateTime AsDateTime() const;  // null reads 0; text in ISO form or a day count
  TBytes AsBytes() const;  // text reads as its UTF-8 bytes

  // Writing (dataset in edit or insert state, else EDatabaseError). The
  // value is converted to the field's type: SetAsString on a number field
  // parses the text ("" makes it null), SetAsDateTime on a date field
  // stores "YYYY-MM-DD", on any other field "YYYY-MM-DD HH:MM:SS".
  void SetValue(const TFieldValue& value);
  void SetAsString(const UnicodeString& text);
  void SetAsInteger(int value) { SetAsLargeInt(value); }
  void SetAsLargeInt(std::int64_t value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(TDateTime value);
  void SetAsBytes(const TBytes& bytes);
  void Clear();  // makes it null

  // The value of this field in record recNo (1-based) without moving the
  // dataset: for controls that paint several records at once. The edit
  // buffer stands for the current record while editing.
  const TFieldValue& ValueAt(int recNo) const;

 private:
  friend class TDataSet;
  enum class TNumberKind { Integer, Real, DateTime };
  // The one converter behind the getters and the setters: value as a whole
  // number (int64) or a real or date (double); null for null and for blank
  // text. Reading is lenient: a whole number's text may hold a real, a
  // date's a day count, and a value that does not convert reads as null
  // when the field ignores errors. Otherwise raises the conversion error.
  TFieldValue ConvertTo(const TFieldValue& value, TNumberKind kind, bool reading) const;
  // Converts a value to the field's stored form; raises on bad input.
  TFieldValue Convert(const TFieldValue& value) const;
  [[noreturn]] void ConversionError(const UnicodeString& text, const wchar_t* target) const;

  TDataSet& dataSet_;
  int index_;
  UnicodeString name_;
  TFieldType type_;
  int size_;
  bool ignoreErrors_;
  bool readOnly_ = false;
};
