// The window's write paths under real faults: another connection holding
// the file, a full disk, a trigger that refuses a row. What the inspector
// typed or pressed is in the file afterwards, or one message says it is not.

#include "VentanaFixture.h"

#include <functional>

#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "ui/ComboBox.h"
#include "ui/DBEdit.h"
#include "workbench/FotoPaneles.h"

namespace {

// A raw connection of its own to the inspection file (another program).
class OtraConexion {
 public:
  explicit OtraConexion(const std::wstring& path) {
    if (sqlite3_open_v2(UnicodeToUtf8(path).c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "cannot open " << UnicodeToUtf8(path);
  }
  ~OtraConexion() { sqlite3_close(db_); }
  OtraConexion(const OtraConexion&) = delete;
  OtraConexion& operator=(const OtraConexion&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << sql << ": " << error;
    sqlite3_free(error);
  }
  // Holds a read (shared) lock on the file until Suelta.
  void BloqueaLectura() { Exec("BEGIN; SELECT count(*) FROM sqlite_master;"); }
  // Holds the write lock (a writer between BEGIN IMMEDIATE and COMMIT)
  // until Suelta; the file can still be read.
  void BloqueaEscritura() { Exec("BEGIN IMMEDIATE"); }
  void Suelta() { Exec("COMMIT"); }

 private:
  sqlite3* db_ = nullptr;
};

// The template database written where the plug-in would create it.
void CopiaPlantilla(const std::wstring& path) {
  TResourceStream(GetModuleHandleW(nullptr), L"BASE_DATOS", RT_RCDATA).SaveToFile(path);
}

bool EmpiezaPor(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

class EscrituraTest : public VentanaTest {
 protected:
  // The window on a model with elements A and B in the database.
  void Prepara() {
    db_ = ChangeFileExt(CargaIfc(), L".db");
    PulsaBoton();
    a_ = Elemento(L"A");
    b_ = Elemento(L"B");
    Modelo().Select({b_});
    Modelo().Select({a_});
  }
  std::string Integridad() { return Consulta(db_, "PRAGMA integrity_check"); }
  // The multi-element sheet with GUIDs g, material 4 and family 6 chosen.
  void ListaYElige(const std::vector<devhost::ObjectId>& ids) {
    Modelo().Select(ids);
    Ventana().MaterialComboBox->SetItemIndex(3);
    Ventana().FamiliaComboBox->SetItemIndex(5);
  }
  std::string MaterialesFamilias() {
    return Consulta(db_, "select group_concat(Guid || ':' || Material || ':' || ifnull(Familia, '-'), ',') from"
                         " (select * from Elemento order by Guid)");
  }

  // One press of "Modificar" that saves nothing: one message that says so
  // and holds motivo, no transaction left open, A and B as they were.
  void ModificarSinGuardar(const std::wstring& motivo) {
    seam_.Espera(
        testing::AllOf(testing::StartsWith(L"No se ha modificado ningún elemento."), testing::HasSubstr(motivo)));
    seam_.Textos.clear();
    Ventana().ModificarButtonClick(Ventana().ModificarButton);
    ASSERT_EQ(seam_.Textos.size(), 1u);
    EXPECT_TRUE(EmpiezaPor(seam_.Textos[0], L"No se ha modificado ningún elemento.")) << seam_.Textos[0];
    EXPECT_NE(seam_.Textos[0].find(motivo), std::wstring::npos) << seam_.Textos[0];
    EXPECT_FALSE(Ventana().ConexionDB.InTransaction());
    EXPECT_EQ(MaterialesFamilias(), "A:1:-,B:1:-");
  }
  std::pair<std::string, std::string> PostaConRechazo(const char* tabla, const std::function<void()>& accion);
  std::pair<std::string, std::string> CambiaConRechazo(const char* tabla);
  void AperturaDeshechaYCompletada(const std::wstring& db, devhost::ObjectId elemento, const std::wstring& mensaje);

  std::wstring db_;
  devhost::ObjectId a_ = 0, b_ = 0;
};

}  // namespace

// A reader holds the file through the whole press and its commit: the
// press saves nothing, says so once, and leaves no transaction open; once
// the reader is gone the same press and later edits are saved as usual.
TEST_F(EscrituraTest, AReaderHoldingTheFileThroughModificarAndItsCommit) {
  Prepara();
  const auto c = Elemento(L"C");
  ListaYElige({a_, b_, c});
  {
    OtraConexion lector(db_);
    lector.BloqueaLectura();
    ModificarSinGuardar(L"locked");
    lector.Suelta();
  }
  EXPECT_EQ(Integridad(), "ok");

  seam_.Textos.clear();
  Ventana().ModificarButtonClick(Ventana().ModificarButton);
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_EQ(MaterialesFamilias(), "A:4:6,B:4:6,C:4:6");

  // Later edits and inserts are committed one by one, as before.
  const auto d = Elemento(L"D");
  Modelo().Select({a_});
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"después");
  Modelo().Select({d});
  EXPECT_EQ(Consulta(db_, "select Descripcion from Elemento where Guid = 'A'"), "después");
  EXPECT_EQ(Consulta(db_, "select count(*) from Elemento where Guid = 'D'"), "1");
}

// Another program holds the write lock through the press over elements
// that have rows: each update would fail alike, so the press saves
// nothing and says so once, naming the lock; once the lock is gone the same
// press sets every row.
TEST_F(EscrituraTest, AWriterHoldingTheFileThroughModificarOverExistingRows) {
  Prepara();
  ListaYElige({a_, b_});
  {
    OtraConexion escritor(db_);
    escritor.BloqueaEscritura();
    ModificarSinGuardar(L"database is locked");
    escritor.Suelta();
  }
  EXPECT_EQ(Integridad(), "ok");

  seam_.Textos.clear();
  Ventana().ModificarButtonClick(Ventana().ModificarButton);
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_EQ(MaterialesFamilias(), "A:4:6,B:4:6");
}

// A row that cannot be made ends the press: nothing of it is kept, but the
// edit of the element on show, posted before the press began, is.
TEST_F(EscrituraTest, AFailedModificarKeepsThePendingEditOfTheElementOnShow) {
  Prepara();
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"nota del inspector");
  const auto c = Elemento(L"C");
  ListaYElige({a_, b_, c});
  OtraConexion(db_).Exec("CREATE TRIGGER sin_altas BEFORE INSERT ON Elemento BEGIN SELECT RAISE(ABORT, 'altas cerradas'); END");
  ModificarSinGuardar(L"altas cerradas");
  EXPECT_EQ(Consulta(db_, "select Descripcion from Elemento where Guid = 'A'"), "nota del inspector");
}

// A failing update of one row only beeps: the other rows are saved.
TEST_F(EscrituraTest, ARowWhoseUpdateFailsLetsThePressGoOn) {
  Prepara();
  ListaYElige({a_, b_});
  OtraConexion(db_).Exec(
      "CREATE TRIGGER b_fijo BEFORE UPDATE OF Material ON Elemento WHEN old.Guid = 'A'"
      " BEGIN SELECT RAISE(ABORT, 'fijo'); END");
  seam_.Textos.clear();
  Ventana().ModificarButtonClick(Ventana().ModificarButton);
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_FALSE(Ventana().ConexionDB.InTransaction());
  EXPECT_EQ(MaterialesFamilias(), "A:1:-,B:4:6");
}

// SQLite rolls the whole transaction back by itself in the middle of the
// press (as after an I/O error; here a trigger's RAISE(ROLLBACK)): the rows
// before are gone too, so the press says once that nothing was saved and
// stops, instead of saving the remaining rows on their own.
TEST_F(EscrituraTest, ATransactionRolledBackBySQLiteEndsThePress) {
  Prepara();
  const auto c = Elemento(L"C");
  ListaYElige({a_, b_, c});
  OtraConexion(db_).Exec(
      "CREATE TRIGGER deshace BEFORE UPDATE OF Material ON Elemento WHEN old.Guid = 'B'"
      " BEGIN SELECT RAISE(ROLLBACK, 'transaccion deshecha'); END");
  ModificarSinGuardar(L"transaccion deshecha");
}

// The disk fills up while the press makes new rows: nothing is kept, one
// message, the file stays whole.
TEST_F(EscrituraTest, ADiskThatFillsUpDuringModificar) {
  Prepara();
  std::vector<devhost::ObjectId> ids = {a_, b_};
  for (int i = 0; i < 300; ++i) ids.push_back(Elemento(L"NUEVO-" + std::to_wstring(i) + std::wstring(40, L'x')));
  ListaYElige(ids);
  const std::string paginas = Consulta(db_, "PRAGMA page_count");
  Ventana().ConexionDB.ExecSQL(L"PRAGMA max_page_count = " + Utf8ToUnicode(paginas));
  ModificarSinGuardar(L"full");
  EXPECT_EQ(Integridad(), "ok");
}

// The disk is full when the element's edit is posted: the message says so,
// the edit stays in its control and its row, and the file stays whole.
TEST_F(EscrituraTest, ADiskFullWhenAnEditIsPostedKeepsTheEditInItsControl) {
  Prepara();
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"texto que no cabe");
  Ventana().ElementoTabla.FieldByName(L"Elemento_Estructural_Imagen").SetValue(TBytes(30000, 0x5A));
  const std::string paginas = Consulta(db_, "PRAGMA page_count");
  Ventana().ConexionDB.ExecSQL(L"PRAGMA max_page_count = " + Utf8ToUnicode(paginas));
  seam_.Espera(testing::HasSubstr(L"full"));
  seam_.Textos.clear();
  Modelo().Select({b_});
  ASSERT_EQ(seam_.Textos.size(), 1u);
  EXPECT_NE(seam_.Textos[0].find(L"full"), std::wstring::npos) << seam_.Textos[0];
  EXPECT_EQ(Ventana().ElementoTabla.State(), dsEdit);
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Guid").AsString(), L"A");
  EXPECT_EQ(Ventana().DBEdit1->Text(), L"texto que no cabe");
  EXPECT_EQ(Consulta(db_, "select ifnull(Descripcion, '-') from Elemento where Guid = 'A'"), "-");
  EXPECT_EQ(Integridad(), "ok");

