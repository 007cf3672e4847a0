/*
 * Writes the template database to a scratch file, ruta plus ".tmp", and only then moves it over
 * ruta. Any leftover scratch file is deleted first. SQLite then creates the file, the journal is
 * set to memory and GuionPlantilla's script runs, and the handle is closed with its result
 * checked. Any exception in between deletes the scratch file and is raised again, so ruta is
 * touched only by the final move.
 */
#include <windows.h>

#include <memory>

#include <sqlite3.h>

#include "resources/template/PlantillaBaseDatos.h"
#include "rtl/Exceptions.h"

namespace {

struct CierraBase {
  void operator()(sqlite3* base) const { sqlite3_close(base); }
};
using TBase = std::unique_ptr<sqlite3, CierraBase>;

// sqlite3_open_v2 leaves a null handle only when it cannot allocate one, which is why a null base
// is reported as out of memory.
[[noreturn]] void Falla(const UnicodeString& que, sqlite3* base) {
  const char* detalle = base ? sqlite3_errmsg(base) : "out of memory";
  throw Exception(que + L": " + Utf8ToUnicode(detalle));
}

void BorraSiExiste(const UnicodeString& ruta) {
  if (!DeleteFileW(ruta.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    throw Exception(L"cannot delete " + ruta + L": " + SysErrorMessage(GetLastError()));
}

}  // namespace

void EscribePlantilla(const UnicodeString& ruta) {
  const UnicodeString temporal = ruta + L".tmp";
  BorraSiExiste(temporal);
  try {
    sqlite3* abierta = nullptr;
    const int resultado = sqlite3_open_v2(UnicodeToUtf8(temporal).c_str(), &abierta,
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is wrapped before the result is checked because a failed open can still return a
    // handle that must be closed.
    TBase base(abierta);
    if (resultado != SQLITE_OK) Falla(L"cannot create " + temporal, base.get());
    // The journal is kept in memory: the file is a scratch copy until renamed.
    if (sqlite3_exec(base.get(), "PRAGMA journal_mode = MEMORY;", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(base.get(), GuionPlantilla().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      Falla(L"cannot build the template in " + temporal, base.get());
    // release hands the handle over so the deleter does not close it a second time.
    if (sqlite3_close(base.release()) != SQLITE_OK)
      throw Exception(L"cannot close " + temporal);
  } catch (...) {
    DeleteFileW(temporal.c_str());  // leaves no scratch file behind; the error is what counts
    throw;
  }
  if (!MoveFileExW(temporal.c_str(), ruta.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw Exception(L"cannot move " + temporal + L" to " + ruta + L": " +
                    SysErrorMessage(GetLastError()));
}
