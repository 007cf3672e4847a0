/*
 * Opens an SQLite database and, for a GUID, finds the element's id, inserting a row with the given
 * name and tag and Material 1 when nothing is found. It then steps three statements: the element
 * row by id, and its Imagen and Fisuracion rows by Guid. Every column value of every row is copied
 * into values_. The reading statements are prepared once in the constructor and reset after each
 * read, so Select can be called repeatedly. values_ is cleared at each Select, so it only holds
 * the latest selection.
 */
#include "RawSelection.h"

#include <cstdio>
#include <cstdlib>

#include "rtl/UnicodeString.h"

// SQLITE_DONE and SQLITE_ROW count as success, so step results can be checked too; any other code
// prints what and the connection's message and exits with status 1.
void CheckSqlite(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// Prepared and finalized on every call; any step result other than SQLITE_ROW yields -1.
std::int64_t FindElement(sqlite3* db, const std::wstring& guid) {
  sqlite3_stmt* stmt = nullptr;
  CheckSqlite(sqlite3_prepare_v2(db, "SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = ?", -1, &stmt,
                                 nullptr),
              db, "find");
  const std::string key = UnicodeToUtf8(guid);
  sqlite3_bind_text(stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const std::int64_t id = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return id;
}

RawSelection::RawSelection(const std::wstring& path) {
  CheckSqlite(sqlite3_open(UnicodeToUtf8(path).c_str(), &db_), db_, "open");
  Prepare("SELECT rowid, * FROM Elemento WHERE ID_Elemento = ? ORDER BY rowid", &element_);
  Prepare("SELECT rowid, * FROM Imagen WHERE Guid = ? ORDER BY rowid", &pictures_);
  Prepare("SELECT rowid, * FROM Fisuracion WHERE Guid = ? ORDER BY rowid", &cracks_);
}

RawSelection::~RawSelection() {
  sqlite3_finalize(element_);
  sqlite3_finalize(pictures_);
  sqlite3_finalize(cracks_);
  sqlite3_close(db_);
}

void RawSelection::Select(const std::wstring& guid, const std::wstring& name, const std::wstring& tag) {
  values_.clear();
  // A negative id means the lookup found no row.
  std::int64_t id = FindElement(db_, guid);
  if (id < 0) {
    sqlite3_stmt* insert = nullptr;
    Prepare("insert into Elemento(GUID,Name,Tag, Material) Values (?,?,?,1)", &insert);
    int index = 0;
    // Binds guid, name and tag to parameters 1, 2 and 3; ++index starts at 1 because SQLite
    // parameters are 1-based.
    for (const std::wstring* text : {&guid, &name, &tag}) {
      const std::string value = UnicodeToUtf8(*text);
      sqlite3_bind_text(insert, ++index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    CheckSqlite(sqlite3_step(insert), db_, "insert");
    sqlite3_finalize(insert);
    // The new row's id is read back with the same lookup.
    id = FindElement(db_, guid);
  }
  // Rebinding replaces the value left from the previous Select; ReadAll has already reset the
  // statement.
  sqlite3_bind_int64(element_, 1, id);
  ReadAll(element_);
  const std::string key = UnicodeToUtf8(guid);
  sqlite3_bind_text(pictures_, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  ReadAll(pictures_);
  sqlite3_bind_text(cracks_, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  ReadAll(cracks_);
}

void RawSelection::Prepare(const char* sql, sqlite3_stmt** stmt) {
  CheckSqlite(sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr), db_, "prepare");
}

// Values are appended one per column, rowid first, with no row boundary kept: a row with rowid 5,
// a NULL and 'x' adds int64 5, an empty value and a string.
void RawSelection::ReadAll(sqlite3_stmt* stmt) {
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const int count = sqlite3_column_count(stmt);
    for (int c = 0; c < count; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          values_.emplace_back(std::int64_t{sqlite3_column_int64(stmt, c)});
          break;
        case SQLITE_FLOAT:
          values_.emplace_back(sqlite3_column_double(stmt, c));
          break;
        case SQLITE_TEXT: {
          // text16 is called before bytes16 so the byte count matches the UTF-16 form; 10 bytes
          // over a 2-byte wchar_t give 5 characters.
          const auto* text = static_cast<const wchar_t*>(sqlite3_column_text16(stmt, c));
          values_.emplace_back(UnicodeString(text, static_cast<std::size_t>(sqlite3_column_bytes16(stmt, c)) /
                                                       sizeof(wchar_t)));
          break;
        }
        case SQLITE_BLOB: {
          const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
          values_.emplace_back(TBytes(data, data + sqlite3_column_bytes(stmt, c)));
          break;
        }
        default:
          values_.emplace_back();
          break;
      }
    }
  }
  // Reset lets the next Select step the statement again; bindings stay until replaced.
  sqlite3_reset(stmt);
}