  // Room again: the next selection posts the edit that was kept.
  Ventana().ConexionDB.ExecSQL(L"PRAGMA max_page_count = 1000000");
  Modelo().Select({b_});
  EXPECT_EQ(Consulta(db_, "select Descripcion from Elemento where Guid = 'A'"), "texto que no cabe");
}

// After a failed first opening: one message holding mensaje, the
// connection closed, no panel bound to any column, the file as the template
// made it; then the next selection completes the opening.
void EscrituraTest::AperturaDeshechaYCompletada(const std::wstring& db, devhost::ObjectId elemento,
                                                const std::wstring& mensaje) {
  seam_.Espera(testing::AllOf(testing::StartsWith(L"No se ha podido preparar la base de datos "),
                              testing::HasSubstr(mensaje)));
  ASSERT_EQ(seam_.Textos.size(), 1u);
  EXPECT_TRUE(EmpiezaPor(seam_.Textos[0], L"No se ha podido preparar la base de datos ")) << seam_.Textos[0];
  EXPECT_NE(seam_.Textos[0].find(mensaje), std::wstring::npos) << seam_.Textos[0];
  EXPECT_FALSE(Ventana().ConexionDB.Connected());
  EXPECT_EQ(Ventana().FotoPaneles->Cuenta(), 0);
  EXPECT_FALSE(Ventana().FindComponent(L"Eot_ConsistenciaImagen"));
  EXPECT_EQ(Consulta(db, "select count(*) from pragma_table_info('Elemento')"), "316");
  EXPECT_EQ(Consulta(db, "select count(*) from Elemento"), "0");
  EXPECT_EQ(Consulta(db, "PRAGMA integrity_check"), "ok");

  seam_.Textos.clear();
  Modelo().Select({elemento});
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_EQ(Consulta(db, "select count(*) from pragma_table_info('Elemento')"), "431");
  EXPECT_EQ(Ventana().FotoPaneles->Cuenta(), 168);
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Guid").AsString(), L"A");
}

