// The item panels built from the catalogue at each database opening, their
// layout, the photo button registry, and which panels an element sees.

#include <algorithm>
#include <map>
#include <set>

#include "VentanaFixture.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "ui/Button.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBEdit.h"
#include "ui/DBNavigator.h"
#include "ui/Label.h"
#include "ui/OpenDialog.h"
#include "ui/PageControl.h"
#include "ui/ScrollBox.h"
#include "workbench/CatalogoItems.h"
#include "workbench/FotoPaneles.h"

namespace {

// The window's item panels in creation order.
std::vector<TPanelVelkaro*> Paneles(TVelkaroPrincipalFormulario& v) {
  std::vector<TPanelVelkaro*> paneles;
  // The window's Components are walked in order, so the panels come out in the order the window
  // came to own them. The tests index this vector with the catalogue index, which holds only while
  // the window owns every panel in catalogue order.
  for (int i = 0; i < v.ComponentCount(); ++i)
    if (auto* p = dynamic_cast<TPanelVelkaro*>(v.Components(i))) paneles.push_back(p);
  return paneles;
}

// Walks Controls rather than Components, so only direct children of padre are returned, in
// ControlCount order. A control placed inside a nested container of the panel is not found.
template <typename Control>
std::vector<Control*> Hijos(TWinControl* padre) {
  std::vector<Control*> hijos;
  for (int i = 0; i < padre->ControlCount(); ++i)
    if (auto* c = dynamic_cast<Control*>(padre->Controls(i))) hijos.push_back(c);
  return hijos;
}

// A navigator button as the message loop runs it: an abort is silent there.
void Pulsa(TDBNavigator* navegador, TNavigateBtn boton) {
  try {
    navegador->BtnClick(boton);
  } catch (const EAbort&) {
  }
}

// A panel counts only when its natural height is positive and its current height equals it. A
// collapsed panel of height 0 never counts, and neither does a panel whose natural height is 0.
int AlNatural(TVelkaroPrincipalFormulario& v) {
  int n = 0;
  for (TPanelVelkaro* p : Paneles(v))
    if (p->AlturaNatural > 0 && p->Height() == p->AlturaNatural) ++n;
  return n;
}

}  // namespace

class PanelesTest : public VentanaTest {
 protected:
  // A new database and one element selected: every panel built.
  void Abre() {
    // The model path is kept so that tests can reach the matching database with
    // ChangeFileExt(ifc_, L".db").
    ifc_ = CargaIfc();
    PulsaBoton();
    Modelo().Select({Elemento(L"A")});
    // Define writes into ElementoTabla, so the table must be active before any test changes
    // Material or Familia.
    ASSERT_TRUE(Ventana().ElementoTabla.Active());
  }
  // Only the two fields of the current row are set. The visibility pass does not run here: tests
  // call AjustaVisibilidadPaneles or change tab afterwards.
  void Define(int material, int familia) {
    Ventana().ElementoTabla.FieldByName(L"Material").SetAsInteger(material);
    Ventana().ElementoTabla.FieldByName(L"Familia").SetAsInteger(familia);
  }
  std::wstring ifc_;
};

