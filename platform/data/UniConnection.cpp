#include "data/UniConnection.h"

#include <sqlite3.h>

#include <algorithm>

#include "data/DataErrors.h"
#include "data/UniDataSet.h"
#include "rtl/Files.h"

namespace {

// Prepared statements kept per connection; the least recently used goes
// when the cache is full (ad-hoc texts with literal values come and go).
constexpr size_t kCacheSize = 48;

bool OptionIsTrue(const TStringList& options, const UnicodeString& name) {
  const UnicodeString prefix = LowerCase(name) + L"=";
  for (const UnicodeString& line : options) {
    const UnicodeString lower = LowerCase(line);
    if (lower.rfind(prefix, 0) == 0) {
      const UnicodeString value = lower.substr(prefix.size());
      return value == L"true" || value == L"1" || value == L"yes";
    }
  }
  return false;
}

}  // namespace

// --- TPreparedStatement ---------------------------------------------------

TPreparedStatement::TPreparedStatement(TUniConnection* owner, sqlite3_stmt* stmt, int slot, std::uint64_t serial)
    : owner_(owner), stmt_(stmt), slot_(slot), serial_(serial) {}

TPreparedStatement::TPreparedStatement(TPreparedStatement&& other) noexcept
    : owner_(other.owner_), stmt_(other.stmt_), slot_(other.slot_), serial_(other.serial_) {
  other.owner_ = nullptr;
  other.stmt_ = nullptr;
}

TPreparedStatement& TPreparedStatement::operator=(TPreparedStatement&& other) noexcept {
  if (this != &other) {
    Release();
    owner_ = other.owner_;
    stmt_ = other.stmt_;
    slot_ = other.slot_;
    serial_ = other.serial_;
    other.owner_ = nullptr;
    other.stmt_ = nullptr;
  }
  return *this;
}

TPreparedStatement::~TPreparedStatement() { Release(); }

void TPreparedStatement::Release() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (slot_ >= 0 && owner_)
    owner_->GiveBack(slot_);
  else
    sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  owner_ = nullptr;
}

void TPreparedStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void TPreparedStatement::Bind(int index, const TFieldValue& value) {
  int rc = SQLITE_OK;
  switch (value.index()) {
    case 1: rc = sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(value)); break;
    case 2: rc = sqlite3_bind_double(stmt_, index, std::get<double>(value)); break;
    case 3: {
      const UnicodeString& text = std::get<UnicodeString>(value);
      rc = sqlite3_bind_text16(stmt_, index, text.c_str(), static_cast<int>(text.size() * sizeof(wchar_t)),
                               SQLITE_TRANSIENT);
      break;
    }
    case 4: {
      const TBytes& bytes = std::get<TBytes>(value);
      static const std::uint8_t empty = 0;
      rc = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                               SQLITE_TRANSIENT);
      break;
    }
    default: rc = sqlite3_bind_null(stmt_, index); break;
  }
  if (rc != SQLITE_OK) owner_->RaiseError(rc, L"binding a value");
}

bool TPreparedStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message belongs to the connection; reset before reporting.
  UnicodeString message = Utf8ToUnicode(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  const int code = sqlite3_extended_errcode(sqlite3_db_handle(stmt_));
  const char* sql = sqlite3_sql(stmt_);
  sqlite3_reset(stmt_);
  throw EUniError(message + L"\n" + Utf8ToUnicode(sql ? sql : ""), code ? code : rc);
}

TFieldValue TPreparedStatement::Column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt_, index)};
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT: {
      const auto* text = static_cast<const wchar_t*>(sqlite3_column_text16(stmt_, index));
      const int bytes = sqlite3_column_bytes16(stmt_, index);
      return UnicodeString(text, static_cast<size_t>(bytes) / sizeof(wchar_t));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
      const int size = sqlite3_column_bytes(stmt_, index);
      return TBytes(data, data + size);
    }
    default: break;
  }
  return TFieldValue{};
}

// --- TUniConnection -------------------------------------------------------

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection() {
  Disconnect();
  const std::vector<TUniDataSet*> dataSets = dataSets_;
  for (TUniDataSet* dataSet : dataSets) dataSet->ConnectionDestroyed();
}

void TUniConnection::SetDatabase(const UnicodeString& path) {
  if (path == database_) return;
  Disconnect();
  database_ = path;
}

void TUniConnection::Connect() {
  if (db_) return;
  if (LowerCase(ProviderName) != L"sqlite")
    throw EDatabaseError(L"Unknown database provider '" + ProviderName + L"'");
  if (database_.empty()) throw EDatabaseError(L"No database file is set for the connection");
  const bool create = OptionIsTrue(SpecificOptions, L"SQLite.ForceCreateDatabase");
  if (!create && !FileExists(database_))
    throw EUniError(L"The database file does not exist\n" + database_, SQLITE_CANTOPEN);
  sqlite3* db = nullptr;
  const std::string path = UnicodeToUtf8(database_);
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const UnicodeString message =
        db ? Utf8ToUnicode(sqlite3_errmsg(db)) : UnicodeString(L"out of memory");
    sqlite3_close(db);
    throw EUniError(message + L"\n" + database_, rc);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, BusyTimeout);
  // Reading the schema proves that the file is a database at all.
  rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const UnicodeString message = Utf8ToUnicode(sqlite3_errmsg(db));
    sqlite3_close(db);
    throw EUniError(message + L"\n" + database_, rc);
  }
  db_ = db;
}

