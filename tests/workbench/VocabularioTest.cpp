// The column names are the vocabulary of every stored file: after the first
// opening the element table holds the fixture's item columns with their SQL
// types, and every data-aware control of the panels is bound to one of them.
// The fixture is transcribed from the catalogue's documentation, apart from
// the tables the code uses.

#include "VentanaFixture.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "rtl/Files.h"
#include "ui/DBComboBox.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"

namespace {

struct ColumnaFijada {
  const char* nombre;
  const char* tipo;
};
const ColumnaFijada kColumnasItems[] = {
#include "tests/fixtures/ColumnasElemento.inc"
};

using Columna = std::pair<std::string, std::string>;

std::vector<Columna> ColumnasDelFichero(const std::wstring& path) {
  std::vector<Columna> columnas;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(UnicodeToUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info('Elemento') ORDER BY cid", -1, &stmt,
                           nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        columnas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return columnas;
}

bool Tardia(const std::string& nombre) {
  return nombre.ends_with("ImagenNombre") || nombre == "AG_Anotaciones_Principales" || nombre == "AG_Tipo_Incidencia";
}

// The field a data-aware control of the window is bound to, or "".
template <typename... Controles>
std::string CampoDe(TComponent* componente) {
  std::string campo;
  ((campo.empty() && dynamic_cast<Controles*>(componente)
        ? void(campo = UnicodeToUtf8(dynamic_cast<Controles*>(componente)->DataField()))
        : void()),
   ...);
  return campo;
}

}  // namespace

// The template's item columns first, in their order, then those the opening
// adds, in the order the catalogue ensures them.
TEST_F(VentanaTest, TheFirstOpeningLeavesTheFixturesColumnsInTheFile) {
  const std::wstring db = ChangeFileExt(CargaIfc(), L".db");
  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  std::vector<Columna> esperadas, tardias;
  for (const ColumnaFijada& c : kColumnasItems) (Tardia(c.nombre) ? tardias : esperadas).emplace_back(c.nombre, c.tipo);
  esperadas.insert(esperadas.end(), tardias.begin(), tardias.end());
  const std::vector<Columna> columnas = ColumnasDelFichero(db);
  ASSERT_EQ(columnas.size(), 431u);
  EXPECT_EQ(std::vector<Columna>(columnas.begin() + 12, columnas.end()), esperadas);
}

TEST_F(VentanaTest, EveryPanelControlIsBoundToAColumnOfTheFixture) {
  CargaIfc();
  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  std::set<std::string> fijadas, ligadas;
  for (const ColumnaFijada& c : kColumnasItems) fijadas.insert(c.nombre);
  for (int i = 0; i < Ventana().ComponentCount(); ++i) {
    TComponent* componente = Ventana().Components(i);
    if (!dynamic_cast<TControl*>(componente) || !dynamic_cast<TPanelVelkaro*>(
                                                     dynamic_cast<TControl*>(componente)->Parent()))
      continue;
    const std::string campo = CampoDe<TDBEdit, TDBMemo, TDBComboBox, TDBImage, TDBDateTimePicker>(componente);
    if (campo.empty()) continue;
    EXPECT_TRUE(fijadas.contains(campo)) << campo;
    ligadas.insert(campo);
  }
  // Every column but the picture names, which the photograph buttons write.
  std::set<std::string> sinControl;
  std::set_difference(fijadas.begin(), fijadas.end(), ligadas.begin(), ligadas.end(),
                      std::inserter(sinControl, sinControl.end()));
  EXPECT_EQ(sinControl.size(), 113u);
  for (const std::string& nombre : sinControl) EXPECT_TRUE(nombre.ends_with("ImagenNombre")) << nombre;
}
