#pragma once
// TUniTable: the rows of one table, editable. Post writes the changed
// fields of the record (UPDATE by rowid, or INSERT and read back), Delete
// deletes by rowid. Rows come in rowid order.
//
// Filter: "Column=Value", several joined by " and " (values: integers,
// reals, or texts in single quotes with inner quotes doubled); applied in
// SQL when Filtered is on. Master/detail: with MasterSource set, the table
// shows only rows whose DetailFields equal the MasterFields of the master's
// current record (lists separated by ";"), follows the master when it
// scrolls or reopens (posting its own pending edit first), and fills the
// detail fields of a record it inserts.

#include "data/DataLink.h"
#include "data/UniDataSet.h"

class TDataSource;

class TUniTable : public TUniDataSet {
 public:
  TUniTable();
  ~TUniTable() override;

  // Another table name closes the table; a change of filter or of the
  // master/detail settings while open reads the rows again.
  const UnicodeString& TableName() const { return tableName_; }
  void SetTableName(const UnicodeString& name);
  const UnicodeString& Filter() const { return filter_; }
  void SetFilter(const UnicodeString& filter);  // a bad filter raises at Open
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool filtered);

  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const UnicodeString& MasterFields() const { return masterFields_; }
  void SetMasterFields(const UnicodeString& fields);
  const UnicodeString& DetailFields() const { return detailFields_; }
  void SetDetailFields(const UnicodeString& fields);

 protected:
  void InternalOpen(std::vector<TFieldDef>& defs, std::vector<TRecordBuffer>& records) override;
  void InternalPost(TRecordBuffer& record, bool inserting, const std::vector<bool>& changed) override;
  void InternalDelete(const TRecordBuffer& record) override;
  void InitNewRecord(TRecordBuffer& record, std::vector<bool>& changed) override;

 private:
  class MasterLink;
  friend class MasterLink;
  void MasterChanged(bool reopened);
  // The master's key values now (empty when the master has no record).
  bool MasterKey(std::vector<TFieldValue>& key) const;
  void RefreshIfOpen();
  // The rowid and the columns of the table's rows, in the fields' order:
  // opening and the read-back of an inserted row share it.
  UnicodeString SelectRows() const;

  UnicodeString tableName_;
  UnicodeString filter_;
  bool filtered_ = false;
  UnicodeString masterFields_;
  UnicodeString detailFields_;
  std::unique_ptr<MasterLink> masterLink_;
  std::vector<TFieldValue> appliedKey_;  // the master key the rows were read for
  bool keyApplied_ = false;
  bool followMaster_ = true;
};
