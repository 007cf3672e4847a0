#pragma once
// TUniConnection: one SQLite database file opened in-process, with the
// field-name type rules shared by its datasets, transactions, and a cache of
// prepared statements that its datasets use.

#include <cstdint>
#include <memory>
#include <vector>

#include "data/DataTypeMap.h"
#include "rtl/StringList.h"

struct sqlite3;
struct sqlite3_stmt;
class TUniConnection;
class TUniDataSet;

// A prepared statement borrowed from the connection's cache; reset and
// given back when it goes out of scope.
class TPreparedStatement {
 public:
  TPreparedStatement() = default;
  TPreparedStatement(TPreparedStatement&& other) noexcept;
  TPreparedStatement& operator=(TPreparedStatement&& other) noexcept;
  ~TPreparedStatement();

  sqlite3_stmt* Handle() const { return stmt_; }
  // Unique per prepared statement of the process: tells a statement made
  // anew from one reused, even at the same address.
  std::uint64_t Serial() const { return serial_; }
  // Binds a value to parameter index (1-based).
  void Bind(int index, const TFieldValue& value);
  // Steps once: true with a row, false when done. Raises EUniError.
  bool Step();
  // The value of column index of the current row.
  TFieldValue Column(int index) const;
  void Reset();

 private:
  friend class TUniConnection;
  TPreparedStatement(TUniConnection* owner, sqlite3_stmt* stmt, int slot, std::uint64_t serial);
  void Release();

  TUniConnection* owner_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int slot_ = -1;  // index in the cache, -1 for a statement of its own
  std::uint64_t serial_ = 0;
};

class TUniConnection {
 public:
  TUniConnection();
  ~TUniConnection();
  TUniConnection(const TUniConnection&) = delete;
  TUniConnection& operator=(const TUniConnection&) = delete;

  // Only "SQLite" is known; the engine runs in-process (SQLite.Direct).
  UnicodeString ProviderName = L"SQLite";
  // "Name=Value" lines. Read at Connect: "SQLite.Direct" (its owner's
  // setting; the engine is always in-process) and "SQLite.ForceCreateDatabase=True" (create a missing
  // file; without it a missing file is an error).
  TStringList SpecificOptions;
  bool LoginPrompt = false;
  // How long a statement waits for another connection's lock, in ms.
  int BusyTimeout = 1000;

  // The database file. Setting another path disconnects.
  const UnicodeString& Database() const { return database_; }
  void SetDatabase(const UnicodeString& path);

  // Opens the file and checks that it is an SQLite database (raises
  // EUniError otherwise, staying disconnected). Disconnect closes every
  // dataset of the connection first, discarding pending edits.
  void Connect();
  void Disconnect();
  void Open() { Connect(); }
  void Close() { Disconnect(); }
  bool Connected() const { return db_ != nullptr; }
  // True while Disconnect closes the datasets (they then write nothing).
  bool Disconnecting() const { return disconnecting_; }
  void SetConnected(bool connected) { connected ? Connect() : Disconnect(); }

  // Rules for every dataset of the connection; see TDataTypeMap.
  TDataTypeMap DataTypeMap;

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Runs every statement of sql, discarding rows. Raises EUniError with the
  // failing statement in the message; statements before it stay done.
  void ExecSQL(const UnicodeString& sql);
  // The rowid of the last insert on this connection.
  std::int64_t LastInsertId() const;

  // For the layer's datasets: a prepared statement for sql, from the cache
  // when the same text was prepared before. Raises EUniError.
  TPreparedStatement Prepare(const UnicodeString& sql);
  // Raises EDatabaseError when not connected.
  sqlite3* CheckedHandle() const;
  // Raises EUniError for the connection's last error, context appended.
  [[noreturn]] void RaiseError(int code, const UnicodeString& context) const;

 private:
  friend class TPreparedStatement;
  friend class TUniDataSet;
  void AddDataSet(TUniDataSet* dataSet);
  void RemoveDataSet(TUniDataSet* dataSet);
  void GiveBack(int slot);
  void FinalizeStatements();

  struct CachedStatement {
    UnicodeString Sql;
    sqlite3_stmt* Stmt = nullptr;
    bool InUse = false;
    std::uint64_t LastUse = 0;
    std::uint64_t Serial = 0;
  };

  UnicodeString database_;
  sqlite3* db_ = nullptr;
  std::vector<CachedStatement> cache_;
  std::uint64_t useClock_ = 0;
  std::vector<TUniDataSet*> dataSets_;
  bool disconnecting_ = false;
};
