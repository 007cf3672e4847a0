/*
 * Checks the database template that velkaro.dll carries as its BASE_DATOS resource, and the writer
 * that produces it. The resource bytes are read once per suite into a static buffer, next to a
 * scratch folder that belongs to this process. Most tests write a fresh named copy of those bytes
 * and open it read-write with raw SQLite through Base. They check the page format, the tables, the
 * column layout of Elemento against both the catalogue and the included fixture, the detail tables
 * and the sequence counters. The last three call EscribePlantilla directly to check that its
 * output is stable, that it replaces an old file and that it fails on a missing folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/template/PlantillaBaseDatos.h"
#include "rtl/Exceptions.h"
#include "workbench/CatalogoItems.h"
#include "workbench/ColumnasItem.h"

namespace {

using Fila = std::vector<std::optional<std::string>>;

// Reads the whole file in binary mode and throws runtime_error when it cannot be opened.
std::string LeeFichero(const UnicodeString& ruta) {
  std::ifstream f(ruta.c_str(), std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + UnicodeToUtf8(ruta));
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void EscribeFichero(const UnicodeString& ruta, const std::string& bytes) {
  // An existing file is truncated. The stream state is checked after the write, so a failure
  // either to open or to write throws.
  std::ofstream f(ruta.c_str(), std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + UnicodeToUtf8(ruta));
}

// True for anything with attributes, folders included.
bool Existe(const UnicodeString& ruta) { return GetFileAttributesW(ruta.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The BASE_DATOS resource as velkaro.dll carries it (the DLL lies next to
// this program).
std::string RecursoPlantilla() {
  wchar_t programa[MAX_PATH];
  const DWORD largo = GetModuleFileNameW(nullptr, programa, MAX_PATH);
  // GetModuleFileNameW returns MAX_PATH when it truncates, so that length is treated as failure
  // just like 0.
  if (largo == 0 || largo == MAX_PATH) throw std::runtime_error("no module path");
  UnicodeString dll(programa, largo);
  // Everything after the last backslash is replaced, so the DLL is looked for in this program's
  // folder.
  dll.replace(dll.find_last_of(L'\\') + 1, UnicodeString::npos, L"velkaro.dll");
  // Loaded as a data file only, so the resource can be read without running the DLL.
  HMODULE modulo = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!modulo) throw std::runtime_error("cannot load " + UnicodeToUtf8(dll));
  std::string bytes;
  if (HRSRC recurso = FindResourceW(modulo, L"BASE_DATOS", MAKEINTRESOURCEW(10) /* RT_RCDATA */)) {
    HGLOBAL datos = LoadResource(modulo, recurso);
    const auto* inicio = static_cast<const char*>(LockResource(datos));
    // The bytes are copied before FreeLibrary, because the locked pointer points into the loaded
    // module.
    if (inicio) bytes.assign(inicio, SizeofResource(modulo, recurso));
  }
  FreeLibrary(modulo);
  // A missing resource and an empty one both end here.
  if (bytes.empty()) throw std::runtime_error("velkaro.dll carries no BASE_DATOS");
  return bytes;
}

// A scratch folder of its own under the temporary folder.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    wchar_t temporal[MAX_PATH];
    GetTempPathW(MAX_PATH, temporal);
    // The process id keeps parallel runs apart. The trailing backslash lets operator/ simply
    // append a name, and a CreateDirectoryW failure is ignored.
    ruta_ = UnicodeString(temporal) + L"plantilla_test_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(ruta_.c_str(), nullptr);
  }
  // Deletes only the files directly in the folder; RemoveDirectoryW then succeeds only if nothing
  // else is left in it.
  ~CarpetaTemporal() {
    WIN32_FIND_DATAW datos;
    HANDLE busqueda = FindFirstFileW((ruta_ + L"*").c_str(), &datos);
    if (busqueda != INVALID_HANDLE_VALUE) {
      do DeleteFileW((ruta_ + datos.cFileName).c_str());
      while (FindNextFileW(busqueda, &datos));
      FindClose(busqueda);
    }
    RemoveDirectoryW(ruta_.c_str());
  }
  UnicodeString operator/(std::wstring_view nombre) const { return ruta_ + UnicodeString(nombre); }

 private:
  UnicodeString ruta_;
};

