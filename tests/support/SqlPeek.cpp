/*
 * Opens a database file by path with raw SQLite. ConsultaSql reads one text value on a read-only
 * connection, and EjecutaSql runs statements on a writable one. Both convert the wide path through
 * Utf8 first. Each call opens, uses and closes its own connection, so nothing is shared between
 * calls.
 */
#include "SqlPeek.h"

#include <windows.h>

#include "sqlite3.h"

// The first call only asks for the size. With length -1 that count includes the terminating null,
// so the string gets size - 1 bytes. For an empty input (size 1) or a failed conversion (size 0)
// the result stays empty and the second call is skipped.
std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
  return result;
}

std::string ConsultaSql(const std::wstring& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(Utf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      result = text ? reinterpret_cast<const char*>(text) : "(null)";
    }
    // sqlite3_finalize does nothing on a null statement, so this also runs when preparing failed.
    sqlite3_finalize(stmt);
  }
  // Runs even when opening failed, because SQLite may still return a connection handle that must
  // be released; on null it does nothing.
  sqlite3_close(db);
  return result;
}

std::string EjecutaSql(const std::wstring& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open(Utf8(path).c_str(), &db) != SQLITE_OK) {
    // A failed open can still leave a handle that carries the error message; the fixed text is
    // used only when there is no handle.
    result = db ? sqlite3_errmsg(db) : "cannot open";
  } else {
    char* error = nullptr;
    // The message SQLite allocated is copied into result before sqlite3_free releases it.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) result = error ? error : "failed";
    sqlite3_free(error);
  }
  sqlite3_close(db);
  return result;
}
