/*
 * Gives each test a fresh SQLite file in a folder of its own under the temporary folder, holding
 * the three inspection tables. Tests can then check, through a second connection of their own,
 * what the data layer wrote. The constructor names the folder and clears any leftover from an
 * earlier run. It then creates the schema through the connection that Raw opens and keeps. Exec
 * and Scalar run on that same connection and reopen it after CloseRaw. The destructor closes the
 * connection before it removes the folder.
 */
#include "ScratchDatabase.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "rtl/Files.h"

const char* const kInspectionSchema = R"sql(
CREATE TABLE Elemento (
  ID_Elemento INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  Guid TEXT NOT NULL,
  Name TEXT DEFAULT null,
  Tag TEXT DEFAULT null,
  Material INTEGER DEFAULT null,
  Familia INTEGER DEFAULT null,
  Descripcion TEXT DEFAULT null,
  Tipo_Urgencia INTEGER DEFAULT null,
  Fecha_Urgencia TEXT DEFAULT null,
  Coste_Subsanacion INTEGER DEFAULT null,
  Elemento_Estructural_Imagen BLOB DEFAULT null,
  Elemento_Estructural_ImagenNombre TEXT DEFAULT null);
CREATE TABLE Imagen (
  ID_Imagen INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  Guid TEXT(20) NOT NULL,
  Imagen BLOB,
  Nombre_Fichero TEXT,
  Apartado INTEGER);
CREATE TABLE Fisuracion (
  ID_Testigo_Fisuracion INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  Guid TEXT NOT NULL,
  Fecha_Fisuracion TEXT,
  Longitud_Fisuracion REAL,
  Espesor_Fisuracion REAL,
  Texto_Fisuracion TEXT,
  Foto_Fisuracion BLOB,
  Nombre_Fichero TEXT,
  Apartado INTEGER);
)sql";

namespace {

// Counts the scratch databases made in this process; together with the process id it gives each
// one a distinct folder name.
int counter = 0;

// Works one level deep and expects the folder to end in a backslash, since the pattern and each
// name are appended straight to it. Attributes are reset first so that a read-only file can still
// be deleted. A missing folder leaves FindFirstFileW failing, and the call ends quietly.
void DeleteFolder(const UnicodeString& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const UnicodeString name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      SetFileAttributesW((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchDatabase::ScratchDatabase() {
  folder_ = TPath::GetTempPath() + L"velkaro-data-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"\\";
  // A folder of the same name may be left from an earlier process that had the same id, so it is
  // emptied before being created again.
  DeleteFolder(folder_);
  CreateDirectoryW(folder_.c_str(), nullptr);
  path_ = folder_ + L"inspeccion.db";
  // sqlite3_open creates the file on first use, so this call both makes the database and leaves
  // its connection open.
  Exec(kInspectionSchema);
}

ScratchDatabase::~ScratchDatabase() {
  // The connection is closed first, since Windows will not delete a file that is still held open.
  if (raw_) sqlite3_close(raw_);
  DeleteFolder(folder_);
}

sqlite3* ScratchDatabase::Raw() {
  if (!raw_) {
    // A failed open is reported to the test but does not stop it; the pointer is returned as
    // SQLite left it.
    EXPECT_EQ(sqlite3_open(UnicodeToUtf8(path_).c_str(), &raw_), SQLITE_OK);
  }
  return raw_;
}

void ScratchDatabase::CloseRaw() {
  sqlite3_close(raw_);
  raw_ = nullptr;
}

void ScratchDatabase::Exec(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(Raw(), sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
}

std::string ScratchDatabase::Scalar(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(Raw(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  std::string result = "<none>";
  if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    result = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? "<null>" : reinterpret_cast<const char*>(text);
  }
  sqlite3_finalize(stmt);
  return result;
}