// The first opening's column additions cannot be committed while another
// program reads the file.
TEST_F(EscrituraTest, ColumnAdditionsThatCannotBeCommittedAreRolledBackAndTriedAgain) {
  const std::wstring db = ChangeFileExt(CargaIfc(), L".db");
  CopiaPlantilla(db);
  PulsaBoton();
  const auto a = Elemento(L"A");
  {
    OtraConexion lector(db);
    lector.BloqueaLectura();
    Modelo().Select({a});
    lector.Suelta();
  }
  AperturaDeshechaYCompletada(db, a, L"locked");
}

// The disk fills up in the middle of the column additions (SQLite's page
// limit, set on every connection the process opens).
TEST_F(EscrituraTest, ADiskThatFillsUpDuringTheColumnAdditions) {
  const std::wstring db = ChangeFileExt(CargaIfc(), L".db");
  PulsaBoton();
  const auto a = Elemento(L"A");
  static int limite = 0;
  const auto limita = [](sqlite3* conexion, char**, const sqlite3_api_routines*) -> int {
    if (limite > 0) sqlite3_exec(conexion, ("PRAGMA max_page_count = " + std::to_string(limite)).c_str(), nullptr,
                                 nullptr, nullptr);
    return SQLITE_OK;
  };
  using Entrada = void (*)();
  ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<Entrada>(+limita)), SQLITE_OK);
  limite = 21;  // the template has 19 pages; the new columns need more
  Modelo().Select({a});
  limite = 0;
  sqlite3_reset_auto_extension();
  AperturaDeshechaYCompletada(db, a, L"full");
}

