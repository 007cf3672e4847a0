// The road from the host's selection to the window and the database.

#include "VentanaFixture.h"
#include "rtl/Files.h"
#include "ui/DBComboBox.h"
#include "ui/DBEdit.h"
#include "ui/PageControl.h"
#include "ui/StringGrid.h"
#include "workbench/Propiedades.h"

using devhost::ModelObject;
using devhost::ModelProperty;
using devhost::ModelPropertySet;
using devhost::TextProperty;

namespace {

// Builds a property that has a name but holds an integer (raw value 42) instead of text, so a
// "GUID" property made with it has no text for the window to take as an identity.
ModelProperty NoTexto(const wchar_t* name) {
  ModelProperty property;
  property.Name = std::wstring(name);
  property.Type = devhost::kTypeInteger;
  property.Raw = 42;
  return property;
}

}  // namespace

// The window is only created by the first button press, so here no window exists yet: the
// selection must leave the host's call log empty and the global form pointer null.
TEST_F(VentanaTest, SelectionBeforeTheFirstClickAsksTheHostNothing) {
  Elemento(L"G1");
  // Adding the element may itself log calls; clearing the log here leaves only what the selection
  // triggers to be checked.
  Modelo().ClearCalls();
  Modelo().Select({1});
  EXPECT_TRUE(Modelo().Calls().empty());
  EXPECT_FALSE(VelkaroPrincipalFormulario);
}

TEST_F(VentanaTest, OneElementIsCreatedAndShownWithItsIdentity) {
  const std::wstring ifc = CargaIfc();
  const auto id = Elemento(L"2O2Fr$t4X7Zf8NOew3FLOH", L"Pilar P1", L"T-7");
  // The press creates the window; only after it does a selection reach the window and the
  // database.
  PulsaBoton();
  Modelo().Select({id});

  EXPECT_EQ(Ventana().GuidActual, L"2O2Fr$t4X7Zf8NOew3FLOH");
  ASSERT_TRUE(Ventana().ElementoTabla.Active());
  EXPECT_EQ(Ventana().ElementoTabla.State(), dsEdit);
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"ID_Elemento").AsInteger(), 2);
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Name").AsString(), L"Pilar P1");
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Tag").AsString(), L"T-7");
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Material").AsInteger(), 1);
  EXPECT_EQ(Ventana().OpcionesPageControl->ActivePageIndex(), 0);
  EXPECT_TRUE(seam_.Textos.empty());

  // The database sits next to the model, with the same name and a ".db" extension, and after the
  // first opening its Elemento table has the full 431 columns (the interrupted-opening test finds
  // 316 before the additions).
  const std::wstring db = ChangeFileExt(ifc, L".db");
  EXPECT_EQ(Consulta(db, "select count(*) from pragma_table_info('Elemento')"), "431");
}

// Objects that yield no identity leave the window as it was.
TEST_F(VentanaTest, ObjectsWithoutAUsableGuidAreSkipped) {
  CargaIfc();
  const auto bueno = Elemento(L"BUENO");
  PulsaBoton();
  Modelo().Select({bueno});
  // A first element is shown so that each skipped case below can be checked against it: the window
  // must still show BUENO afterwards.
  ASSERT_EQ(Ventana().GuidActual, L"BUENO");

  struct Caso {
    const char* nombre;
    ModelObject objeto;
  };
  ModelObject otraClase;
  otraClase.Kind = devhost::kKindStorey;
  otraClase.Sets.push_back(devhost::IdentitySet(L"PLANTA", L"", L""));
  ModelObject sinGuid;
  sinGuid.Sets.push_back(ModelPropertySet{L"Pset", {TextProperty(L"name", L"Viga")}});
  ModelObject guidVacio;
  guidVacio.Sets.push_back(ModelPropertySet{L"Pset", {TextProperty(L"GUID", L"")}});
  ModelObject guidNoTexto;
  guidNoTexto.Sets.push_back(ModelPropertySet{L"Pset", {NoTexto(L"GUID")}});
  // Only the first "GUID" in the host's order counts.
  ModelObject primeroNoTexto;
  primeroNoTexto.Sets.push_back(ModelPropertySet{L"A", {NoTexto(L"GUID")}});
  primeroNoTexto.Sets.push_back(ModelPropertySet{L"B", {TextProperty(L"GUID", L"TARDE")}});
  ModelObject guidNulo;
  ModelProperty nulo = TextProperty(L"GUID", L"");
  // Resetting the optional text makes the GUID value absent, which differs from the empty string
  // in the guidVacio case.
  nulo.Text.reset();
  guidNulo.Sets.push_back(ModelPropertySet{L"Pset", {nulo}});

  // Each case is added as its own object and selected alone; both GuidActual and the row's Guid
  // field must stay at BUENO.
  for (auto& caso : std::vector<Caso>{{"kind not 5", otraClase},
                                      {"no GUID", sinGuid},
                                      {"empty GUID", guidVacio},
                                      {"GUID not a text", guidNoTexto},
                                      {"first GUID not a text", primeroNoTexto},
                                      {"null GUID text", guidNulo}}) {
    SCOPED_TRACE(caso.nombre);
    const auto id = Modelo().AddObject(caso.objeto);
    Modelo().Select({id});
    EXPECT_EQ(Ventana().GuidActual, L"BUENO");
    EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Guid").AsString(), L"BUENO");
  }
}

