/*
 * Gives tables and queries their shared base: it keeps the dataset registered with one connection
 * at a time, prepares statements on it (connecting on demand), and turns a stepped statement into
 * records and field definitions. FetchAll reads every row first. It then either reuses the cached
 * layout or calls ReadLayout, which types each column in this order: declared SQL type, the
 * dataset's own name rules, the connection's rules, and finally the first non-null value. The
 * cache is keyed on the statement serial, its reprepare count and both rule-map versions.
 * SetConnection and the connection callbacks clear that key.
 */
#include "data/UniDataSet.h"

#include <cstring>
#include <string>

#include "data/DataErrors.h"
#include "data/detail/PreparedStatement.h"

namespace {

// Maps a value to a field type by its variant index, in the same order Bind uses: 1 int64, 2
// double, 3 text, 4 bytes. The null alternative gives ftUnknown.
TFieldType TypeOfValue(const TFieldValue& value) {
  switch (value.index()) {
    case 1: return ftLargeint;
    case 2: return ftFloat;
    case 3: return ftMemo;
    case 4: return ftBlob;
    default: break;
  }
  return ftUnknown;
}

}  // namespace

TUniDataSet::~TUniDataSet() {
  // After ConnectionDestroyed, connection_ is null, so a connection that is already gone is not
  // called back.
  if (connection_) connection_->RemoveDataSet(this);
}

void TUniDataSet::SetConnection(TUniConnection* connection) {
  if (connection == connection_) return;
  Close();
  if (connection_) connection_->RemoveDataSet(this);
  connection_ = connection;
  if (connection_) connection_->AddDataSet(this);
  // A reset key never matches a real statement, since Reprepares starts at -1, so the next open
  // reads the layout again.
  layoutKey_ = {};
}

TUniConnection& TUniDataSet::CheckedConnection() const {
  if (!connection_) throw EDatabaseError(L"The dataset has no connection");
  if (!connection_->Connected()) connection_->Connect();
  return *connection_;
}

TPreparedStatement TUniDataSet::Prepare(const UnicodeString& sql) { return CheckedConnection().Prepare(sql); }

void TUniDataSet::InternalClose() {}

void TUniDataSet::ConnectionClosing() {
  Close();
  layoutKey_ = {};  // its statements are finalized
}

void TUniDataSet::ConnectionDestroyed() {
  Close();
  connection_ = nullptr;
  layoutKey_ = {};
}

TFieldDef TUniDataSet::DeclaredFieldDef(const UnicodeString& name, const char* declaredType) {
  TFieldDef def;
  def.Name = name;
  if (!declaredType || !*declaredType) return def;
  std::string type(declaredType);
  for (char& c : type)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
  int length = 0;
  // The number after the first "(" is taken as the length: "VARCHAR(40)" gives 40, and "TEXT"
  // gives 0.
  if (const size_t open = type.find('('); open != std::string::npos) length = std::atoi(type.c_str() + open + 1);
  // Order matters: INT is tested first, and DATETIME is tested before DATE, which it contains.
  // Example: "varchar(40)" upper-cases to "VARCHAR(40)", fails the INT and date tests, matches
  // CHAR and gives ftString with Size 40. "TEXT" gives ftMemo with Size 0.
  if (has("INT")) {
    def.DataType = ftInteger;
  } else if (has("DATETIME") || has("TIMESTAMP")) {
    def.DataType = ftDateTime;
  } else if (has("DATE")) {
    def.DataType = ftDate;
  } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
    def.DataType = length > 0 ? ftString : ftMemo;
    def.Size = length > 0 ? length : 0;
  } else if (has("BLOB")) {
    def.DataType = ftBlob;
  } else if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL")) {
    def.DataType = ftFloat;
  } else if (has("BOOL")) {
    def.DataType = ftBoolean;
  }
  return def;
}

void TUniDataSet::ReadLayout(const TPreparedStatement& stmt, int firstColumn, const std::vector<TRecordBuffer>& records,
                             std::vector<TFieldDef>& defs) {
  const int count = stmt.ColumnCount();
  defs.clear();
  defs.reserve(count > firstColumn ? count - firstColumn : 0);
  layoutKey_.Untyped = false;
  for (int c = firstColumn; c < count; ++c) {
    TFieldDef def = DeclaredFieldDef(stmt.ColumnName(c), stmt.DeclaredType(c));
    const UnicodeString lower = LowerCase(def.Name);
    const TFieldNameRule* rule = DataTypeMap.FindLower(lower);
    // A rule of the dataset hides a connection rule for the same lowercased name.
    if (!rule && connection_) rule = connection_->DataTypeMap.FindLower(lower);
    if (rule) {
      def.DataType = rule->FieldType;
      // A rule replaces the declared type outright; only string rules carry a size.
      def.Size = rule->FieldType == ftString ? rule->Size : 0;
      def.IgnoreErrors = rule->IgnoreErrors;
    }
    if (def.DataType == ftUnknown) {
      // No declared type (an expression): the first value that is not null
      // decides, and the layout is read again at the next open.
      layoutKey_.Untyped = true;
      // Record values start at the first field, so column c is found at c - firstColumn when a
      // rowid column is skipped.
      for (const TRecordBuffer& record : records) {
        const TFieldValue& value = record.Values[c - firstColumn];
        if (!IsNullValue(value)) {
          def.DataType = TypeOfValue(value);
          break;
        }
      }
      if (def.DataType == ftUnknown) def.DataType = ftMemo;
    }
    defs.push_back(std::move(def));
  }
}

void TUniDataSet::FetchAll(TPreparedStatement& stmt, bool firstColumnIsRowId, std::vector<TFieldDef>& defs,
                           std::vector<TRecordBuffer>& records) {
  bool row = stmt.Step();
  const int first = firstColumnIsRowId ? 1 : 0;
  const int count = stmt.ColumnCount();
  const int width = count > first ? count - first : 0;
  std::int64_t ordinal = 0;
  while (row) {
    TRecordBuffer record;
    record.RowId = firstColumnIsRowId ? stmt.ColumnInteger(0) : ++ordinal;
    record.Values.reserve(width);
    for (int c = first; c < count; ++c) record.Values.push_back(stmt.Column(c));
    records.push_back(std::move(record));
    row = stmt.Step();
  }
  // The layout is read again only when the statement, the schema behind it
  // or a rule changed.
  LayoutKey key;
  key.Serial = stmt.Serial();
  key.Reprepares = stmt.Reprepares();
  key.ConnectionRules = connection_ ? connection_->DataTypeMap.Version() : 0;
  key.OwnRules = DataTypeMap.Version();
  const bool same = !layoutKey_.Untyped && key.Serial == layoutKey_.Serial &&
                    key.Reprepares == layoutKey_.Reprepares && key.ConnectionRules == layoutKey_.ConnectionRules &&
                    key.OwnRules == layoutKey_.OwnRules && static_cast<int>(layout_.size()) == width;
  if (same) {
    defs = layout_;
    return;
  }
  // Rows are fetched before the layout is read because an untyped column needs their values.
  ReadLayout(stmt, first, records, defs);
  const bool untyped = layoutKey_.Untyped;
  layoutKey_ = std::move(key);
  // ReadLayout set Untyped on the old key; carrying it over to the new key forces the next
  // FetchAll to read the layout again.
  layoutKey_.Untyped = untyped;
  layout_ = defs;
}
