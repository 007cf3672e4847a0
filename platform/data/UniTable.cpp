/*
 * Reads and writes one SQLite table through statements built at run time, addressing every row by
 * rowid. Open builds a SELECT whose WHERE clause joins the parsed filter conditions and, for a
 * detail table, the detail fields equal to the master's key, each as a bound parameter. MasterLink
 * turns master events into MasterChanged, which reloads only when the master reopened or the key
 * differs from appliedKey_. Post writes only the fields flagged as changed. An insert reads its
 * row back.
 */
#include "data/UniTable.h"

#include "data/DataErrors.h"
#include "data/DataSource.h"
#include "data/FilterText.h"
#include "data/detail/PreparedStatement.h"

namespace {

// Double-quotes an identifier and doubles any inner quote: a"b becomes "a""b".
UnicodeString QuoteName(const UnicodeString& name) {
  UnicodeString quoted = L"\"";
  for (wchar_t c : name) {
    quoted += c;
    if (c == L'"') quoted += L'"';
  }
  return quoted + L"\"";
}

// "a;b" -> {"a", "b"}, blanks around names dropped.
std::vector<UnicodeString> SplitNames(const UnicodeString& list) {
  std::vector<UnicodeString> names;
  size_t start = 0;
  // The <= lets a trailing empty piece be seen. Empty or all-space pieces are skipped, so " a ;;b"
  // gives {"a", "b"} and an empty list gives none.
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == UnicodeString::npos) end = list.size();
    UnicodeString name = list.substr(start, end - start);
    const size_t first = name.find_first_not_of(L' ');
    if (first != UnicodeString::npos) names.push_back(name.substr(first, name.find_last_not_of(L' ') - first + 1));
    start = end + 1;
  }
  return names;
}

}  // namespace

// Follows the master dataset for a detail table.
class TUniTable::MasterLink : public TDataLink {
 public:
  explicit MasterLink(TUniTable& table) : table_(table) {}

 protected:
  // Activation and layout changes always reload; scrolls and data changes reload only when the key
  // differs.
  void ActiveChanged() override { table_.MasterChanged(true); }
  void LayoutChanged() override { table_.MasterChanged(true); }
  void DataSetChanged() override { table_.MasterChanged(false); }
  void DataSetScrolled() override { table_.MasterChanged(false); }
  void RecordChanged(TField* field) override {
    // A null field means the whole record changed; an edit of a single field is ignored.
    if (!field) table_.MasterChanged(false);
  }

 private:
  TUniTable& table_;
};

TUniTable::TUniTable() : masterLink_(std::make_unique<MasterLink>(*this)) {}

TUniTable::~TUniTable() {
  // Detach from the master without following it: a table that is going
  // away neither posts nor reads.
  followMaster_ = false;
  // With followMaster_ false, any notification sent while detaching returns from MasterChanged at
  // once.
  masterLink_->SetDataSource(nullptr);
}

void TUniTable::SetTableName(const UnicodeString& name) {
  if (name == tableName_) return;
  Close();
  tableName_ = name;
}

void TUniTable::RefreshIfOpen() {
  if (!Active()) return;
  CheckBrowseMode();
  ReloadRecords(false);
}

void TUniTable::SetFilter(const UnicodeString& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  if (filtered_) RefreshIfOpen();
}

void TUniTable::SetFiltered(bool filtered) {
  if (filtered == filtered_) return;
  filtered_ = filtered;
  RefreshIfOpen();
}

TDataSource* TUniTable::MasterSource() const { return masterLink_->DataSource(); }

void TUniTable::SetMasterSource(TDataSource* source) {
  if (source == MasterSource()) return;
  // Forgetting the applied key makes MasterChanged see a change whenever the new master has a
  // record.
  keyApplied_ = false;
  masterLink_->SetDataSource(source);  // follows through MasterChanged
}

void TUniTable::SetMasterFields(const UnicodeString& fields) {
  if (fields == masterFields_) return;
  masterFields_ = fields;
  keyApplied_ = false;
  RefreshIfOpen();
}

void TUniTable::SetDetailFields(const UnicodeString& fields) {
  if (fields == detailFields_) return;
  detailFields_ = fields;
  keyApplied_ = false;
  RefreshIfOpen();
}

bool TUniTable::MasterKey(std::vector<TFieldValue>& key) const {
  key.clear();
  TDataSet* master = masterLink_->DataSet();
  // An inactive, missing or empty master gives no key. Otherwise values follow the MasterFields
  // order, so the i-th value pairs with the i-th detail field.
  if (!masterLink_->Active() || !master || master->IsEmpty()) return false;
  for (const UnicodeString& name : SplitNames(masterFields_)) key.push_back(master->FieldByName(name).Value());
  return true;
}

void TUniTable::MasterChanged(bool reopened) {
  if (!Active() || !followMaster_) return;
  if (Connection() && Connection()->Disconnecting()) return;  // closing too, writing nothing
  std::vector<TFieldValue> key;
  const bool hasKey = MasterKey(key);
  // Example: the master scrolls from a record with key {7} to another with key {7}. keyApplied_
  // equals hasKey and the keys match, so nothing reloads.
  if (!reopened && keyApplied_ == hasKey && key == appliedKey_) return;
  CheckBrowseMode();
  ReloadRecords(false);
}

UnicodeString TUniTable::SelectRows() const { return L"SELECT rowid, * FROM " + QuoteName(tableName_); }

