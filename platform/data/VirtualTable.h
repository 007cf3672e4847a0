#pragma once
// TVirtualTable: a dataset held in memory, with fields defined in code and
// rows added in code or through the usual Insert/Post. Its rows survive
// Close and reopening.

#include <initializer_list>

#include "data/DataSet.h"

class TVirtualTable : public TDataSet {
 public:
  // Field definitions; only while closed (EDatabaseError otherwise).
  void AddFieldDef(const UnicodeString& name, TFieldType type, int size = 0);
  void ClearFieldDefs();

  // Appends a record with the values in field order (fewer values leave the
  // rest null), without events; open or closed.
  void AppendRecord(std::initializer_list<TFieldValue> values);
  // Removes every row.
  void Clear();

 protected:
  void InternalOpen(std::vector<TFieldDef>& defs, std::vector<TRecordBuffer>& records) override;
  void InternalPost(TRecordBuffer& record, bool inserting, const std::vector<bool>& changed) override;
  void InternalDelete(const TRecordBuffer& record) override;

 private:
  std::vector<TFieldDef> defs_;
  std::vector<TRecordBuffer> rows_;
  std::int64_t nextRowId_ = 1;
};