TEST_F(PanelesTest, OnePanelPerItemInCatalogueOrderAndUniqueButtons) {
  Abre();
  const auto paneles = Paneles(Ventana());
  const auto catalogo = CatalogoInspeccion();
  // The panel vector and the catalogue must have the same length before the index loop below,
  // since paneles[i] is paired with catalogo[i].
  ASSERT_EQ(paneles.size(), catalogo.size());
  ASSERT_EQ(paneles.size(), 125u);
  for (size_t i = 0; i < paneles.size(); ++i)
    EXPECT_EQ(paneles[i]->Columnas, std::wstring(catalogo[i].Columnas)) << "item " << i + 1;

  std::set<std::wstring> nombres;
  int botones = 0;
  for (TPanelVelkaro* p : paneles)
    for (TButton* b : Hijos<TButton>(p)) {
      ++botones;
      // insert(...).second is false when a name is already in the set, so any button name repeated
      // across two panels fails here and is printed as UTF-8.
      EXPECT_TRUE(nombres.insert(b->Name()).second) << std::string(UnicodeToUtf8(b->Name()));
      EXPECT_NE(Ventana().FotoPaneles->DaFotoPanel(b), nullptr);
    }
  // The panels hold 167 buttons, while the registry holds 168 entries with entry 0 named
  // FotoElementoButton.
  EXPECT_EQ(botones, 167);
  EXPECT_EQ(Ventana().FotoPaneles->Cuenta(), 168);
  EXPECT_EQ(Ventana().FotoPaneles->Entrada(0).NombreBoton, L"FotoElementoButton");
  // No message was shown while the panels were built.
  EXPECT_TRUE(seam_.Textos.empty());
}

TEST_F(PanelesTest, TheFirstOpeningAddsTheColumnsAndTheSecondNone) {
  Abre();
  const std::wstring db = ChangeFileExt(ifc_, L".db");
  // The template's Elemento has 316 columns, and the first opening adds the 115 late ones (see
  // PlantillaBaseDatosTest), so 316 + 115 = 431.
  EXPECT_EQ(Consulta(db, "select count(*) from pragma_table_info('Elemento')"), "431");
  // The CREATE text is kept so that, after another model and then this one are opened, an
  // unchanged text shows the second opening altered nothing.
  const std::string esquema = Consulta(db, "select sql from sqlite_master where name='Elemento'");
  CargaIfc(L"otro.ifc");
  Modelo().Select({Elemento(L"B")});
  Modelo().AddLoadedFile(ifc_);  // back to the first model: its database opens again
  Modelo().Select({Elemento(L"C")});
  // Confirms the connection is back on the first database before its schema is compared.
  ASSERT_EQ(Ventana().ConexionDB.Database(), db);
  EXPECT_EQ(Consulta(db, "select sql from sqlite_master where name='Elemento'"), esquema);
  // Rebuilding the panels for the reopened database leaves 125 panels, not an added second set.
  EXPECT_EQ(Paneles(Ventana()).size(), 125u);
  EXPECT_TRUE(seam_.Textos.empty());
}

TEST_F(PanelesTest, ARebuildAfterARebuildLeavesNoStaleEntry) {
  Abre();
  // Two rebuilds in a row; each registry entry must then point at a component the window still
  // owns, and no button name may appear twice.
  Ventana().CargaRejillas();
  Ventana().CargaRejillas();
  const auto paneles = Paneles(Ventana());
  EXPECT_EQ(paneles.size(), 125u);
  ASSERT_EQ(Ventana().FotoPaneles->Cuenta(), 168);
  std::set<TComponent*> vivos;
  for (int i = 0; i < Ventana().ComponentCount(); ++i) vivos.insert(Ventana().Components(i));
  std::set<std::wstring> nombres;
  for (int i = 0; i < Ventana().FotoPaneles->Cuenta(); ++i) {
    const TFotoPanel& e = Ventana().FotoPaneles->Entrada(i);
    // Membership is checked by pointer only. An entry left from an earlier build would hold a
    // control that is no longer among the window's components.
    EXPECT_TRUE(vivos.count(e.Control)) << i;
    EXPECT_TRUE(nombres.insert(e.NombreBoton).second) << i;
  }
}

TEST_F(PanelesTest, EachKindHasItsHeight) {
  Abre();
  const auto paneles = Paneles(Ventana());
  const auto catalogo = CatalogoInspeccion();
  // Indexed by the catalogue's Tipo, so every Tipo must lie in 0..7. The final check that 8 kinds
  // were seen makes every entry of this table tested.
  const int alturas[] = {44, 88, 88, 44, 150, 250, 264, 264};
  std::set<int> vistos;
  for (size_t i = 0; i < catalogo.size(); ++i) {
    const int tipo = catalogo[i].Tipo;
    vistos.insert(tipo);
    EXPECT_EQ(paneles[i]->AlturaNatural, alturas[tipo]) << "item " << i + 1;
  }
  EXPECT_EQ(vistos.size(), 8u);
}

