/*
 * Wraps one SQLite statement in a move-only handle. A statement from the cache (slot 0 or more) is
 * reset and given back on release; any other is finalized. Bind and Column map TFieldValue
 * alternatives to SQLite types and back. Engine failures become an EUniError with the engine's
 * message, extended code and SQL. PrepareOneStatement accepts text that holds exactly one
 * statement.
 */
#include "data/detail/PreparedStatement.h"

#include <sqlite3.h>

#include "data/DataErrors.h"
#include "data/detail/StatementCache.h"

TPreparedStatement::TPreparedStatement(TStatementCache* cache, sqlite3_stmt* stmt, int slot, std::uint64_t serial)
    : cache_(cache), stmt_(stmt), slot_(slot), serial_(serial) {}

TPreparedStatement::TPreparedStatement(TPreparedStatement&& other) noexcept
    : cache_(other.cache_), stmt_(other.stmt_), slot_(other.slot_), serial_(other.serial_) {
  other.cache_ = nullptr;
  // The moved-from handle has no statement, so its destructor releases nothing.
  other.stmt_ = nullptr;
}

TPreparedStatement& TPreparedStatement::operator=(TPreparedStatement&& other) noexcept {
  if (this != &other) {
    Release();
    cache_ = other.cache_;
    stmt_ = other.stmt_;
    slot_ = other.slot_;
    serial_ = other.serial_;
    other.cache_ = nullptr;
    other.stmt_ = nullptr;
  }
  return *this;
}

TPreparedStatement::~TPreparedStatement() { Release(); }

void TPreparedStatement::Release() {
  if (!stmt_) return;
  // Resetting first drops any pending row and the bound values, so a cached statement comes back
  // ready for reuse.
  Reset();
  if (slot_ >= 0 && cache_)
    cache_->GiveBack(slot_);
  else
    sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  cache_ = nullptr;
}

void TPreparedStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void TPreparedStatement::Bind(int index, const TFieldValue& value) {
  int rc = SQLITE_OK;
  // Variant index 1 is int64, 2 double, 3 text and 4 bytes; anything else binds null.
  switch (value.index()) {
    case 1: rc = sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(value)); break;
    case 2: rc = sqlite3_bind_double(stmt_, index, std::get<double>(value)); break;
    case 3: {
      // The layer's own conversion, never SQLite's UTF-16 reading: an
      // unpaired surrogate becomes U+FFFD, the same on store and look-up.
      const std::string text = UnicodeToUtf8(std::get<UnicodeString>(value));
      // SQLITE_TRANSIENT makes SQLite copy the bytes, since text ends with this block.
      rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case 4: {
      const TBytes& bytes = std::get<TBytes>(value);
      // A null blob pointer would bind NULL, so an empty vector passes a one-byte address with
      // length 0 and stays a zero-length blob.
      static const std::uint8_t empty = 0;
      rc = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                               SQLITE_TRANSIENT);
      break;
    }
    default: rc = sqlite3_bind_null(stmt_, index); break;
  }
  if (rc != SQLITE_OK) RaiseEngineError(sqlite3_db_handle(stmt_), rc, L"binding a value");
}

void TPreparedStatement::BindAll(const std::vector<TFieldValue>& values) {
  const int expected = sqlite3_bind_parameter_count(stmt_);
  // A count mismatch raises before anything is bound, and the message includes the SQL text.
  if (expected != static_cast<int>(values.size()))
    throw EDatabaseError(L"The SQL text has " + IntToStr(expected) + L" parameters but " + IntToStr(values.size()) +
                         L" values were given\n" + Utf8ToUnicode(sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : ""));
  for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i + 1), values[i]);
}

bool TPreparedStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message belongs to the connection; reset before reporting.
  UnicodeString message = Utf8ToUnicode(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
  // The extended code is read before the reset. When it is 0, the step's own result code is
  // reported.
  const int code = sqlite3_extended_errcode(sqlite3_db_handle(stmt_));
  const char* sql = sqlite3_sql(stmt_);
  sqlite3_reset(stmt_);
  throw EUniError(message + L"\n" + Utf8ToUnicode(sql ? sql : ""), code ? code : rc);
}

int TPreparedStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

TFieldValue TPreparedStatement::Column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt_, index)};
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT: {
      const auto* text = static_cast<const wchar_t*>(sqlite3_column_text16(stmt_, index));
      const int bytes = sqlite3_column_bytes16(stmt_, index);
      // The UTF-16 byte count divided by the character size gives the length in characters.
      return UnicodeString(text, static_cast<size_t>(bytes) / sizeof(wchar_t));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
      const int size = sqlite3_column_bytes(stmt_, index);
      return TBytes(data, data + size);
    }
    default: break;
  }
  // SQL NULL becomes the empty value.
  return TFieldValue{};
}

std::int64_t TPreparedStatement::ColumnInteger(int index) const { return sqlite3_column_int64(stmt_, index); }

UnicodeString TPreparedStatement::ColumnName(int index) const {
  const auto* name = static_cast<const wchar_t*>(sqlite3_column_name16(stmt_, index));
  return name ? name : L"";
}

const char* TPreparedStatement::DeclaredType(int index) const { return sqlite3_column_decltype(stmt_, index); }

// The count grows when a schema change forces SQLite to prepare the statement again, which is why
// the layout cache keys on it.
int TPreparedStatement::Reprepares() const { return sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0); }

// The connection's row count from its most recent INSERT, UPDATE or DELETE.
int TPreparedStatement::Changes() const { return sqlite3_changes(sqlite3_db_handle(stmt_)); }

void RaiseEngineError(sqlite3* db, int code, const UnicodeString& context) {
  // Without a handle, the message is "not connected" and the caller's code is kept.
  UnicodeString message = db ? Utf8ToUnicode(sqlite3_errmsg(db)) : UnicodeString(L"not connected");
  if (!context.empty()) message += L"\n" + context;
  throw EUniError(message, db ? sqlite3_extended_errcode(db) : code);
}

sqlite3_stmt* PrepareOneStatement(sqlite3* db, const UnicodeString& sql) {
  const std::string text = UnicodeToUtf8(sql);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt, &tail);
  if (rc != SQLITE_OK) RaiseEngineError(db, rc, sql);
  // Success with no statement means the text held only blanks or comments.
  if (!stmt) throw EDatabaseError(L"The SQL text holds no statement");
  // Whatever follows the first statement must be blanks, comments or ";":
  // preparing it (which runs nothing) tells.
  const char* end = text.data() + text.size();
  while (tail && tail < end) {
    sqlite3_stmt* next = nullptr;
    const char* after = nullptr;
    rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, &after);
    sqlite3_finalize(next);
    // An error, another prepared statement, or no progress all count as a second statement.
    // Example: "SELECT 1; ;" leaves " ;", which prepares to nothing and reaches the end, so it
    // passes. "SELECT 1; DELETE FROM t" yields a statement and throws.
    if (rc != SQLITE_OK || next || after == tail) {
      sqlite3_finalize(stmt);
      throw EDatabaseError(L"The SQL text holds more than one statement; none was run\n" + sql);
    }
    tail = after;
  }
  return stmt;
}
