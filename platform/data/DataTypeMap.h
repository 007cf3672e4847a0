#pragma once
// Field-name type rules: "a field named X is of type T (size N)". A
// connection holds rules for all its datasets and a dataset may hold its
// own, which win over the connection's. Rules act when a dataset opens.

#include <vector>

#include "data/FieldTypes.h"

struct TFieldNameRule {
  UnicodeString FieldName;  // matched without regard to case
  TFieldType FieldType = ftUnknown;
  int Size = 0;             // the nominal size of a string field
  bool IgnoreErrors = false;  // a value that does not convert reads as null
  UnicodeString Format;     // kept for callers; no conversion uses it
};

class TDataTypeMap {
 public:
  // Adds a rule; a later rule for the same name replaces the earlier one.
  void AddFieldNameRule(const UnicodeString& fieldName, TFieldType fieldType, int size = 0,
                        bool ignoreErrors = false, const UnicodeString& format = L"");
  void Clear();
  int Count() const { return static_cast<int>(rules_.size()); }
  // The rule for a lower-cased field name, or null.
  const TFieldNameRule* FindLower(const UnicodeString& lowerName) const;
  // Grows with every change, so datasets know when to retype their fields.
  unsigned Version() const { return version_; }

 private:
  std::vector<TFieldNameRule> rules_;
  std::vector<UnicodeString> lowerNames_;
  unsigned version_ = 0;
};