// Owns one SQLite handle for its lifetime. Copying is deleted so that the handle is closed exactly
// once.
class Base {
 public:
  explicit Base(const UnicodeString& ruta) {
    // Opened READWRITE without CREATE, so a missing file throws instead of quietly becoming an
    // empty database.
    if (sqlite3_open_v2(UnicodeToUtf8(ruta).c_str(), &base_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + UnicodeToUtf8(ruta));
  }
  ~Base() { sqlite3_close(base_); }
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;

  // Every value is read as text, and SQL NULL becomes nullopt. Prepare errors throw, and any step
  // result other than SQLITE_DONE after the rows throws too. Statements with no result rows, such
  // as INSERT, return an empty vector.
  std::vector<Fila> Consulta(const std::string& sql) {
    sqlite3_stmt* sentencia = nullptr;
    if (sqlite3_prepare_v2(base_, sql.c_str(), -1, &sentencia, nullptr) != SQLITE_OK)
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(base_));
    std::vector<Fila> filas;
    int paso;
    while ((paso = sqlite3_step(sentencia)) == SQLITE_ROW) {
      Fila fila;
      for (int i = 0; i < sqlite3_column_count(sentencia); ++i) {
        const auto* texto = reinterpret_cast<const char*>(sqlite3_column_text(sentencia, i));
        fila.push_back(texto ? std::optional<std::string>(texto) : std::nullopt);
      }
      filas.push_back(std::move(fila));
    }
    sqlite3_finalize(sentencia);
    if (paso != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(base_));
    return filas;
  }
  // Takes the first column of the first row. at() throws on an empty result, and NULL reads as the
  // string "NULL".
  std::string Valor(const std::string& sql) { return Consulta(sql).at(0).at(0).value_or("NULL"); }

 private:
  sqlite3* base_ = nullptr;
};

// A column as PRAGMA table_info reports it.
struct InfoColumna {
  std::string nombre, tipo;
  bool noNulo;
  std::optional<std::string> defecto;
  bool clave;
  bool operator==(const InfoColumna&) const = default;
};

std::ostream& operator<<(std::ostream& os, const InfoColumna& c) {
  return os << c.nombre << " " << c.tipo << (c.noNulo ? " NOT NULL" : "") << " default="
            << c.defecto.value_or("(none)") << (c.clave ? " PK" : "");
}

std::vector<InfoColumna> Columnas(Base& base, const std::string& tabla) {
  std::vector<InfoColumna> columnas;
  for (const Fila& f : base.Consulta("PRAGMA table_info(" + tabla + ")"))
    columnas.push_back({*f[1], *f[2], f[3] == "1", f[4], f[5] != "0"});
  return columnas;
}

class PlantillaBaseDatos : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    carpeta_ = new CarpetaTemporal;
    // Loaded once for the whole suite. TearDownTestSuite deletes the buffer and then the folder,
    // whose destructor removes every copy made.
    recurso_ = new std::string(RecursoPlantilla());
  }
  static void TearDownTestSuite() {
    delete recurso_;
    delete carpeta_;
  }
  // A fresh copy of the resource, as a new database is made from it.
  UnicodeString Copia(std::wstring_view nombre) {
    // Each test writes a copy under its own name, so no test sees another's changes.
    const UnicodeString ruta = *carpeta_ / nombre;
    EscribeFichero(ruta, *recurso_);
    return ruta;
  }

  static CarpetaTemporal* carpeta_;
  static std::string* recurso_;
};
CarpetaTemporal* PlantillaBaseDatos::carpeta_ = nullptr;
std::string* PlantillaBaseDatos::recurso_ = nullptr;