void TUniTable::InternalOpen(std::vector<TFieldDef>& defs, std::vector<TRecordBuffer>& records) {
  if (tableName_.empty()) throw EDatabaseError(L"The table has no table name");
  CheckedConnection();  // connected before the filter and the master are read

  std::vector<UnicodeString> columns;
  std::vector<TFieldValue> values;
  if (filtered_) {
    for (TFilterCondition& condition : ParseFilterText(filter_)) {
      columns.push_back(std::move(condition.Column));
      values.push_back(std::move(condition.Value));
    }
  }
  const bool detail = MasterSource() != nullptr;
  std::vector<TFieldValue> key;
  const bool hasKey = detail && MasterKey(key);
  if (detail) {
    const std::vector<UnicodeString> detailNames = SplitNames(detailFields_);
    // Both lists must be non-empty and equal in length; this is checked even when the master has
    // no record.
    if (detailNames.size() != SplitNames(masterFields_).size() || detailNames.empty())
      throw EDatabaseError(L"The master and detail fields of table " + tableName_ + L" do not match");
    appliedKey_ = key;
    keyApplied_ = hasKey;
    // Without a cached layout the query still runs, binding null to every detail column. Since "=
    // NULL" is never true, it returns no rows but still yields the fields.
    if (!hasKey && !LastLayout().empty()) {
      // No master record: no rows, and no need to ask the database.
      defs = LastLayout();
      return;
    }
    for (size_t i = 0; i < detailNames.size(); ++i) {
      columns.push_back(detailNames[i]);
      values.push_back(hasKey ? key[i] : TFieldValue{});
    }
  }

  UnicodeString sql = SelectRows();
  for (size_t i = 0; i < columns.size(); ++i)
    sql += (i == 0 ? L" WHERE " : L" AND ") + QuoteName(columns[i]) + L" = ?";
  sql += L" ORDER BY rowid";
  TPreparedStatement stmt = Prepare(sql);
  for (size_t i = 0; i < values.size(); ++i) stmt.Bind(static_cast<int>(i + 1), values[i]);
  // true: column 0 is the rowid, which is stored as RowId and not made a field.
  FetchAll(stmt, true, defs, records);
}

void TUniTable::InitNewRecord(TRecordBuffer& record, std::vector<bool>& changed) {
  if (!MasterSource()) return;
  std::vector<TFieldValue> key;
  if (!MasterKey(key)) return;
  const std::vector<UnicodeString> detailNames = SplitNames(detailFields_);
  for (size_t i = 0; i < detailNames.size() && i < key.size(); ++i) {
    const TField& field = FieldByName(detailNames[i]);
    // Marking the fields as changed makes InternalPost include them in the INSERT.
    record.Values[field.Index()] = key[i];
    changed[field.Index()] = true;
  }
}

void TUniTable::InternalPost(TRecordBuffer& record, bool inserting, const std::vector<bool>& changed) {
  TUniConnection& connection = CheckedConnection();
  std::vector<int> written;
  for (int i = 0; i < FieldCount(); ++i)
    if (changed[i]) written.push_back(i);

  if (!inserting) {
    if (written.empty()) return;
    UnicodeString sql = L"UPDATE " + QuoteName(tableName_) + L" SET ";
    for (size_t i = 0; i < written.size(); ++i)
      sql += (i ? L", " : L"") + QuoteName(Fields(written[i]).FieldName()) + L" = ?";
    sql += L" WHERE rowid = ?";
    TPreparedStatement stmt = Prepare(sql);
    for (size_t i = 0; i < written.size(); ++i) stmt.Bind(static_cast<int>(i + 1), record.Values[written[i]]);
    // The rowid is the last parameter, after one parameter per changed field.
    stmt.Bind(static_cast<int>(written.size() + 1), std::int64_t{record.RowId});
    stmt.Step();
    if (stmt.Changes() == 0)
      throw EDatabaseError(L"The record to update was not found in table " + tableName_ +
                           L" (another user may have deleted it)");
    return;
  }

  UnicodeString sql = L"INSERT INTO " + QuoteName(tableName_);
  if (written.empty()) {
    // When nothing was changed, the row takes only the table's defaults.
    sql += L" DEFAULT VALUES";
  } else {
    UnicodeString names, marks;
    for (size_t i = 0; i < written.size(); ++i) {
      names += (i ? L", " : L"") + QuoteName(Fields(written[i]).FieldName());
      marks += i ? L", ?" : L"?";
    }
    sql += L" (" + names + L") VALUES (" + marks + L")";
  }
  {
    TPreparedStatement stmt = Prepare(sql);
    for (size_t i = 0; i < written.size(); ++i) stmt.Bind(static_cast<int>(i + 1), record.Values[written[i]]);
    stmt.Step();
  }
  record.RowId = connection.LastInsertId();
  // Read the row back: its key and the defaults the table gave it. The row
  // is stored by now, so a failing read must not fail the Post (a retry
  // would insert it twice); the record then keeps the values as set.
  try {
    TPreparedStatement reread = Prepare(SelectRows() + L" WHERE rowid = ?");
    reread.Bind(1, std::int64_t{record.RowId});
    if (reread.Step()) {
      const int count = reread.ColumnCount();
      // Column 0 of the read-back is the rowid, so column c fills field c - 1; surplus columns are
      // dropped.
      for (int c = 1; c < count && c - 1 < static_cast<int>(record.Values.size()); ++c)
        record.Values[c - 1] = reread.Column(c);
    }
  } catch (const EDatabaseError&) {
  }
}

void TUniTable::InternalDelete(const TRecordBuffer& record) {
  TPreparedStatement stmt = Prepare(L"DELETE FROM " + QuoteName(tableName_) + L" WHERE rowid = ?");
  stmt.Bind(1, std::int64_t{record.RowId});
  stmt.Step();
}
