#pragma once
// TUniConnection: one SQLite database file opened in-process, with the
// field-name type rules shared by its datasets, transactions, and a cache of
// prepared statements that its datasets use (the statements are the layer's
// own business: see data/detail).

#include <cstdint>
#include <memory>
#include <vector>

#include "data/DataTypeMap.h"
#include "data/FieldTypes.h"
#include "rtl/StringList.h"

struct sqlite3;
class TPreparedStatement;
class TStatementCache;
class TUniDataSet;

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

  // Runs the one statement of sql with params bound to its parameters
  // ("?", in order), discarding rows. Values from outside the code go in
  // as params, never into sql. Raises EUniError with the statement in the
  // message; EDatabaseError, running nothing, when sql holds more than one
  // statement or the params do not match its parameters.
  void ExecSQL(const UnicodeString& sql, const std::vector<TFieldValue>& params = {});
  // The rowid of the last insert on this connection.
  std::int64_t LastInsertId() const;

  // The engine's handle of the open database; raises EDatabaseError when
  // not connected.
  sqlite3* CheckedHandle() const;

 private:
  friend class TUniDataSet;
  // For the layer's datasets: a prepared statement for sql, from the cache
  // when the same text was prepared before. Raises EUniError.
  TPreparedStatement Prepare(const UnicodeString& sql);
  void AddDataSet(TUniDataSet* dataSet);
  void RemoveDataSet(TUniDataSet* dataSet);

  UnicodeString database_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<TStatementCache> statements_;
  std::vector<TUniDataSet*> dataSets_;
  bool disconnecting_ = false;
};