TEST_F(PanelesTest, TheMemoOfANotePanelFillsItAndFollowsAResize) {
  Abre();
  Define(1, 1);
  // Material 1 and family 1, with tab 1 shown, so that the generic-analysis box lays out and sizes
  // its panels.
  ASSERT_TRUE(Ventana().PrincipalPageControl->SelectTabByUser(1));
  const auto paneles = Paneles(Ventana());
  const auto catalogo = CatalogoInspeccion();
  TPanelVelkaro* panel = nullptr;
  // The first choice is a memo panel that is visible in AnalisisGenericosScrollBox. Only if none
  // is found does the second loop take the first memo panel of any tab.
  for (size_t i = 0; i < catalogo.size() && !panel; ++i)
    if (catalogo[i].Tipo == TipoMemo && paneles[i]->Height() > 0 && paneles[i]->Parent() == Ventana().AnalisisGenericosScrollBox)
      panel = paneles[i];
  if (!panel)
    for (size_t i = 0; i < catalogo.size() && !panel; ++i)
      if (catalogo[i].Tipo == TipoMemo) panel = paneles[i];
  ASSERT_TRUE(panel);
  const auto memos = Hijos<TDBMemo>(panel);
  ASSERT_EQ(memos.size(), 1u);
  const int antes = panel->Width();
  ASSERT_GT(antes, 210);
  // The memo keeps a 210-pixel margin and a fixed height of 68. For example, a 600-wide panel
  // holds a 390-wide memo; after the window widens by 120, the panel is 720 and the memo 510.
  EXPECT_EQ(memos[0]->Width(), antes - 210);
  EXPECT_EQ(memos[0]->Height(), 68);

  Ventana().SetWidth(Ventana().Width() + 120);
  EXPECT_EQ(panel->Width(), antes + 120);
  EXPECT_EQ(memos[0]->Width(), panel->Width() - 210);
  EXPECT_EQ(memos[0]->Height(), 68);
}

TEST_F(PanelesTest, PanelsGoToTheirScrollBoxesInOrder) {
  Abre();
  auto& v = Ventana();
  Define(1, 1);
  // Each tab shown once, so that every box has laid out its panels.
  for (int tab = 1; tab < v.PrincipalPageControl->PageCount(); ++tab)
    ASSERT_TRUE(v.PrincipalPageControl->SelectTabByUser(tab));
  const auto paneles = Paneles(v);
  const auto catalogo = CatalogoInspeccion();
  // Indexed by the catalogue's Pestana. Entry 0 expects no parent, and tabs 7 to 10 all share
  // AspectosEspecialistaScrollBox.
  TScrollBox* destinos[] = {nullptr,
                            v.AnalisisGenericosScrollBox,
                            v.EnsayosGeometricosScrollBox,
                            v.MedicionesTecnicasScrollBox,
                            v.MedicionesTecnicasZonaScrollBox,
                            v.EnsayosOtroTipoScrollBox,
                            v.AspectosObservarDetalleScrollBox,
                            v.AspectosEspecialistaScrollBox,
                            v.AspectosEspecialistaScrollBox,
                            v.AspectosEspecialistaScrollBox,
                            v.AspectosEspecialistaScrollBox};
  // Within a box each item stands below the previous one.
  std::map<TScrollBox*, TPanelVelkaro*> anterior;
  int especialista = 0;
  for (size_t i = 0; i < catalogo.size(); ++i) {
    TScrollBox* box = destinos[catalogo[i].Pestana];
    EXPECT_EQ(paneles[i]->Parent(), box) << "item " << i + 1;
    // operator[] yields nullptr on a box's first visit, so the first panel of each box skips the
    // ordering check.
    if (TPanelVelkaro* previo = anterior[box]) {
      EXPECT_GE(paneles[i]->Top(), previo->Top() + previo->Height()) << i + 1;
    }
    anterior[box] = paneles[i];
    // Counts items whose Pestana is 7 or more, to make sure the shared specialist box was
    // exercised at all.
    if (catalogo[i].Pestana >= 7) ++especialista;
  }
  EXPECT_GT(especialista, 0);
  // The crack-witness block comes after the panels of tab 2.
  TPanelVelkaro* ultimo = anterior[v.EnsayosGeometricosScrollBox];
  ASSERT_TRUE(ultimo);
  // Within the geometric box, the witness panel, its grid and then EnsayosGeometricosPanel follow
  // the last catalogue panel, in that order.
  EXPECT_GE(v.TestigosFisuracionPanel->Top(), ultimo->Top() + ultimo->Height());
  EXPECT_GE(v.TestigosFisuracionDBCtrlGrid->Top(), v.TestigosFisuracionPanel->Top());
  EXPECT_GE(v.EnsayosGeometricosPanel->Top(), v.TestigosFisuracionDBCtrlGrid->Top());
}

