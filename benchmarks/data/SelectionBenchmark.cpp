// Measures what selecting an element costs in the database: the find query
// by GUID, the element table closed, filtered to the row, opened and put in
// edit mode, and its two detail tables following it on Guid. Once through
// the dataset layer, once with raw SQLite calls running the same statements
// and copying out every value. Existing elements, then new ones (find,
// insert, find again, then the same). Prints the times and their ratio.
//
// Usage: data_selection_benchmark [folder]   (default: the temporary folder)

#include <windows.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/DataSource.h"
#include "data/UniConnection.h"
#include "data/UniQuery.h"
#include "data/UniTable.h"
#include "rtl/Files.h"
#include "RawSelection.h"
#include "Stopwatch.h"

namespace {

constexpr int kSelections = 1000;
constexpr int kItemColumns = 304;  // the element table holds 12 + 304 columns

const char* ItemType(int i) {
  static const char* types[] = {"REAL", "TEXT", "TEXT", "BLOB", "TEXT"};
  return types[i % 5];
}

std::string ItemName(int i) { return "Item_" + std::to_string(i) + "_" + ItemType(i); }

UnicodeString Guid(int n) { return L"2O2Fr$t4X7Zf8NOew3FL" + std::to_wstring(n); }

// A database with the inspection tables and `count` elements, each with two
// pathology photographs and one crack witness.
// With indexed, the Guid columns get indexes (the inspection file has
// none): SQLite then does little work and the layer's own cost shows.
void CreateDatabase(const std::string& path, int count, bool indexed) {
  DeleteFileA(path.c_str());
  sqlite3* db = nullptr;
  CheckSqlite(sqlite3_open(path.c_str(), &db), db, "open");
  std::string sql =
      "PRAGMA page_size = 1024;"
      "CREATE TABLE Elemento (ID_Elemento INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Guid TEXT NOT NULL, "
      "Name TEXT, Tag TEXT, Material INTEGER, Familia INTEGER, Descripcion TEXT, Tipo_Urgencia INTEGER, "
      "Fecha_Urgencia TEXT, Coste_Subsanacion INTEGER, Elemento_Estructural_Imagen BLOB, "
      "Elemento_Estructural_ImagenNombre TEXT";
  for (int i = 0; i < kItemColumns; ++i) sql += std::string(", ") + ItemName(i) + " " + ItemType(i) + " DEFAULT null";
  sql += ");"
         "CREATE TABLE Imagen (ID_Imagen INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Guid TEXT(20) NOT NULL, "
         "Imagen BLOB, Nombre_Fichero TEXT, Apartado INTEGER);"
         "CREATE TABLE Fisuracion (ID_Testigo_Fisuracion INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
         "Guid TEXT NOT NULL, Fecha_Fisuracion TEXT, Longitud_Fisuracion REAL, Espesor_Fisuracion REAL, "
         "Texto_Fisuracion TEXT, Foto_Fisuracion BLOB, Nombre_Fichero TEXT, Apartado INTEGER);"
         "BEGIN;";
  CheckSqlite(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "schema");
  const std::string fill = "INSERT INTO Elemento(Guid, Name, Tag, Material, Familia, Descripcion, Fecha_Urgencia, " +
                           ItemName(0) + ", " + ItemName(1) + ", " + ItemName(7) +
                           ") VALUES (?, 'IfcColumn', 'T-1', 1, 2, 'grietas en la cabeza del pilar', "
                           "'2024-05-17 10:00:00', 12.5, 'buen estado', 'con humedad')";
  sqlite3_stmt* element = nullptr;
  sqlite3_stmt* picture = nullptr;
  sqlite3_stmt* crack = nullptr;
  CheckSqlite(sqlite3_prepare_v2(db, fill.c_str(), -1, &element, nullptr), db, "prepare");
  CheckSqlite(sqlite3_prepare_v2(db,
                                 "INSERT INTO Imagen(Guid, Imagen, Nombre_Fichero, Apartado) VALUES (?, ?, "
                                 "'c:\\x.bmp', 2)",
                                 -1, &picture, nullptr),
              db, "prepare");
  CheckSqlite(sqlite3_prepare_v2(db, "INSERT INTO Fisuracion(Guid, Fecha_Fisuracion, Longitud_Fisuracion, "
                                     "Espesor_Fisuracion, Texto_Fisuracion, Foto_Fisuracion, Nombre_Fichero, Apartado) "
                                     "VALUES (?, '2024-05-17', 120, 0.3, 'fisura vertical', ?, 'c:\\y.bmp', 3)",
                                 -1, &crack, nullptr),
              db, "prepare");
  const std::vector<unsigned char> photo(20 * 1024, 0x5A);
  for (int n = 1; n <= count; ++n) {
    const std::string guid = UnicodeToUtf8(Guid(n));
    sqlite3_bind_text(element, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    CheckSqlite(sqlite3_step(element), db, "element");
    sqlite3_reset(element);
    for (int k = 0; k < 2; ++k) {
      sqlite3_bind_text(picture, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(picture, 2, photo.data(), static_cast<int>(photo.size()), SQLITE_STATIC);
      CheckSqlite(sqlite3_step(picture), db, "picture");
      sqlite3_reset(picture);
    }
    sqlite3_bind_text(crack, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(crack, 2, photo.data(), static_cast<int>(photo.size()), SQLITE_STATIC);
    CheckSqlite(sqlite3_step(crack), db, "crack");
    sqlite3_reset(crack);
  }
  sqlite3_finalize(element);
  sqlite3_finalize(picture);
  sqlite3_finalize(crack);
  CheckSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  if (indexed)
    CheckSqlite(sqlite3_exec(db,
                             "CREATE INDEX ElementoGuid ON Elemento(Guid); CREATE INDEX ImagenGuid ON Imagen(Guid);"
                             "CREATE INDEX FisuracionGuid ON Fisuracion(Guid);",
                             nullptr, nullptr, nullptr),
                db, "index");
  sqlite3_close(db);
}

// --- through the dataset layer ----------------------------------------------

struct LayerWindow {
  TUniConnection connection;
  TUniQuery query;
  TUniTable elements, pictures, cracks;
  TDataSource elementSource{&elements};

  explicit LayerWindow(const UnicodeString& path) {
    connection.SetDatabase(path);
    connection.Connect();
    // The rules the window sets: five string rules, then one per item column.
    for (const wchar_t* name : {L"descripcion", L"Nombre_Fichero", L"Texto_Fisuracion", L"Name", L"Tag"})
      connection.DataTypeMap.AddFieldNameRule(name, ftString, 300);
    for (int i = 0; i < kItemColumns; ++i) {
      const UnicodeString name = Utf8ToUnicode(ItemName(i));
      if (i % 5 == 0) connection.DataTypeMap.AddFieldNameRule(name, ftFloat);
      if (i % 5 == 1) connection.DataTypeMap.AddFieldNameRule(name, ftString, 200);
      if (i % 5 == 2) connection.DataTypeMap.AddFieldNameRule(name, ftString, 50);
    }
    query.SetConnection(&connection);
    elements.SetConnection(&connection);
    elements.SetTableName(L"Elemento");
    elements.DataTypeMap.AddFieldNameRule(L"Guid", ftString, 100);
    elements.DataTypeMap.AddFieldNameRule(L"Fecha_Urgencia", ftDateTime);
    for (TUniTable* detail : {&pictures, &cracks}) {
      detail->SetConnection(&connection);
      detail->SetMasterSource(&elementSource);
      detail->SetMasterFields(L"Guid");
      detail->SetDetailFields(L"Guid");
      detail->DataTypeMap.AddFieldNameRule(L"Guid", ftString, 100);
    }
    pictures.SetTableName(L"Imagen");
    cracks.SetTableName(L"Fisuracion");
    cracks.DataTypeMap.AddFieldNameRule(L"id_testigo_fisuracion", ftInteger);
    cracks.DataTypeMap.AddFieldNameRule(L"Longitud_Fisuracion", ftFloat);
    cracks.DataTypeMap.AddFieldNameRule(L"Espesor_Fisuracion", ftFloat);
    cracks.DataTypeMap.AddFieldNameRule(L"Fecha_Fisuracion", ftDate);
  }

  int Find(const UnicodeString& guid) {
    query.SetSQL(L"SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = ?", {guid});
    query.Open();
    return query.IsEmpty() ? -1 : query.FieldByName(L"ID_Elemento").AsInteger();
  }

  void Select(const UnicodeString& guid) {
    pictures.CheckBrowseMode();
    cracks.CheckBrowseMode();
    elements.CheckBrowseMode();
    int id = Find(guid);
    if (id < 0) {
      query.SetSQL(L"insert into Elemento(GUID,Name,Tag, Material) Values (?,?,?,1)", {guid, L"n", L"t"});
      query.ExecSQL();
      id = Find(guid);
    }
    elements.Close();
    elements.SetFilter(L"ID_Elemento=" + std::to_wstring(id));
    elements.SetFiltered(true);
    elements.Open();
    elements.Edit();
    pictures.Open();
    cracks.Open();
  }
};

// The peer's selection: the same statements run with raw SQLite calls.
struct RawWindow {
  RawSelection selection;
  explicit RawWindow(const std::string& path) : selection(Utf8ToUnicode(path)) {}
  void Select(const UnicodeString& guid) { selection.Select(guid, L"n", L"t"); }
};

template <typename Window>
double Time(Window& window, int first) {
  const double start = Seconds();
  for (int n = 0; n < kSelections; ++n) window.Select(Guid(first + (n * 7919) % kSelections));
  return Seconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const UnicodeString folder = argc > 1 ? Utf8ToUnicode(argv[1]) + L"\\" : TPath::GetTempPath();
  const std::string layerPath = UnicodeToUtf8(folder + L"bench-layer.db");
  const std::string rawPath = UnicodeToUtf8(folder + L"bench-raw.db");
  std::printf("Preparing databases of %d elements (%d columns in Elemento)...\n", kSelections, 12 + kItemColumns);

  // Existing elements: three rounds, the two sides taking turns; the best
  // time of each counts (the machine's other work only ever adds time).
  // New elements: one round, each insert waiting for the disk.
  constexpr int kRounds = 3;
  double layerExisting = 1e9, rawExisting = 1e9, layerNew = 1e9, rawNew = 1e9;
  double layerIndexed = 1e9, rawIndexed = 1e9;
  for (const bool indexed : {false, true}) {
    CreateDatabase(layerPath, kSelections, indexed);
    CreateDatabase(rawPath, kSelections, indexed);
    {
      LayerWindow layer(Utf8ToUnicode(layerPath));
      RawWindow raw(rawPath);
      layer.Select(Guid(1));  // warm both: first statements and pages
      raw.Select(Guid(1));
      double& layerBest = indexed ? layerIndexed : layerExisting;
      double& rawBest = indexed ? rawIndexed : rawExisting;
      for (int round = 0; round < kRounds; ++round) {
        layerBest = std::min(layerBest, Time(layer, 1));
        rawBest = std::min(rawBest, Time(raw, 1));
      }
      if (!indexed) {
        rawNew = Time(raw, 100000);
        layerNew = Time(layer, 100000);
      }
      layer.elements.CheckBrowseMode();
    }
    DeleteFileA(layerPath.c_str());
    DeleteFileA(rawPath.c_str());
  }

  std::printf("%d selections of existing elements: layer %.1f ms, raw SQLite %.1f ms, ratio %.2f\n", kSelections,
              layerExisting * 1000, rawExisting * 1000, layerExisting / rawExisting);
  std::printf("%d selections of new elements:      layer %.1f ms, raw SQLite %.1f ms, ratio %.2f\n", kSelections,
              layerNew * 1000, rawNew * 1000, layerNew / rawNew);
  std::printf("With Guid indexes (the layer's own cost shows): existing elements: layer %.1f ms, raw SQLite %.1f ms, "
              "ratio %.2f, layer overhead per selection %.3f ms\n",
              layerIndexed * 1000, rawIndexed * 1000, layerIndexed / rawIndexed,
              (layerIndexed - rawIndexed) * 1000 / kSelections);
  return 0;
}
