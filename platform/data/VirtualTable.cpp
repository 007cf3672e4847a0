/*
 * Keeps field definitions and rows in vectors that an open copies into the dataset; posts and
 * deletes write back to rows_ by RowId. RowIds come from a counter that only grows, so Clear never
 * lets an old id come back.
 */
#include "data/VirtualTable.h"

#include <algorithm>

#include "data/DataErrors.h"

void TVirtualTable::AddFieldDef(const UnicodeString& name, TFieldType type, int size) {
  if (Active()) throw EDatabaseError(L"Cannot change the fields of an open dataset");
  defs_.push_back({name, type, type == ftString ? size : 0, false});
  // Rows already added gain an empty value for the new field.
  for (TRecordBuffer& row : rows_) row.Values.resize(defs_.size());
}

void TVirtualTable::ClearFieldDefs() {
  if (Active()) throw EDatabaseError(L"Cannot change the fields of an open dataset");
  defs_.clear();
  rows_.clear();
}

void TVirtualTable::AppendRecord(std::initializer_list<TFieldValue> values) {
  if (values.size() > defs_.size()) throw EDatabaseError(L"More values than fields");
  TRecordBuffer row;
  row.RowId = nextRowId_++;
  row.Values.assign(values.begin(), values.end());
  // Missing trailing values stay empty, so every appended row is as wide as defs_.
  row.Values.resize(defs_.size());
  rows_.push_back(std::move(row));
  if (Active()) {
    CheckBrowseMode();
    ReloadRecords(true);
  }
}

void TVirtualTable::Clear() {
  rows_.clear();
  if (Active()) {
    Cancel();
    ReloadRecords(false);
  }
}

void TVirtualTable::InternalOpen(std::vector<TFieldDef>& defs, std::vector<TRecordBuffer>& records) {
  defs = defs_;
  records = rows_;
}

void TVirtualTable::InternalPost(TRecordBuffer& record, bool inserting, const std::vector<bool>&) {
  if (inserting) {
    record.RowId = nextRowId_++;
    rows_.push_back(record);
    return;
  }
  // An update finds its row by RowId. A delete of an unknown RowId removes nothing.
  auto found = std::find_if(rows_.begin(), rows_.end(), [&](const TRecordBuffer& r) { return r.RowId == record.RowId; });
  if (found == rows_.end()) throw EDatabaseError(L"The record to update was not found");
  *found = record;
}

void TVirtualTable::InternalDelete(const TRecordBuffer& record) {
  std::erase_if(rows_, [&](const TRecordBuffer& r) { return r.RowId == record.RowId; });
}