TEST_F(PanelesTest, CaptionsAreShownExactly) {
  Abre();
  const auto paneles = Paneles(Ventana());
  struct Caso {
    int item;
    std::vector<std::wstring> rotulos;
  };
  const std::vector<Caso> casos = {
      {86, {L"Potencial e intensidad de corrosión"}},
      {17, {L"Temperatura \u00BAC", L"Fecha y hora"}},
      {22, {L"Temperatura ambiental (\u00BAC)", L"Fecha y hora"}},
      {81, {L"Contenido  cloruros"}},
      {117,
       {L"Ensayos de densidad de la madera. En combinación con ensayos de de velocidad de propagación de onda. "
        L"Opcional."}},
      {28, {L"Medios de unión entre elementos estructurales"}},
      {62, {L"Medios de unión entre elementos estructurales"}},
      {77, {L"Detector de armaduras (magnético o radar)"}},
      {122, {L"Detector de armaduras (magnético o radar)"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.item);
    std::vector<std::wstring> rotulos;
    // Items are numbered from 1, hence caso.item - 1. The labels are compared whole and in child
    // order, character for character, spacing included.
    for (TLabel* l : Hijos<TLabel>(paneles[static_cast<size_t>(caso.item - 1)])) rotulos.push_back(l->Caption());
    EXPECT_EQ(rotulos, caso.rotulos);
  }
}

// Which panels stand at their natural height for material and family.
TEST_F(PanelesTest, VisibilityFollowsMaterialAndFamily) {
  Abre();
  struct Caso {
    int material;
    int familia;
    int visibles;
  };
  const std::vector<Caso> casos = {
      {1, 3, 62}, {1, 1, 51}, {1, 6, 51}, {4, 3, 55}, {4, 1, 24}, {2, 1, 46}, {2, 2, 46}, {2, 3, 46},
      {2, 4, 46}, {2, 5, 46}, {2, 6, 46}, {3, 1, 35}, {3, 6, 35},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "material " << c.material << " family " << c.familia);
    Define(c.material, c.familia);
    Ventana().AjustaVisibilidadPaneles();
    EXPECT_EQ(AlNatural(Ventana()), c.visibles);
    for (TPanelVelkaro* p : Paneles(Ventana()))
      EXPECT_TRUE(p->Height() == 0 || p->Height() == p->AlturaNatural);
    // The pathology block and the generic-analysis panel show only for material 1.
    const bool patologias = c.material == 1;
    EXPECT_EQ(Ventana().PatologiasPanel->Height() > 0, patologias);
    EXPECT_EQ(Ventana().AnalisisGenericoPanel->Height() > 0, patologias);
  }
  EXPECT_TRUE(seam_.Textos.empty());
}

