/*
 * Opens and closes one SQLite database and sends statements through the statement cache. Connect
 * checks the provider, the path and the options, opens the file, and probes the schema before it
 * keeps the handle. Disconnect first tells each registered dataset that it is closing. It then
 * finalizes the cached statements, rolls back an open transaction and closes the handle. Datasets
 * register through AddDataSet and RemoveDataSet, and the destructor tells the remaining ones that
 * the connection is gone.
 */
#include "data/UniConnection.h"

#include <sqlite3.h>

#include <algorithm>

#include "data/DataErrors.h"
#include "data/UniDataSet.h"
#include "data/detail/PreparedStatement.h"
#include "data/detail/StatementCache.h"
#include "rtl/Files.h"

namespace {

// Names match in any case as a prefix up to "=", and only the first matching line counts. Its
// value is true for "true", "1" or "yes" in any case, so "SQLite.ForceCreateDatabase=True" enables
// creation.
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

TUniConnection::TUniConnection() : statements_(std::make_unique<TStatementCache>()) {}

TUniConnection::~TUniConnection() {
  Disconnect();
  // A copy is walked so the loop holds even if a dataset removes itself from dataSets_ during the
  // call.
  const std::vector<TUniDataSet*> dataSets = dataSets_;
  for (TUniDataSet* dataSet : dataSets) dataSet->ConnectionDestroyed();
}

void TUniConnection::SetDatabase(const UnicodeString& path) {
  // Setting the same path keeps the connection open; a new path closes the old handle first.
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
  // Without the create option, a missing file fails before SQLite is called, with SQLITE_CANTOPEN
  // and the path in the message.
  if (!create && !FileExists(database_))
    throw EUniError(L"The database file does not exist\n" + database_, SQLITE_CANTOPEN);
  sqlite3* db = nullptr;
  // Closes the half-opened file and reports why it failed.
  const auto fail = [this, &db](int rc) {
    // A null db here means SQLite could not allocate a handle. Otherwise the handle is closed even
    // after a failed open.
    const UnicodeString message = db ? Utf8ToUnicode(sqlite3_errmsg(db)) : UnicodeString(L"out of memory");
    sqlite3_close(db);
    throw EUniError(message + L"\n" + database_, rc);
  };
  const std::string path = UnicodeToUtf8(database_);
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) fail(rc);
  // Extended result codes give EUniError finer codes. The busy timeout makes statements wait
  // BusyTimeout ms for another connection's lock.
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, BusyTimeout);
  // Reading the schema proves that the file is a database at all.
  rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
  // db_ is set only after the probe succeeds, so a failed Connect leaves the connection
  // disconnected.
  db_ = db;
}

void TUniConnection::Disconnect() {
  if (!db_) return;
  // The flag stays raised while datasets close, so they can see through Disconnecting that they
  // should write nothing.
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
  // Statements are finalized before the close, and an open transaction is rolled back, which
  // discards its pending changes.
  statements_->FinalizeAll();
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

sqlite3* TUniConnection::CheckedHandle() const {
  if (!db_) throw EDatabaseError(L"The connection to the database is not open");
  return db_;
}

TPreparedStatement TUniConnection::Prepare(const UnicodeString& sql) {
  return statements_->Prepare(CheckedHandle(), sql);
}

void TUniConnection::ExecSQL(const UnicodeString& sql, const std::vector<TFieldValue>& params) {
  TPreparedStatement stmt = Prepare(sql);
  stmt.BindAll(params);
  while (stmt.Step()) {
  }
}

std::int64_t TUniConnection::LastInsertId() const { return sqlite3_last_insert_rowid(CheckedHandle()); }

void TUniConnection::StartTransaction() {
  // SQLite's BEGIN cannot nest, so a second start is refused with a clear message.
  if (InTransaction()) throw EDatabaseError(L"A transaction is already active");
  ExecSQL(L"BEGIN");
}

void TUniConnection::Commit() { ExecSQL(L"COMMIT"); }

void TUniConnection::Rollback() { ExecSQL(L"ROLLBACK"); }

bool TUniConnection::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

void TUniConnection::AddDataSet(TUniDataSet* dataSet) {
  // Adding the same dataset twice has no effect, so each dataset is notified once.
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) dataSets_.push_back(dataSet);
}

void TUniConnection::RemoveDataSet(TUniDataSet* dataSet) { std::erase(dataSets_, dataSet); }
