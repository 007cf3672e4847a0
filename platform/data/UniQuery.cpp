/*
 * Runs one SQL text with its parameters in one of two ways. An open reads all rows through
 * FetchAll, with no rowid column. ExecSQL runs the text and records the changed-row count. Edits
 * are refused.
 */
#include "data/UniQuery.h"

#include <sqlite3.h>

#include "data/DataErrors.h"
#include "data/detail/PreparedStatement.h"

void TUniQuery::SetSQL(const UnicodeString& sql, std::vector<TFieldValue> params) {
  Close();
  sql_ = sql;
  params_ = std::move(params);
}

void TUniQuery::InternalOpen(std::vector<TFieldDef>& defs, std::vector<TRecordBuffer>& records) {
  // Text made only of blanks, line breaks and semicolons is refused before anything is prepared.
  if (sql_.find_first_not_of(L" \t\r\n;") == UnicodeString::npos)
    throw EDatabaseError(L"The query has no SQL text");
  TPreparedStatement stmt = Prepare(sql_);
  stmt.BindAll(params_);
  FetchAll(stmt, false, defs, records);
}

void TUniQuery::ExecSQL() {
  Close();
  TUniConnection& connection = CheckedConnection();
  connection.ExecSQL(sql_, params_);
  rowsAffected_ = sqlite3_changes(connection.CheckedHandle());
}

void TUniQuery::InternalPost(TRecordBuffer&, bool, const std::vector<bool>&) {
  throw EDatabaseError(L"Cannot modify a read-only dataset");
}

void TUniQuery::InternalDelete(const TRecordBuffer&) {
  throw EDatabaseError(L"Cannot modify a read-only dataset");
}