TEST_F(PlantillaBaseDatos, IsAnEmptyUtf8DatabaseOfSmallPages) {
  Base base(Copia(L"formato.db"));
  EXPECT_EQ(base.Valor("PRAGMA page_size"), "1024");
  EXPECT_EQ(base.Valor("PRAGMA encoding"), "UTF-8");
  EXPECT_EQ(base.Valor("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(base.Valor("PRAGMA freelist_count"), "0");
  // 19 pages of 1024 bytes each, so the resource must be 19 × 1024 = 19456 bytes. A freelist count
  // of 0 means no unused page.
  EXPECT_EQ(base.Valor("PRAGMA page_count"), "19");
  EXPECT_EQ(recurso_->size(), 19u * 1024);
  // In rowid order, sqlite_sequence comes second, created with the first AUTOINCREMENT table.
  const std::vector<Fila> objetos{{"table", "Elemento"}, {"table", "sqlite_sequence"}, {"table", "Imagen"},
                                  {"table", "Fisuracion"}};
  EXPECT_EQ(base.Consulta("SELECT type, name FROM sqlite_master ORDER BY rowid"), objetos);
  for (const char* tabla : {"Elemento", "Imagen", "Fisuracion"})
    EXPECT_EQ(base.Valor(std::string("SELECT count(*) FROM ") + tabla), "0") << tabla;
}

TEST_F(PlantillaBaseDatos, ElementoStartsWithTheFixedColumns) {
  Base base(Copia(L"fijas.db"));
  const std::vector<InfoColumna> columnas = Columnas(base, "Elemento");
  ASSERT_EQ(columnas.size(), 316u);
  const std::vector<InfoColumna> fijas{{"ID_Elemento", "INTEGER", true, std::nullopt, true},
                                       {"Guid", "TEXT", true, std::nullopt, false},
                                       {"Name", "TEXT", false, std::nullopt, false},
                                       {"Tag", "TEXT", false, std::nullopt, false},
                                       {"Material", "INTEGER", false, std::nullopt, false},
                                       {"Familia", "INTEGER", false, std::nullopt, false},
                                       {"Descripcion", "TEXT", false, std::nullopt, false},
                                       {"Tipo_Urgencia", "INTEGER", false, std::nullopt, false},
                                       {"Fecha_Urgencia", "TEXT", false, std::nullopt, false},
                                       {"Coste_Subsanacion", "INTEGER", false, std::nullopt, false},
                                       {"Elemento_Estructural_Imagen", "BLOB", false, std::nullopt, false},
                                       {"Elemento_Estructural_ImagenNombre", "TEXT", false, std::nullopt, false}};
  // The first 12 columns must match exactly, including NOT NULL and primary key.
  EXPECT_EQ(std::vector<InfoColumna>(columnas.begin(), columnas.begin() + 12), fijas);

  // A sample of item columns at their places.
  const std::pair<std::size_t, InfoColumna> muestras[] = {
      {12, {"AG_Anotaciones_Complementarias", "TEXT", false, std::nullopt, false}},
      {13, {"AG_Humedades", "TEXT", false, std::nullopt, false}},
      {14, {"EG_Flecha", "REAL", false, "null", false}},
      {15, {"EG_Desplome", "REAL", false, "null", false}},
      {16, {"EG_Abombamiento", "REAL", false, "null", false}},
      {17, {"EG_AbombamientoImagen", "BLOB", false, "null", false}},
      {18, {"EG_AbombamientoMemo", "TEXT", false, "null", false}},
      {19, {"EG_Desnivel", "REAL", false, "null", false}},
      {315, {"oe_EnsayoEpecifico3PDFNombre", "TEXT", false, "null", false}},
  };
  // Item columns begin at index 12, and index 315 is the last of the 316.
  for (const auto& [indice, esperada] : muestras) EXPECT_EQ(columnas.at(indice), esperada) << "column " << indice;
}

// The template has every column of the catalogue's items, in catalogue
// order and with the type of the item's kind, but for those the first
// opening of a database adds: the notes of items 3 and 4 and the
// picture-name columns.
TEST_F(PlantillaBaseDatos, ElementoHoldsTheItemColumnsSaveTheLateOnes) {
  Base base(Copia(L"items.db"));
  const std::vector<InfoColumna> columnas = Columnas(base, "Elemento");
  ASSERT_EQ(columnas.size(), 316u);
  // The index of the next template column expected after the 12 fixed ones.
  std::size_t siguiente = 12;
  std::vector<std::string> ausentes;
  for (const TItemInspeccion& item : CatalogoInspeccion()) {
    for (const TColumnaItem& columna : ColumnasDeItem(item)) {
      const std::string nombre = UnicodeToUtf8(columna.Nombre);
      // A column is late when its role is a picture name, or when it is one of the two named note
      // columns.
      const bool tardia = columna.Papel == TPapelColumna::NombreImagen || nombre == "AG_Anotaciones_Principales" ||
                          nombre == "AG_Tipo_Incidencia";
      if (tardia) {
        ausentes.push_back(nombre);
        EXPECT_TRUE(std::none_of(columnas.begin(), columnas.end(), [&](const auto& c) { return c.nombre == nombre; }))
            << nombre;
        continue;
      }
      ASSERT_LT(siguiente, columnas.size()) << nombre;
      // Non-late columns must follow one another with nothing in between, in catalogue order.
      const InfoColumna& enPlantilla = columnas[siguiente++];
      EXPECT_EQ(enPlantilla.nombre, nombre);
      EXPECT_EQ(enPlantilla.tipo, UnicodeToUtf8(columna.TipoSQL)) << nombre;
      const bool sinDefecto = nombre == "AG_Anotaciones_Complementarias" || nombre == "AG_Humedades";
      // Only these two item columns have no default; every other one has the text default "null".
      EXPECT_EQ(enPlantilla.defecto, sinDefecto ? std::nullopt : std::optional<std::string>("null")) << nombre;
    }
  }
  // siguiente reaching 316 rules out extra columns. 316 - 12 = 304 template item columns, and with
  // the 115 late ones that makes the catalogue's 419.
  EXPECT_EQ(siguiente, columnas.size());
  EXPECT_EQ(ausentes.size(), 115u);
  const auto imagenNombre = std::count_if(columnas.begin(), columnas.end(),
                                          [](const auto& c) { return c.nombre.ends_with("ImagenNombre"); });
  // Elemento_Estructural_ImagenNombre is among the fixed columns, so it is the only one with this
  // suffix.
  EXPECT_EQ(imagenNombre, 1) << "only Elemento_Estructural_ImagenNombre";
}

// The item columns with their SQL types, transcribed from the catalogue's
// documentation apart from the code's tables.
struct ColumnaFijada {
  const char* nombre;
  const char* tipo;
};
const ColumnaFijada kColumnasItems[] = {
#include "tests/fixtures/ColumnasElemento.inc"
};

// Added by the first opening, not in the template: the notes of items 3 and
// 4 and every picture-name column.
bool Tardia(const std::string& nombre) {
  // Picks late columns by name alone, so the fixture can be filtered without the catalogue's
  // roles.
  return nombre.ends_with("ImagenNombre") || nombre == "AG_Anotaciones_Principales" || nombre == "AG_Tipo_Incidencia";
}

TEST_F(PlantillaBaseDatos, ItemColumnsAreThoseOfTheFixtureInItsOrder) {
  // 419 fixture columns; dropping the 115 late ones leaves the 304 asserted below.
  ASSERT_EQ(std::size(kColumnasItems), 419u);
  Base base(Copia(L"fijacion.db"));
  const std::vector<InfoColumna> columnas = Columnas(base, "Elemento");
  std::vector<std::pair<std::string, std::string>> esperadas, enPlantilla;
  for (const ColumnaFijada& c : kColumnasItems)
    if (!Tardia(c.nombre)) esperadas.emplace_back(c.nombre, c.tipo);
  // Skips the 12 fixed columns, so only item columns are compared.
  for (std::size_t i = 12; i < columnas.size(); ++i) enPlantilla.emplace_back(columnas[i].nombre, columnas[i].tipo);
  EXPECT_EQ(enPlantilla, esperadas);
  EXPECT_EQ(esperadas.size(), 304u);
}

// The catalogue's own column table spells every column as the fixture does.
TEST_F(PlantillaBaseDatos, TheCataloguesColumnsAreThoseOfTheFixture) {
  std::vector<std::pair<std::string, std::string>> delCatalogo, fijadas;
  for (const TItemInspeccion& item : CatalogoInspeccion())
    for (const TColumnaItem& columna : ColumnasDeItem(item))
      delCatalogo.emplace_back(UnicodeToUtf8(columna.Nombre), UnicodeToUtf8(columna.TipoSQL));
  for (const ColumnaFijada& c : kColumnasItems) fijadas.emplace_back(c.nombre, c.tipo);
  // Every column is compared in order, late ones included, both name and SQL type.
  EXPECT_EQ(delCatalogo, fijadas);
}

TEST_F(PlantillaBaseDatos, DetailTablesHaveTheirDeclaredColumns) {
  Base base(Copia(L"detalle.db"));
  // Declared types are compared verbatim, so Imagen's TEXT(20) Guid must stay distinct from
  // Fisuracion's TEXT.
  const std::vector<InfoColumna> imagen{{"ID_Imagen", "INTEGER", true, std::nullopt, true},
                                        {"Guid", "TEXT(20)", true, std::nullopt, false},
                                        {"Imagen", "BLOB", false, std::nullopt, false},
                                        {"Nombre_Fichero", "TEXT", false, std::nullopt, false},
                                        {"Apartado", "INTEGER", false, std::nullopt, false}};
  EXPECT_EQ(Columnas(base, "Imagen"), imagen);
  const std::vector<InfoColumna> fisuracion{{"ID_Testigo_Fisuracion", "INTEGER", true, std::nullopt, true},
                                            {"Guid", "TEXT", true, std::nullopt, false},
                                            {"Fecha_Fisuracion", "TEXT", false, std::nullopt, false},
                                            {"Longitud_Fisuracion", "REAL", false, std::nullopt, false},
                                            {"Espesor_Fisuracion", "REAL", false, std::nullopt, false},
                                            {"Texto_Fisuracion", "TEXT", false, std::nullopt, false},
                                            {"Foto_Fisuracion", "BLOB", false, std::nullopt, false},
                                            {"Nombre_Fichero", "TEXT", false, std::nullopt, false},
                                            {"Apartado", "INTEGER", false, std::nullopt, false}};
  EXPECT_EQ(Columnas(base, "Fisuracion"), fisuracion);
  // The only indexes are the primary keys: no other object exists.
  EXPECT_EQ(base.Valor("SELECT count(*) FROM sqlite_master WHERE type <> 'table'"), "0");
}

TEST_F(PlantillaBaseDatos, SequenceCountersGiveTheFirstIds) {
  Base base(Copia(L"secuencia.db"));
  // AUTOINCREMENT hands out seq + 1, so the next ids are 2 for Elemento and 4 for Imagen and
  // Fisuracion, as checked below.
  const std::vector<Fila> secuencia{{"Fisuracion", "3"}, {"Imagen", "3"}, {"Elemento", "1"}};
  EXPECT_EQ(base.Consulta("SELECT name, seq FROM sqlite_sequence ORDER BY rowid"), secuencia);

  // Consulta runs an INSERT and returns no rows.
  base.Consulta("INSERT INTO Elemento (Guid, Name, Tag, Material) VALUES ('g', 'n', 't', 1)");
  base.Consulta("INSERT INTO Imagen (Guid, Apartado) VALUES ('g', 2)");
  base.Consulta("INSERT INTO Fisuracion (Guid, Apartado) VALUES ('g', 3)");
  EXPECT_EQ(base.Valor("SELECT ID_Elemento FROM Elemento"), "2");
  EXPECT_EQ(base.Valor("SELECT ID_Imagen FROM Imagen"), "4");
  EXPECT_EQ(base.Valor("SELECT ID_Testigo_Fisuracion FROM Fisuracion"), "4");
  // Item columns start empty.
  EXPECT_EQ(base.Valor("SELECT EG_Flecha IS NULL AND AG_Humedades IS NULL FROM Elemento"), "1");
}

TEST_F(PlantillaBaseDatos, WritingGivesTheSameBytesEveryTime) {
  const UnicodeString a = *carpeta_ / L"a.db", b = *carpeta_ / L"b.db";
  EscribePlantilla(a);
  EscribePlantilla(b);
  const std::string bytes = LeeFichero(a);
  // With EXPECT_TRUE, a mismatch does not print two strings of about 19 KB each.
  EXPECT_TRUE(bytes == LeeFichero(b));
  EXPECT_TRUE(bytes == *recurso_) << "the resource is what the writer makes";
}

TEST_F(PlantillaBaseDatos, WritingReplacesAnOldFileAndLeavesNoScratchFile) {
  const UnicodeString ruta = *carpeta_ / L"vieja.db";
  EscribeFichero(ruta, "not a database");
  // Both a non-database file at the target and a left-over .tmp beside it must be overwritten or
  // removed by the writer.
  EscribeFichero(ruta + L".tmp", "left over by a failed run");
  EscribePlantilla(ruta);
  EXPECT_TRUE(LeeFichero(ruta) == *recurso_);
  EXPECT_FALSE(Existe(ruta + L".tmp"));
}

TEST_F(PlantillaBaseDatos, WritingIntoAMissingFolderFailsAndCreatesNothing) {
  const UnicodeString ruta = *carpeta_ / L"no_existe\\plantilla.db";
  // The writer throws the rtl Exception, and leaves neither the target nor a .tmp file behind.
  EXPECT_THROW(EscribePlantilla(ruta), Exception);
  EXPECT_FALSE(Existe(ruta));
  EXPECT_FALSE(Existe(ruta + L".tmp"));
}

}  // namespace
