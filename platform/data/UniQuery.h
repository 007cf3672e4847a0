#pragma once
// TUniQuery: an ad-hoc SQL text on a connection. Open reads the rows of a
// query (read-only); ExecSQL runs statements that return none.

#include "data/UniDataSet.h"

class TUniQuery : public TUniDataSet {
 public:
  // Replacing the text closes the query.
  const UnicodeString& SQL() const { return sql_; }
  void SetSQL(const UnicodeString& sql);

  // Runs every statement of the text; raises EUniError naming the failing
  // one. The query stays closed.
  void ExecSQL();
  // Rows changed by the last ExecSQL.
  int RowsAffected() const { return rowsAffected_; }

  bool CanModify() const override { return false; }

 protected:
  void InternalOpen(std::vector<TFieldDef>& defs, std::vector<TRecordBuffer>& records) override;
  void InternalPost(TRecordBuffer& record, bool inserting, const std::vector<bool>& changed) override;
  void InternalDelete(const TRecordBuffer& record) override;

 private:
  UnicodeString sql_;
  int rowsAffected_ = 0;
};