namespace {

// Refuses the reading of the column names on every connection made while
// it is installed, as a busy or failing read of them would fail.
int NiegaColumnas(void*, int accion, const char* pragma, const char*, const char*, const char*) {
  return accion == SQLITE_PRAGMA && pragma && sqlite3_stricmp(pragma, "table_info") == 0 ? SQLITE_DENY : SQLITE_OK;
}

}  // namespace

// The column names cannot be read at the first opening: the opening is
// undone as when a column cannot be added, and the next selection migrates.
TEST_F(EscrituraTest, ColumnNamesThatCannotBeReadUndoTheOpeningAndAreReadAgain) {
  const std::wstring db = ChangeFileExt(CargaIfc(), L".db");
  CopiaPlantilla(db);
  PulsaBoton();
  const auto a = Elemento(L"A");
  const auto instala = [](sqlite3* conexion, char**, const sqlite3_api_routines*) -> int {
    return sqlite3_set_authorizer(conexion, NiegaColumnas, nullptr);
  };
  using Entrada = void (*)();
  ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<Entrada>(+instala)), SQLITE_OK);
  Modelo().Select({a});
  sqlite3_reset_auto_extension();
  AperturaDeshechaYCompletada(db, a, L"not authorized");
}

// Posts the element row and each detail row on its own, by accion (the
// window destroyed, or a switch to another model's database): the one a
// trigger refuses (on table) is reported once, the others are saved. Gives
// what the file then holds: the element's description and the crack
// witness's note ("-" for none).
std::pair<std::string, std::string> EscrituraTest::PostaConRechazo(const char* tabla,
                                                                   const std::function<void()>& accion) {
  Prepara();
  OtraConexion otra(db_);
  otra.Exec("INSERT INTO Fisuracion(Guid, Apartado) VALUES ('A', 3)");
  Modelo().Select({b_});
  Modelo().Select({a_});
  EXPECT_EQ(Ventana().FisuracionTabla.RecordCount(), 1);
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"revisado");
  Ventana().FisuracionTabla.Edit();
  Ventana().FisuracionTabla.FieldByName(L"Texto_Fisuracion").SetAsString(L"fisura de 2 mm");
  EXPECT_EQ(Consulta(db_, "select ifnull(Texto_Fisuracion, '-') from Fisuracion where Guid = 'A'"), "-");
  otra.Exec(std::string("CREATE TRIGGER rechaza BEFORE UPDATE ON ") + tabla +
            " BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END");
  seam_.Espera(testing::HasSubstr(L"fila rechazada"));
  seam_.Textos.clear();
  accion();
  EXPECT_EQ(seam_.Textos.size(), 1u);
  for (const std::wstring& texto : seam_.Textos) EXPECT_NE(texto.find(L"fila rechazada"), std::wstring::npos) << texto;
  return {Consulta(db_, "select ifnull(Descripcion, '-') from Elemento where Guid = 'A'"),
          Consulta(db_, "select ifnull(Texto_Fisuracion, '-') from Fisuracion where Guid = 'A'")};
}

