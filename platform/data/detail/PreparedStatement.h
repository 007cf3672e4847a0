#pragma once
// Internal to the dataset layer: a prepared SQLite statement borrowed from
// a connection's statement cache. Only the layer's own sources include this
// header; users of the layer never see a statement.

#include <cstdint>
#include <vector>

#include "data/FieldTypes.h"

struct sqlite3;
struct sqlite3_stmt;
class TStatementCache;

// Reset and given back to its cache (or finalized, when the cache had no
// room for it) when it goes out of scope. Must not outlive the connection.
class TPreparedStatement {
 public:
  TPreparedStatement() = default;
  TPreparedStatement(TPreparedStatement&& other) noexcept;
  TPreparedStatement& operator=(TPreparedStatement&& other) noexcept;
  ~TPreparedStatement();

  // Unique per prepared statement of the process: tells a statement made
  // anew from one reused, even at the same address.
  std::uint64_t Serial() const { return serial_; }
  // Binds a value to parameter index (1-based); text goes in as UTF-8
  // converted by the layer (UnicodeToUtf8). Raises EUniError.
  void Bind(int index, const TFieldValue& value);
  // Binds values to the parameters 1, 2... in order. Raises EDatabaseError
  // unless there is one value per parameter.
  void BindAll(const std::vector<TFieldValue>& values);
  // Steps once: true with a row, false when done. Raises EUniError (the
  // statement is reset first).
  bool Step();
  // Clears the bindings and rewinds, for running it again.
  void Reset();

  // The columns of the result and the value of one in the current row.
  int ColumnCount() const;
  TFieldValue Column(int index) const;
  // The value of column index read as a whole number (a rowid).
  std::int64_t ColumnInteger(int index) const;
  // The name of column index, and its declared SQL type (null for an
  // expression).
  UnicodeString ColumnName(int index) const;
  const char* DeclaredType(int index) const;

  // How often SQLite prepared the statement again since it was made (a
  // schema change makes it do so).
  int Reprepares() const;
  // Rows changed by the last INSERT, UPDATE or DELETE of its connection.
  int Changes() const;

 private:
  friend class TStatementCache;
  TPreparedStatement(TStatementCache* cache, sqlite3_stmt* stmt, int slot, std::uint64_t serial);
  void Release();

  TStatementCache* cache_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int slot_ = -1;  // index in the cache, -1 for a statement of its own
  std::uint64_t serial_ = 0;
};

// Prepares the one statement of sql on db (UTF-8 converted by the layer).
// Raises EUniError when it does not prepare, EDatabaseError when sql holds
// no statement or more than one (then nothing of it is run).
sqlite3_stmt* PrepareOneStatement(sqlite3* db, const UnicodeString& sql);

// An EUniError with the engine's message for db followed by context (when
// given) and its extended result code; code when there is no database.
[[noreturn]] void RaiseEngineError(sqlite3* db, int code, const UnicodeString& context);