TEST_F(PanelesTest, ATabChangeRunsTheVisibilityPass) {
  Abre();
  Define(4, 1);
  ASSERT_TRUE(Ventana().PrincipalPageControl->SelectTabByUser(3));
  // Only the tab change runs the pass here, and it gives the same 24 as the table's entry for
  // material 4 and family 1.
  EXPECT_EQ(AlNatural(Ventana()), 24);
}

TEST_F(PanelesTest, CasesOutsideTheTableCollapseEverythingWithOneMessage) {
  Abre();
  struct Caso {
    int material;
    int familia;
    const wchar_t* mensaje;
    bool patologias;
  };
  const std::vector<Caso> casos = {
      {5, 1, L"Caso no contemplado TVelkaroPrincipalFormulario::AjustaVisibilidadPaneles I", false},
      {1, 7, L"Caso no contemplado TVelkaroPrincipalFormulario::AjustaVisibilidadPaneles II", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.material);
    Define(c.material, c.familia);
    seam_.Espera(c.mensaje);
    // The list is cleared so that only this pass's messages are compared. Each pass must show
    // exactly one.
    seam_.Textos.clear();
    Ventana().AjustaVisibilidadPaneles();
    EXPECT_EQ(seam_.Textos, std::vector<std::wstring>{c.mensaje});
    // Every item panel collapses to 0. The pathology panel still follows the material, so it stays
    // shown for material 1 with family 7.
    for (TPanelVelkaro* p : Paneles(Ventana())) EXPECT_EQ(p->Height(), 0);
    EXPECT_EQ(Ventana().PatologiasPanel->Height() > 0, c.patologias);
  }
}

TEST_F(PanelesTest, ThePathologyBlockGetsItsHeightsBack) {
  Abre();
  auto& v = Ventana();
  Define(1, 1);
  v.AjustaVisibilidadPaneles();
  const std::vector<TControl*> bloque = {v.PatologiasPanel, v.PatologiasDBCtrlGrid, v.AnalisisGenericoPanel};
  std::vector<int> alturas;
  for (TControl* c : bloque) {
    ASSERT_GT(c->Height(), 0);
    alturas.push_back(c->Height());
  }
  Define(2, 1);
  v.AjustaVisibilidadPaneles();
  for (TControl* c : bloque) EXPECT_EQ(c->Height(), 0);
  // A second pass while the block is collapsed must not overwrite the saved heights with 0, or the
  // return to material 1 below would restore zeros.
  v.AjustaVisibilidadPaneles();  // a second pass keeps the saved heights
  Define(1, 1);
  v.AjustaVisibilidadPaneles();
  // After material 1 is set again, each control gets back exactly the height recorded before it
  // was hidden.
  for (size_t i = 0; i < bloque.size(); ++i) EXPECT_EQ(bloque[i]->Height(), alturas[i]) << i;
}

TEST_F(PanelesTest, APdfChosenForAnItemGoesIntoItsPathColumn) {
  Abre();
  TButton* pdf = nullptr;
  for (TPanelVelkaro* p : Paneles(Ventana()))
    for (TButton* b : Hijos<TButton>(p))
      if (!pdf && b->Caption() == L"PDF") pdf = b;
  ASSERT_TRUE(pdf);
  TFotoPanel* entrada = Ventana().FotoPaneles->DaFotoPanel(pdf);
  ASSERT_TRUE(entrada);
  // The registry entry of a PDF button points at the TDBEdit bound to the item's path column, and
  // that column is where the chosen file name is written.
  auto* ruta = dynamic_cast<TDBEdit*>(entrada->Control);
  ASSERT_TRUE(ruta);
  const std::wstring fichero = carpeta_ / L"informe.pdf";
  // The file must exist: the second click below, with a file that is absent, leaves the column
  // holding this path.
  WriteFileBytes(fichero, "%PDF-1.4\n");
  seam_.Ficheros.push_back(fichero);
  Ventana().CargarPDFButtonClick(pdf);
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(ruta->DataField()).AsString(), fichero);
  EXPECT_TRUE(ruta->DataField().ends_with(L"PDFNombre"));

  // A file that is gone leaves the column as it was.
  seam_.Ficheros.push_back(carpeta_ / L"no-existe.pdf");
  Ventana().CargarPDFButtonClick(pdf);
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(ruta->DataField()).AsString(), fichero);

  // Each click asked with the open dialog for PDF files first, then any file.
  ASSERT_EQ(seam_.Dialogos.size(), 2u);
  for (const SeamRecorder::Dialogo& dialogo : seam_.Dialogos) {
    EXPECT_FALSE(dialogo.Guardar);
    EXPECT_EQ(dialogo.Peticion.Filter, L"Archivos PDF|*.pdf|Todos los archivos|*.*");
  }
}