// Lookups are per property name across all sets: GUID and NAME come from the first set, which wins
// over "Guid-Dos", but the tag exists only in the second set and is still found there.
TEST_F(VentanaTest, PropertyNamesAreFoundInAnyLetterCaseAndTheFirstSetWins) {
  CargaIfc();
  ModelObject objeto;
  objeto.Sets.push_back(ModelPropertySet{L"Primero", {TextProperty(L"guid", L"Guid-Uno"), TextProperty(L"NAME", L"Muro Á")}});
  objeto.Sets.push_back(ModelPropertySet{L"Segundo", {TextProperty(L"GUID", L"Guid-Dos"), TextProperty(L"tag", L"t1")}});
  const auto id = Modelo().AddObject(objeto);
  PulsaBoton();
  Modelo().Select({id});
  EXPECT_EQ(Ventana().GuidActual, L"Guid-Uno");
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Name").AsString(), L"Muro Á");
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Tag").AsString(), L"t1");
}

// The site object b yields no identity and is dropped, while a and c keep their order; a multiple
// selection shows the grid page and clears GuidActual.
TEST_F(VentanaTest, SeveralObjectsListThoseThatPassInSelectionOrder) {
  CargaIfc();
  const auto a = Elemento(L"A", L"uno;dos", L"ta");
  ModelObject malo;
  malo.Kind = devhost::kKindSite;
  const auto b = Modelo().AddObject(malo);
  const auto c = Elemento(L"C", L"", L"tc");
  PulsaBoton();
  Modelo().Select({a, b, c});

  EXPECT_EQ(Ventana().OpcionesPageControl->ActivePageIndex(), 1);
  // Three rows: the header row plus A and C.
  ASSERT_EQ(Ventana().RejillaGUID->RowCount(), 3);
  EXPECT_EQ(Ventana().RejillaGUID->Cells(0, 1), L"A");
  // "uno;dos" fills two cells: "uno" lands in the Name column and "dos" in the Tag column, pushing
  // the real tag "ta" out of view.
  EXPECT_EQ(Ventana().RejillaGUID->Cells(1, 1), L"uno");  // a ";" in a value splits it
  EXPECT_EQ(Ventana().RejillaGUID->Cells(2, 1), L"dos");
  EXPECT_EQ(Ventana().RejillaGUID->Cells(0, 2), L"C");
  EXPECT_EQ(Ventana().RejillaGUID->Cells(1, 2), L"");
  EXPECT_EQ(Ventana().RejillaGUID->Cells(2, 2), L"tc");
  EXPECT_TRUE(Ventana().GuidActual.empty());
}

// Both an empty selection and a selection in which every object fails leave the page control on
// the single-element page.
TEST_F(VentanaTest, NoSelectionOrNoPassingObjectChangesNothing) {
  CargaIfc();
  const auto a = Elemento(L"A");
  PulsaBoton();
  Modelo().Select({a});
  Modelo().Select({});
  EXPECT_EQ(Ventana().OpcionesPageControl->ActivePageIndex(), 0);
  ModelObject malo;
  malo.Kind = 0;
  const auto b = Modelo().AddObject(malo);
  const auto c = Modelo().AddObject(malo);
  Modelo().Select({b, c});
  EXPECT_EQ(Ventana().OpcionesPageControl->ActivePageIndex(), 0);
}