TEST_F(EscrituraTest, DestroyingTheWindowPostsTheDetailRowsWhenTheElementRowIsRefused) {
  EXPECT_EQ(PostaConRechazo("Elemento", [] { on_plugin_unload(); }),
            std::make_pair(std::string("-"), std::string("fisura de 2 mm")));
}

TEST_F(EscrituraTest, DestroyingTheWindowPostsTheElementRowWhenADetailRowIsRefused) {
  EXPECT_EQ(PostaConRechazo("Fisuracion", [] { on_plugin_unload(); }),
            std::make_pair(std::string("revisado"), std::string("-")));
}

// A switch to another model's database posts each row on its own as well,
// and goes on to the other database whichever row is refused.
std::pair<std::string, std::string> EscrituraTest::CambiaConRechazo(const char* tabla) {
  std::wstring otra;
  const auto guardado = PostaConRechazo(tabla, [this, &otra] {
    otra = ChangeFileExt(CargaIfc(L"revision.ifc"), L".db");
    Modelo().Select({b_});
  });
  EXPECT_EQ(Ventana().ConexionDB.Database(), otra);
  EXPECT_EQ(Ventana().GuidActual, L"B");
  EXPECT_EQ(Consulta(otra, "select group_concat(Guid) from Elemento"), "B");
  return guardado;
}

TEST_F(EscrituraTest, ASwitchOfDatabasePostsTheDetailRowsWhenTheElementRowIsRefused) {
  EXPECT_EQ(CambiaConRechazo("Elemento"), std::make_pair(std::string("-"), std::string("fisura de 2 mm")));
}

TEST_F(EscrituraTest, ASwitchOfDatabasePostsTheElementRowWhenADetailRowIsRefused) {
  EXPECT_EQ(CambiaConRechazo("Fisuracion"), std::make_pair(std::string("revisado"), std::string("-")));
}

// The host destroys its window, which owns the plug-in's, on its way out
// without unloading the plug-in: the pending edit is posted then.
TEST_F(EscrituraTest, AHostWindowDestroyedWithoutUnloadTakesThePendingEditIntoTheFile) {
  Prepara();
  HWND duena = CreateWindowExW(0, L"STATIC", L"visor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(duena);
  Ventana().SetParentWindow(duena);
  ASSERT_EQ(GetWindow(Ventana().Handle(), GW_OWNER), duena);
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"antes de cerrar");
  DestroyWindow(duena);
  EXPECT_EQ(Consulta(db_, "select ifnull(Descripcion, '-') from Elemento where Guid = 'A'"), "antes de cerrar");
  EXPECT_TRUE(seam_.Textos.empty());
}