void TUniConnection::Disconnect() {
  if (!db_) return;
  disconnecting_ = true;
  const std::vector<TUniDataSet*> dataSets = dataSets_;
  for (TUniDataSet* dataSet : dataSets) {
    try {
      dataSet->ConnectionClosing();
    } catch (...) {
      // Closing writes nothing; a control failing to show the change must
      // not keep the file open.
    }
  }
  disconnecting_ = false;
  FinalizeStatements();
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void TUniConnection::FinalizeStatements() {
  for (CachedStatement& entry : cache_) sqlite3_finalize(entry.Stmt);
  cache_.clear();
}

sqlite3* TUniConnection::CheckedHandle() const {
  if (!db_) throw EDatabaseError(L"The connection to the database is not open");
  return db_;
}

void TUniConnection::RaiseError(int code, const UnicodeString& context) const {
  UnicodeString message = db_ ? Utf8ToUnicode(sqlite3_errmsg(db_)) : UnicodeString(L"not connected");
  if (!context.empty()) message += L"\n" + context;
  throw EUniError(message, db_ ? sqlite3_extended_errcode(db_) : code);
}

TPreparedStatement TUniConnection::Prepare(const UnicodeString& sql) {
  sqlite3* db = CheckedHandle();
  ++useClock_;
  int freeSlot = -1;
  for (size_t i = 0; i < cache_.size(); ++i) {
    CachedStatement& entry = cache_[i];
    if (!entry.InUse && entry.Sql == sql) {
      entry.InUse = true;
      entry.LastUse = useClock_;
      return TPreparedStatement(this, entry.Stmt, static_cast<int>(i), entry.Serial);
    }
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare16_v2(db, sql.c_str(), static_cast<int>(sql.size() * sizeof(wchar_t)), &stmt,
                                      reinterpret_cast<const void**>(&tail));
  if (rc != SQLITE_OK) RaiseError(rc, sql);
  if (!stmt) throw EDatabaseError(L"The SQL text holds no statement");
  static std::uint64_t serials = 0;
  const std::uint64_t serial = ++serials;
  // Keep it in the cache: a free slot, a new slot, or the least recently used.
  if (cache_.size() < kCacheSize) {
    cache_.push_back({sql, stmt, true, useClock_, serial});
    return TPreparedStatement(this, stmt, static_cast<int>(cache_.size() - 1), serial);
  }
  std::uint64_t oldest = UINT64_MAX;
  for (size_t i = 0; i < cache_.size(); ++i) {
    if (!cache_[i].InUse && cache_[i].LastUse < oldest) {
      oldest = cache_[i].LastUse;
      freeSlot = static_cast<int>(i);
    }
  }
  if (freeSlot < 0) return TPreparedStatement(this, stmt, -1, serial);
  sqlite3_finalize(cache_[freeSlot].Stmt);
  cache_[freeSlot] = {sql, stmt, true, useClock_, serial};
  return TPreparedStatement(this, stmt, freeSlot, serial);
}

void TUniConnection::GiveBack(int slot) {
  if (slot >= 0 && slot < static_cast<int>(cache_.size())) cache_[slot].InUse = false;
}

void TUniConnection::ExecSQL(const UnicodeString& sql) {
  sqlite3* db = CheckedHandle();
  const wchar_t* rest = sql.c_str();
  const wchar_t* end = sql.c_str() + sql.size();
  while (rest < end) {
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    const int bytes = static_cast<int>((end - rest) * sizeof(wchar_t));
    int rc = sqlite3_prepare16_v2(db, rest, bytes, &stmt, &tail);
    const UnicodeString text(rest, tail ? static_cast<const wchar_t*>(tail) : end);
    if (rc != SQLITE_OK) RaiseError(rc, text);
    rest = tail ? static_cast<const wchar_t*>(tail) : end;
    if (!stmt) continue;  // blanks or a comment
    do {
      rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
      const UnicodeString message = Utf8ToUnicode(sqlite3_errmsg(db));
      const int code = sqlite3_extended_errcode(db);
      sqlite3_finalize(stmt);
      throw EUniError(message + L"\n" + text, code);
    }
    sqlite3_finalize(stmt);
  }
}

std::int64_t TUniConnection::LastInsertId() const { return sqlite3_last_insert_rowid(CheckedHandle()); }

void TUniConnection::StartTransaction() {
  if (InTransaction()) throw EDatabaseError(L"A transaction is already active");
  ExecSQL(L"BEGIN");
}

void TUniConnection::Commit() { ExecSQL(L"COMMIT"); }

void TUniConnection::Rollback() { ExecSQL(L"ROLLBACK"); }

bool TUniConnection::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

void TUniConnection::AddDataSet(TUniDataSet* dataSet) {
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) dataSets_.push_back(dataSet);
}

void TUniConnection::RemoveDataSet(TUniDataSet* dataSet) { std::erase(dataSets_, dataSet); }