// Re-selecting the same object after another one must find its existing row by a GUID containing a
// quote, not insert a new one.
TEST_F(VentanaTest, QuotesInGuidNameAndTagAreStoredAndFoundUnchanged) {
  const std::wstring ifc = CargaIfc();
  const auto id = Elemento(L"G'1", L"Viga d'Alba", L"'t'");
  PulsaBoton();
  Modelo().Select({id});
  Modelo().Select({Elemento(L"OTRO")});
  Modelo().Select({id});
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Guid").AsString(), L"G'1");
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Name").AsString(), L"Viga d'Alba");
  // Two rows: one for G'1 and one for OTRO; the third selection added none.
  EXPECT_EQ(Consulta(ChangeFileExt(ifc, L".db"), "select count(*) from Elemento"), "2");
}

// An edit made through a field stays pending in the row: the next selection posts A's edit, and
// unloading the plug-in posts B's.
TEST_F(VentanaTest, EditsArePostedBeforeTheNextElementAndAtUnload) {
  const std::wstring ifc = CargaIfc();
  const auto a = Elemento(L"A");
  const auto b = Elemento(L"B");
  PulsaBoton();
  Modelo().Select({a});
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"fisura diagonal");
  Modelo().Select({b});
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"sin daños");
  on_plugin_unload();
  const std::wstring db = ChangeFileExt(ifc, L".db");
  EXPECT_EQ(Consulta(db, "select Descripcion from Elemento where Guid='A'"), "fisura diagonal");
  EXPECT_EQ(Consulta(db, "select Descripcion from Elemento where Guid='B'"), "sin daños");
}

namespace {

// The item control of the window bound to column (any letter case).
template <typename Control>
Control* Ligado(TVelkaroPrincipalFormulario& ventana, const wchar_t* column) {
  // Scans every component of the window, keeps those of type Control, and compares DataField with
  // the column in lower case; the first match is returned, nullptr if none.
  for (int i = 0; i < ventana.ComponentCount(); ++i)
    if (auto* control = dynamic_cast<Control*>(ventana.Components(i)))
      if (LowerCase(control->DataField()) == LowerCase(column)) return control;
  return nullptr;
}

// The user types into a box (the focus stays there: nothing is written yet).
void Teclea(TWinControl* control, const wchar_t* text) {
  // Selecting all the text first makes the typed characters replace it; each WM_CHAR carries a
  // repeat count of 1, and the focus is not moved, so nothing is posted yet.
  SendMessageW(control->Handle(), EM_SETSEL, 0, -1);
  for (const wchar_t* c = text; *c; ++c) SendMessageW(control->Handle(), WM_CHAR, *c, 1);
}

}  // namespace

// Each selection reopens the element row with its ~300 bound controls held
// back until the row is open: every control must still show the row now
// selected, and what was typed must reach the row it was typed for.
TEST_F(VentanaTest, BoundControlsShowEachSelectedRowAndTypedTextReachesItsRow) {
  // Text typed into A's controls must be posted when B is selected, and B's controls must show B's
  // own values, empty where B has none.
  const std::wstring ifc = CargaIfc();
  const auto a = Elemento(L"A", L"Pilar A");
  const auto b = Elemento(L"B", L"Viga B");
  PulsaBoton();
  Modelo().Select({a});
  auto* notas = Ligado<TDBMemo>(Ventana(), L"AG_Anotaciones_Complementarias");
  ASSERT_NE(notas, nullptr);
  Teclea(Ventana().DBEdit1, L"fisura diagonal");
  Teclea(notas, L"revisar apoyo");

  Modelo().Select({b});
  const std::wstring db = ChangeFileExt(ifc, L".db");
  EXPECT_EQ(Consulta(db, "select Descripcion from Elemento where Guid='A'"), "fisura diagonal");
  EXPECT_EQ(Consulta(db, "select AG_Anotaciones_Complementarias from Elemento where Guid='A'"), "revisar apoyo");
  EXPECT_EQ(Ventana().DBText1->Caption(), L"B");
  EXPECT_EQ(Ventana().DBText2->Caption(), L"Viga B");
  EXPECT_EQ(Ventana().DBEdit1->Text(), L"");
  EXPECT_EQ(notas->Text(), L"");
  EXPECT_EQ(Ventana().MaterialDBLookupComboBox->Text(), L"Hormigón");
  Teclea(Ventana().DBEdit1, L"sin daños");

  // Changed behind the window: the next selection shows the file's values.
  Ventana().ConsultaUniQuery.SetSQL(L"update Elemento set Material = 3 where Guid = 'A'");
  // The row is changed straight through the window's query, not through the bound controls, so the
  // next selection of A has to reread the file.
  Ventana().ConsultaUniQuery.ExecSQL();
  Modelo().Select({a});
  EXPECT_EQ(Consulta(db, "select Descripcion from Elemento where Guid='B'"), "sin daños");
  EXPECT_EQ(Ventana().DBText1->Caption(), L"A");
  EXPECT_EQ(Ventana().DBEdit1->Text(), L"fisura diagonal");
  EXPECT_EQ(notas->Text(), L"revisar apoyo");
  EXPECT_EQ(Ventana().MaterialDBLookupComboBox->Text(), L"Madera");
  // Reopening the row must leave no transaction open on the connection.
  EXPECT_FALSE(Ventana().ConexionDB.InTransaction());
  EXPECT_TRUE(seam_.Textos.empty());
}

