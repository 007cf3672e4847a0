// The main window: its fixed layout, the tab guard and the multi-element
// sheet, driven as the inspector would.

#include "VentanaFixture.h"

#include <commctrl.h>

#include <functional>

#include "rtl/Files.h"
#include "rtl/StringList.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/DBComboBox.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/StringGrid.h"
#include "workbench/FotoPaneles.h"

namespace {

// Walks the table from First to Eof, collecting the named field as text, and leaves the cursor at
// Eof.
std::vector<std::wstring> Filas(TVirtualTable& tabla, const wchar_t* texto) {
  std::vector<std::wstring> filas;
  for (tabla.First(); !tabla.Eof(); tabla.Next()) filas.push_back(tabla.FieldByName(texto).AsString());
  return filas;
}

// ItemIndex is -1 when nothing is chosen, and that gives "".
std::wstring Seleccionado(TComboBox* combo) {
  const int index = combo->ItemIndex();
  return index < 0 ? L"" : std::wstring(combo->Items()[index]);
}

}  // namespace

// The eight outer tabs must keep these captions in this order, and every tab must be visible to
// the user.
TEST_F(VentanaTest, TabsCarryTheirCaptionsInOrder) {
  PulsaBoton();
  const std::vector<std::wstring> esperado = {L"DEFINICION",
                                              L"ANÁLISIS GENÉRICO",
                                              L"ENSAYOS GEOMETRICOS",
                                              L"MEDICIONES TÉCNICAS EN ELEMENTOS",
                                              L"MEDICIONES TECNICAS EN ZONA",
                                              L"Ensayos de otro tipo",
                                              L"ASPECTOS A OBSERVAR EN DETALLE",
                                              L"ASPECTOS A OBSERVAR PARA ESPECIALISTA"};
  TPageControl* paginas = Ventana().PrincipalPageControl;
  ASSERT_EQ(paginas->PageCount(), static_cast<int>(esperado.size()));
  for (int i = 0; i < paginas->PageCount(); ++i) {
    EXPECT_EQ(paginas->Pages(i)->Caption(), esperado[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(paginas->Pages(i)->TabVisible()) << i;
  }
  // The inner sheets switch by code only.
  for (int i = 0; i < Ventana().OpcionesPageControl->PageCount(); ++i)
    EXPECT_FALSE(Ventana().OpcionesPageControl->Pages(i)->TabVisible());
  EXPECT_EQ(Ventana().Caption(), L"Velkaro");
}

// Labels sit at x=72 and controls at x=173, all on TabSheet6. Each read-only text row shares its
// label's top. Each editable control sits 2 to 4 pixels above its label, for example 107 against
// 110 for the description.
TEST_F(VentanaTest, SingleElementSheetPlacesLabelsAndControls) {
  PulsaBoton();
  auto& v = Ventana();
  struct Fila {
    TLabel* rotulo;
    const wchar_t* texto;
    int arribaRotulo;
    TControl* control;
    int arribaControl;
  };
  const std::vector<Fila> filas = {
      {v.GUID, L"GUID", 3, v.DBText1, 3},
      {v.Label10, L"Nombre", 35, v.DBText2, 35},
      {v.Label11, L"Tag", 69, v.DBText3, 69},
      {v.Label7, L"Descripción", 110, v.DBEdit1, 107},
      {v.Label1, L"Material", 151, v.MaterialDBLookupComboBox, 147},
      {v.Label2, L"Familia", 193, v.FamiliaDBLookupComboBox, 189},
      {v.Label13, L"Tipo de urgencia", 231, v.DBLookupComboBox1, 229},
      {v.Label14, L"Fecha", 272, v.wwDBDateTimePicker2, 269},
      {v.Label15, L"Coste subsanación", 312, v.DBLookupComboBox2, 308},
  };
  for (const Fila& f : filas) {
    SCOPED_TRACE(f.texto);
    EXPECT_EQ(f.rotulo->Caption(), f.texto);
    EXPECT_EQ(f.rotulo->Left(), 72);
    EXPECT_EQ(f.rotulo->Top(), f.arribaRotulo);
    EXPECT_EQ(f.control->Left(), 173);
    EXPECT_EQ(f.control->Top(), f.arribaControl);
    EXPECT_EQ(f.rotulo->Parent(), v.TabSheet6);
    EXPECT_EQ(f.control->Parent(), v.TabSheet6);
  }
  // The PDF button stays hidden and keeps its component name as its caption.
  EXPECT_FALSE(v.CargarPDFButton->Visible());
  EXPECT_EQ(v.CargarPDFButton->Caption(), L"CargarPDFButton");

  // Cells takes the column first, so row 0 is the header GUID, Name, Tag.
  ASSERT_GE(v.RejillaGUID->RowCount(), 1);
  EXPECT_EQ(v.RejillaGUID->Cells(0, 0), L"GUID");
  EXPECT_EQ(v.RejillaGUID->Cells(1, 0), L"Name");
  EXPECT_EQ(v.RejillaGUID->Cells(2, 0), L"Tag");
}

// The texts are compared exactly, including the leading space of the five structure families and
// the accents.
TEST_F(VentanaTest, LookupTablesHoldTheirTextsExactly) {
  PulsaBoton();
  auto& v = Ventana();
  EXPECT_EQ(Filas(v.MaterialVirtualTable, L"Descripcion_Material"),
            (std::vector<std::wstring>{L"Hormigón", L"Metálico", L"Madera", L"Mampostería", L"Otro"}));
  EXPECT_EQ(Filas(v.FamiliaVirtualTable, L"Descripcion_Familia"),
            (std::vector<std::wstring>{L" Estructura pilar", L" Estructura viga", L" Estructura muro",
                                       L" Estructura forjado", L" Estructura vigueta", L"Fachada", L"Medianería",
                                       L"Cubierta contacto con exterior", L"Cubierta enterrada",
                                       L"Suelo en contacto con exterior", L"Suelo en contacto con el terreno",
                                       L"Carpinteria exterior", L"Chimenea y volumen exterior", L"Otros"}));
  EXPECT_EQ(Filas(v.TipoUrgenciaVirtualTable, L"Descripcion_Urgencia"),
            (std::vector<std::wstring>{L"No es urgente", L"Inmediato (1 Semana)", L"Urgente (3 meses)",
                                       L"Mantenimiento (6 meses)"}));
  EXPECT_EQ(Filas(v.CosteSubsanacionVirtualTable, L"Descripcion_Subsanacion"),
            (std::vector<std::wstring>{L"0 - 10000 €", L"10000 € - 100000 €", L"> 100000 €"}));
}

// SetParentWindow must make an owned top-level window, not a child: the style lacks WS_CHILD and
// GW_OWNER is the host window. The owner is detached before it is destroyed.
TEST_F(VentanaTest, TheWindowIsATopLevelWindowOwnedByItsParentWindow) {
  PulsaBoton();
  HWND duena = CreateWindowExW(0, L"STATIC", L"visor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(duena);
  Ventana().SetParentWindow(duena);
  HWND propia = Ventana().Handle();
  EXPECT_EQ(GetWindowLongPtrW(propia, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetWindow(propia, GW_OWNER), duena);
  Ventana().SetParentWindow(nullptr);
  DestroyWindow(duena);
}

// Closing only hides the window. Reopening returns to tab 0 with the same GUID, the same record
// and the same number of photo panels, with none added.
TEST_F(VentanaTest, ClosingAndReopeningOnTheDefinitionTabKeepsTheElement) {
  CargaIfc();
  PulsaBoton();
  Modelo().Select({Elemento(L"A", L"Pilar")});
  const int paneles = Ventana().FotoPaneles->Cuenta();
  bool puedeCerrar = true;
  Ventana().FormCloseQuery(&Ventana(), puedeCerrar);
  ASSERT_FALSE(Ventana().Visible());
  PulsaBoton();
  EXPECT_TRUE(Ventana().Visible());
  EXPECT_EQ(Ventana().PrincipalPageControl->ActivePageIndex(), 0);
  EXPECT_EQ(Ventana().GuidActual, L"A");
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Name").AsString(), L"Pilar");
  EXPECT_EQ(Ventana().FotoPaneles->Cuenta(), paneles);
}

// The guard of the tabs: which boxes show, in which order, and that the tab
// stays on the definition sheet. The steps run in order on one window.
TEST_F(VentanaTest, TheTabGuardExplainsWhatIsMissing) {
  // The steps run in order and each builds on the state the step before it left.
  CargaIfc();
  PulsaBoton();
  struct Paso {
    const char* nombre;
    std::function<void()> prepara;
    std::vector<std::wstring> mensajes;
  };
  const std::vector<Paso> pasos = {
      {"no element yet", [] {}, {L"No hay elemento seleccionado"}},
      {"new element: material 1, no family", [&] { Modelo().Select({Elemento(L"NUEVO")}); },
       {L"Debe definir el tipo de elemento"}},
      {"both null",
       [&] {
         // Both fields cleared give both messages, material first.
         Ventana().ElementoTabla.FieldByName(L"Material").Clear();
         Ventana().ElementoTabla.FieldByName(L"Familia").Clear();
       },
       {L"Debe definir el material", L"Debe definir el tipo de elemento"}},
      {"only material null (low byte 0)", [&] {
         // 256 has a low byte of 0, so the guard treats the material as unset. Family 2 is set, so
         // only the material message remains.
         Ventana().ElementoTabla.FieldByName(L"Material").SetAsInteger(256);
         Ventana().ElementoTabla.FieldByName(L"Familia").SetAsInteger(2);
       },
       {L"Debe definir el material"}},
  };
  // Espera is declared before the attempt so TearDown accepts the boxes. Textos is cleared so each
  // step compares only its own boxes, in their order. A refused tab must leave page 0 active.
  for (const Paso& paso : pasos) {
    SCOPED_TRACE(paso.nombre);
    paso.prepara();
    for (const std::wstring& mensaje : paso.mensajes) seam_.Espera(mensaje);
    seam_.Textos.clear();
    EXPECT_FALSE(Ventana().PrincipalPageControl->SelectTabByUser(2));
    EXPECT_EQ(seam_.Textos, paso.mensajes);
    EXPECT_EQ(Ventana().PrincipalPageControl->ActivePageIndex(), 0);
  }
}

// Setting only Familia is enough for a newly selected element to pass the guard, because the
// element already has a material; tab 3 opens and no box is shown.
TEST_F(VentanaTest, AnElementWithMaterialAndFamilyPassesTheGuard) {
  CargaIfc();
  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  Ventana().ElementoTabla.FieldByName(L"Familia").SetAsInteger(1);
  EXPECT_TRUE(Ventana().PrincipalPageControl->SelectTabByUser(3));
  EXPECT_EQ(Ventana().PrincipalPageControl->ActivePageIndex(), 3);
  EXPECT_TRUE(seam_.Textos.empty());
}

// Each line is GUID;Name;Tag. Three lines give 4 rows with the header. An empty field gives an
// empty cell, as in cell (1,2). Inner page 1 is shown, and both combos start on their first item.
TEST_F(VentanaTest, AListOfThreeLinesFillsTheGridAndTheCombos) {
  PulsaBoton();
  TStringList lineas;
  lineas.Add(L"G1;Pilar 1;T1");
  lineas.Add(L"G2;;");
  lineas.Add(L"G3;Viga;T3");
  Ventana().EditaPorGUID(lineas);
  auto* rejilla = Ventana().RejillaGUID;
  ASSERT_EQ(rejilla->RowCount(), 4);
  EXPECT_EQ(rejilla->Cells(0, 0), L"GUID");
  EXPECT_EQ(rejilla->Cells(0, 1), L"G1");
  EXPECT_EQ(rejilla->Cells(1, 1), L"Pilar 1");
  EXPECT_EQ(rejilla->Cells(2, 3), L"T3");
  EXPECT_EQ(rejilla->Cells(1, 2), L"");
  EXPECT_EQ(Ventana().OpcionesPageControl->ActivePageIndex(), 1);
  EXPECT_EQ(Seleccionado(Ventana().MaterialComboBox), L"Hormigón");
  EXPECT_EQ(Seleccionado(Ventana().FamiliaComboBox), L" Estructura pilar");
  EXPECT_EQ(Ventana().MaterialComboBox->Items().Count(), 5);
  EXPECT_EQ(Ventana().FamiliaComboBox->Items().Count(), 14);
}

// The query packs the row count, the highest Material and the highest Familia ('-' when null) into
// one string, so one comparison shows that nothing was written. With only the header row,
// Modificar must change nothing even after a material is chosen, and must show no box.
TEST_F(VentanaTest, ModificarWithOnlyTheHeaderRowDoesNothing) {
  const std::wstring db = ChangeFileExt(CargaIfc(), L".db");
  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  const std::string antes = Consulta(db, "select count(*) || '/' || max(Material) || '/' || ifnull(max(Familia),'-') from Elemento");
  Ventana().EditaPorGUID(TStringList());
  ASSERT_EQ(Ventana().RejillaGUID->RowCount(), 1);
  Ventana().MaterialComboBox->SetItemIndex(3);
  Ventana().ModificarButtonClick(Ventana().ModificarButton);
  EXPECT_EQ(Consulta(db, "select count(*) || '/' || max(Material) || '/' || ifnull(max(Familia),'-') from Elemento"),
            antes);
  EXPECT_TRUE(seam_.Textos.empty());
}

// Selecting A alone first gives A a database row; B gets its row only from Modificar. The item
// index plus one gives the id: 3 gives 4 and 5 gives 6. Both rows end with those ids.
TEST_F(VentanaTest, ModificarCreatesMissingRowsAndSetsMaterialAndFamily) {
  const std::wstring db = ChangeFileExt(CargaIfc(), L".db");
  PulsaBoton();
  const auto a = Elemento(L"A");
  const auto b = Elemento(L"B");
  Modelo().Select({a});  // A exists in the database, B does not
  Modelo().Select({a, b});
  ASSERT_EQ(Ventana().RejillaGUID->RowCount(), 3);
  Ventana().MaterialComboBox->SetItemIndex(3);  // Mampostería, id 4
  Ventana().FamiliaComboBox->SetItemIndex(5);   // Fachada, id 6
  Ventana().ModificarButtonClick(Ventana().ModificarButton);
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_EQ(Consulta(db, "select count(*) from Elemento"), "2");
  EXPECT_EQ(Consulta(db, "select group_concat(Guid || ':' || Material || ':' || Familia, ',') from"
                         " (select * from Elemento order by Guid)"),
            "A:4:6,B:4:6");
}

// "Modificar" while the host has no IFC file loaded: one message says that
// nothing was changed, instead of one failure for each listed element, and
// no database file appears.
TEST_F(VentanaTest, ModificarWithNoIfcLoadedShowsOneMessage) {
  // CargaIfc is never called, so the host has no IFC file. Three listed elements must still give
  // exactly one box.
  const std::wstring mensaje = L"No hay ningún fichero IFC cargado: no se ha modificado ningún elemento.";
  PulsaBoton();
  const auto a = Elemento(L"A");
  const auto b = Elemento(L"B");
  const auto c = Elemento(L"C");
  Modelo().Select({a, b, c});
  ASSERT_EQ(Ventana().RejillaGUID->RowCount(), 4);
  seam_.Espera(mensaje);
  Ventana().ModificarButtonClick(Ventana().ModificarButton);
  EXPECT_EQ(seam_.Textos, std::vector<std::wstring>{mensaje});
  EXPECT_EQ(FilesInFolder(carpeta_.Path()), std::vector<std::wstring>{});
}

// With a data tab open, a selection of several elements switches the inner sheet to page 1 but
// keeps tab 1. Every other tab is then refused without any box.
TEST_F(VentanaTest, SeveralSelectionsWhileADataTabShowsLockTheTabs) {
  CargaIfc();
  PulsaBoton();
  const auto a = Elemento(L"A");
  const auto b = Elemento(L"B");
  Modelo().Select({a});
  Ventana().ElementoTabla.FieldByName(L"Familia").SetAsInteger(1);
  ASSERT_TRUE(Ventana().PrincipalPageControl->SelectTabByUser(1));
  Modelo().Select({a, b});
  EXPECT_EQ(Ventana().OpcionesPageControl->ActivePageIndex(), 1);
  seam_.Textos.clear();
  const int antes = Ventana().PrincipalPageControl->ActivePageIndex();
  EXPECT_EQ(antes, 1);  // the data tab stays on screen
  for (int tab : {0, 2, 7}) {
    EXPECT_FALSE(Ventana().PrincipalPageControl->SelectTabByUser(tab)) << tab;
    EXPECT_EQ(Ventana().PrincipalPageControl->ActivePageIndex(), antes);
  }
  EXPECT_TRUE(seam_.Textos.empty());
}

// The urgency date of the single-element sheet reads a typed two-digit
// year from 1950 on.
TEST_F(VentanaTest, TheUrgencyDateReadsTwoDigitYearsFrom1950On) {
  // The date is typed in the locale's order so it always means day 3, month 4. The DTN_USERSTRING
  // notification goes to the picker's parent, which fills st and dwFlags. "49" must read as 2049
  // and "50" as 1950.
  CargaIfc();
  PulsaBoton();
  Modelo().Select({Elemento(L"A")});
  TwwDBDateTimePicker* picker = Ventana().wwDBDateTimePicker2;
  const bool dayFirst = LocaleDateOrder() == TDateOrder::DayMonthYear;
  for (const auto& [year, expected] : {std::pair{L"49", 2049}, std::pair{L"50", 1950}}) {
    std::wstring typed = (dayFirst ? L"3/4/" : L"4/3/") + std::wstring(year);
    if (LocaleDateOrder() == TDateOrder::YearMonthDay) typed = std::wstring(year) + L"/4/3";
    NMDATETIMESTRINGW message{};
    message.nmhdr.hwndFrom = picker->Handle();
    message.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(picker->Handle()));
    message.nmhdr.code = DTN_USERSTRINGW;
    message.pszUserString = typed.c_str();
    SendMessageW(GetParent(picker->Handle()), WM_NOTIFY, message.nmhdr.idFrom, reinterpret_cast<LPARAM>(&message));
    ASSERT_EQ(message.dwFlags, static_cast<DWORD>(GDT_VALID)) << year;
    EXPECT_EQ(message.st.wYear, expected);
    EXPECT_EQ(message.st.wMonth, 4);
    EXPECT_EQ(message.st.wDay, 3);
  }
}
