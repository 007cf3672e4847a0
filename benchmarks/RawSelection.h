#pragma once
// The raw SQLite peer of an element selection, for the benchmarks that set
// the dataset layer's selection against it: the window's find statement by
// GUID (an insert and the find again when the element is new), then the element
// row and its pictures and cracks read in full, every value copied out as a
// program keeps it. Any SQLite error stops the program with its message.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/FieldTypes.h"

// Stops the program with SQLite's message when rc is an error.
void CheckSqlite(int rc, sqlite3* db, const char* what);

// The window's find statement for guid, run on db: the element's id, or -1.
std::int64_t FindElement(sqlite3* db, const std::wstring& guid);

class RawSelection {
 public:
  // Opens the database at path and prepares the three reading statements.
  explicit RawSelection(const std::wstring& path);
  ~RawSelection();
  RawSelection(const RawSelection&) = delete;
  RawSelection& operator=(const RawSelection&) = delete;

  // Selects the element guid, inserting it with name and tag when missing.
  void Select(const std::wstring& guid, const std::wstring& name, const std::wstring& tag);

 private:
  void Prepare(const char* sql, sqlite3_stmt** stmt);
  // Steps stmt to its end, keeping every value, and resets it.
  void ReadAll(sqlite3_stmt* stmt);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* element_ = nullptr;
  sqlite3_stmt* pictures_ = nullptr;
  sqlite3_stmt* cracks_ = nullptr;
  std::vector<TFieldValue> values_;  // what the program keeps of the rows
};