// Loading a second model file makes it the latest one; the next selection moves the connection to
// its database while the first file keeps the edit posted before the switch.
TEST_F(VentanaTest, ANewLastModelFileSwitchesTheDatabase) {
  const std::wstring primero = CargaIfc(L"uno.ifc");
  const auto a = Elemento(L"A");
  PulsaBoton();
  Modelo().Select({a});
  Ventana().ElementoTabla.FieldByName(L"Descripcion").SetAsString(L"antes");
  const std::wstring segundo = CargaIfc(L"dos.ifc");
  Modelo().Select({a});
  EXPECT_EQ(Ventana().ConexionDB.Database(), ChangeFileExt(segundo, L".db"));
  EXPECT_EQ(Consulta(ChangeFileExt(primero, L".db"), "select Descripcion from Elemento"), "antes");
  EXPECT_EQ(Consulta(ChangeFileExt(segundo, L".db"), "select count(*) from Elemento"), "1");
}

// With no model file loaded there is no database to open: the connection is closed, no element is
// shown, and no message appears.
TEST_F(VentanaTest, NoModelFileLoadedClosesTheDatabaseAndShowsNoElement) {
  const auto a = Elemento(L"A");
  PulsaBoton();
  Modelo().Select({a});
  EXPECT_EQ(Ventana().GuidActual, L"");
  EXPECT_FALSE(Ventana().ConexionDB.Connected());
  EXPECT_FALSE(Ventana().ElementoTabla.Active());
  EXPECT_TRUE(seam_.Textos.empty());
}

