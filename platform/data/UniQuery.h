#pragma once
// TUniQuery: an ad-hoc SQL statement on a connection. Open reads the rows
// of a query (read-only); ExecSQL runs a statement that returns none. The
// text is one statement; values from outside the code are its parameters.

#include "data/UniDataSet.h"

class TUniQuery : public TUniDataSet {
 public:
  // Replacing the text closes the query. params are bound to the text's
  // parameters ("?", in order) at Open and ExecSQL.
  const UnicodeString& SQL() const { return sql_; }
  void SetSQL(const UnicodeString& sql, std::vector<TFieldValue> params = {});

  // Runs the statement (see TUniConnection::ExecSQL). The query stays
  // closed.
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
  std::vector<TFieldValue> params_;
  int rowsAffected_ = 0;
};