// Deleting a detail row asks first: No keeps the row and its file, Yes
// removes both.
TEST_F(PanelesTest, DeletingADetailRowAsksFirst) {
  Abre();
  auto& v = Ventana();
  const std::wstring db = ChangeFileExt(ifc_, L".db");
  struct Caso {
    const char* tabla;
    TUniTable* datos;
    TDBNavigator* navegador;
    const wchar_t* pregunta;
    const char* imagen;  // the row's picture column
  };
  const std::vector<Caso> casos = {
      {"Imagen", &v.PatologiasTabla, v.AnalisisGenericoDBNavigator, L"¿Seguro que quiere borrar esta imagen?",
       "Imagen"},
      {"Fisuracion", &v.FisuracionTabla, v.EnsayosGeometricosDBNavigator,
       L"¿Seguro que quiere borrar este testigo de fisuración?", "Foto_Fisuracion"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.tabla);
    // Only a file inside the data folder that holds the row's picture goes
    // with its row.
    CreateDirectoryW(L"c:\\Velkaro", nullptr);
    CreateDirectoryW(L"c:\\Velkaro\\A", nullptr);
    // The table name is widened one char at a time, giving one picture file per case under the
    // folder of element A.
    const std::wstring foto = L"c:\\Velkaro\\A\\foto_" + std::wstring(caso.tabla, caso.tabla + strlen(caso.tabla)) + L".bmp";
    WriteFileBytes(foto, "BM");
    sqlite3* raw = nullptr;
    // A separate raw connection inserts the row. It is closed before Refresh so that the dataset
    // reloads and sees the new row.
    ASSERT_EQ(sqlite3_open(UnicodeToUtf8(db).c_str(), &raw), SQLITE_OK);
    // The Guid 'A' ties the row to the selected element, and Nombre_Fichero names the file that
    // must go with the row.
    const std::string sql = std::string("insert into ") + caso.tabla + "(Guid, Nombre_Fichero, " + caso.imagen +
                            ") values('A','" + UnicodeToUtf8(foto) + "', x'424D')";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    caso.datos->Refresh();
    ASSERT_EQ(caso.datos->RecordCount(), 1);

    const std::string cuenta = std::string("select count(*) from ") + caso.tabla;
    seam_.Espera(caso.pregunta);
    seam_.Textos.clear();
    // The reply the seam gives to the confirmation. With No, the row count stays 1 and the file
    // stays on disk.
    seam_.Respuestas = {mrNo};
    // Pulsa swallows the EAbort that a refused delete may raise, as the message loop would.
    Pulsa(caso.navegador, nbDelete);
    EXPECT_EQ(seam_.Textos, std::vector<std::wstring>{caso.pregunta});
    EXPECT_EQ(Consulta(db, cuenta), "1");
    EXPECT_TRUE(FileExists(foto));

    // With Yes, both the row and its picture file are gone.
    seam_.Respuestas = {mrYes};
    Pulsa(caso.navegador, nbDelete);
    EXPECT_EQ(Consulta(db, cuenta), "0");
    EXPECT_FALSE(FileExists(foto));
  }
}