// A database of an older template is written by hand before the window opens it: the GUID column
// is spelled "guid" and only a few columns exist.
TEST_F(VentanaTest, AFileOfAnOlderTemplateGetsTheMissingColumns) {
  const std::wstring ifc = CargaIfc();
  const std::wstring db = ChangeFileExt(ifc, L".db");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(UnicodeToUtf8(db).c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE Elemento (ID_Elemento INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, guid TEXT NOT NULL,"
                         " Name TEXT, Tag TEXT, Material INTEGER, Familia INTEGER, Descripcion TEXT,"
                         " Elemento_Estructural_Imagen BLOB, Elemento_Estructural_ImagenNombre TEXT, AG_HUMEDADES TEXT);"
                         "CREATE TABLE Imagen (ID_Imagen INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Guid TEXT NOT NULL,"
                         " Imagen BLOB, Nombre_Fichero TEXT, Apartado INTEGER);"
                         "CREATE TABLE Fisuracion (ID_Testigo_Fisuracion INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
                         " Guid TEXT NOT NULL, Fecha_Fisuracion TEXT, Longitud_Fisuracion REAL, Espesor_Fisuracion REAL,"
                         " Texto_Fisuracion TEXT, Foto_Fisuracion BLOB, Nombre_Fichero TEXT, Apartado INTEGER);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The handle is closed before the press so that the window opens the file with exactly this
  // schema.
  sqlite3_close(raw);

  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  EXPECT_TRUE(seam_.Textos.empty());
  // Missing columns are added with their template types: INTEGER, TEXT, and REAL here.
  EXPECT_EQ(Consulta(db, "select type from pragma_table_info('Elemento') where name='Tipo_Urgencia'"), "INTEGER");
  EXPECT_EQ(Consulta(db, "select type from pragma_table_info('Elemento') where name='Fecha_Urgencia'"), "TEXT");
  EXPECT_EQ(Consulta(db, "select type from pragma_table_info('Elemento') where name='Coste_Subsanacion'"), "REAL");
  // Present in another letter case: not added again.
  EXPECT_EQ(Consulta(db, "select count(*) from pragma_table_info('Elemento') where lower(name)='ag_humedades'"), "1");
  EXPECT_EQ(Consulta(db, "select count(*) from pragma_table_info('Elemento') where lower(name)='guid'"), "1");
}

// A file that is no database: one message, nothing written, the window
// stays usable for the next model.
TEST_F(VentanaTest, ADamagedFileIsReportedOnceAndKeptAsItWas) {
  // 3000 bytes of "x" are not a SQLite file; opening must yield exactly one message, which the
  // seam expects to contain "file is not a database", and the bytes must stay untouched.
  const std::wstring ifc = CargaIfc();
  const std::wstring db = ChangeFileExt(ifc, L".db");
  const std::string basura(3000, 'x');
  WriteFileBytes(db, basura);
  seam_.Espera(testing::HasSubstr(L"file is not a database"));
  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  ASSERT_EQ(seam_.Textos.size(), 1u);
  EXPECT_FALSE(seam_.Textos[0].empty());
  EXPECT_EQ(ReadFileBytes(db), basura);

  // A healthy model loaded afterwards becomes the latest file; the window opens its database and
  // adds no second message.
  CargaIfc(L"sano.ifc");
  Modelo().Select({Elemento(L"B")});
  EXPECT_EQ(seam_.Textos.size(), 1u);
  EXPECT_EQ(Ventana().GuidActual, L"B");
  EXPECT_TRUE(Ventana().ElementoTabla.Active());
}

// The template is copied through a scratch file next to the model: one of
// a new name, so that a file of the user's (here one named as the model's
// database with ".nuevo" after it) is neither overwritten nor removed.
TEST_F(VentanaTest, TheTemplateCopyLeavesTheUsersFilesNextToTheModelAlone) {
  // A file named like the scratch copy already exists next to the model; the copy must use another
  // name.
  const std::wstring db = ChangeFileExt(CargaIfc(), L".db");
  WriteFileBytes(db + L".nuevo", "notas del inspector");
  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_EQ(Consulta(db, "select Guid from Elemento"), "A");
  EXPECT_EQ(ReadFileBytes(db + L".nuevo"), "notas del inspector");
  // Exactly three files remain, so no scratch file is left behind after the copy.
  EXPECT_EQ(FilesInFolder(carpeta_.Path()), (std::vector<std::wstring>{L"modelo.db", L"modelo.db.nuevo", L"modelo.ifc"}));
}

// Closing the window only hides it (the close is refused); selections still update it while
// hidden, and the next press shows it again on its first page.
TEST_F(VentanaTest, AHiddenWindowIsUpdatedAndStaysHidden) {
  CargaIfc();
  PulsaBoton();
  bool puedeCerrar = true;
  Ventana().FormCloseQuery(&Ventana(), puedeCerrar);
  EXPECT_FALSE(puedeCerrar);
  EXPECT_FALSE(Ventana().Visible());
  Modelo().Select({Elemento(L"A")});
  EXPECT_EQ(Ventana().GuidActual, L"A");
  EXPECT_FALSE(Ventana().Visible());
  PulsaBoton();
  EXPECT_TRUE(Ventana().Visible());
  EXPECT_EQ(Ventana().PrincipalPageControl->ActivePageIndex(), 0);
}

// Lookups compare upper-cased names, so "área" and "Área" both find "ÁREA". With an empty set
// name, the first property added is returned. Positions outside 0 to Cuenta()-1, here -1 and 2,
// give nullptr, and Nulo empties the list.
TEST(TTodasLasPropiedades, LooksUpByUpperCasedNamesAndPosition) {
  TTodasLasPropiedades lista;
  TPropiedad p;
  p.NombreConjunto = L"PSET";
  p.NombrePropiedad = L"ÁREA";
  p.Valor = L"12";
  lista.AnadePropiedad(p);
  p.NombreConjunto = L"OTRO";
  p.Valor = L"13";
  lista.AnadePropiedad(p);
  EXPECT_EQ(lista.DaPropiedad(L"", L"área")->Valor, L"12");
  EXPECT_EQ(lista.DaPropiedad(L"otro", L"Área")->Valor, L"13");
  EXPECT_EQ(lista.DaPropiedad(L"nada", L"ÁREA"), nullptr);
  EXPECT_EQ(lista.DaPropiedadPorPosicion(-1), nullptr);
  EXPECT_EQ(lista.DaPropiedadPorPosicion(2), nullptr);
  EXPECT_EQ(lista.DaPropiedadPorPosicion(1)->Valor, L"13");
  lista.Nulo();
  EXPECT_EQ(lista.Cuenta(), 0);
}
