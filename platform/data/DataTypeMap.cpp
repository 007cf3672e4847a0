/*
 * Keeps field-name type rules in one vector and their lower-cased names in a parallel vector at
 * the same indexes, so a lookup compares against the stored lower form.
 */
#include "data/DataTypeMap.h"

void TDataTypeMap::AddFieldNameRule(const UnicodeString& fieldName, TFieldType fieldType, int size,
                                    bool ignoreErrors, const UnicodeString& format) {
  const UnicodeString lower = LowerCase(fieldName);
  TFieldNameRule rule{fieldName, fieldType, size, ignoreErrors, format};
  // The version grows even when a rule is replaced, so datasets retype after any change. A name
  // that matches case-insensitively overwrites that rule in place and keeps its position.
  ++version_;
  for (size_t i = 0; i < lowerNames_.size(); ++i) {
    if (lowerNames_[i] == lower) {
      rules_[i] = std::move(rule);
      return;
    }
  }
  rules_.push_back(std::move(rule));
  lowerNames_.push_back(lower);
}

void TDataTypeMap::Clear() {
  rules_.clear();
  lowerNames_.clear();
  ++version_;
}

const TFieldNameRule* TDataTypeMap::FindLower(const UnicodeString& lowerName) const {
  for (size_t i = 0; i < lowerNames_.size(); ++i)
    if (lowerNames_[i] == lowerName) return &rules_[i];
  return nullptr;
}
