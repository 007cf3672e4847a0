// The form definition of the main window: every component with its place,
// texts and bindings, and the fixed rows of the four lookup tables.

#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "ui/Label.h"
#include "ui/OpenDialog.h"
#include "ui/PageControl.h"
#include "ui/ScrollBox.h"
#include "ui/StringGrid.h"
#include "ui/ComboBox.h"
#include "ui/Button.h"
#include "workbench/CreaControles.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

// Builds a captioned strip that docks to the top of its parent. The width is passed as 0 because
// top alignment stretches it to the parent's width. The top value decides where the strip sits
// among its top-aligned siblings: a strip at top 255 lands below one at top 0.
TPanel* PanelTitulo(TComponent* owner, TWinControl* parent, const wchar_t* name, const wchar_t* caption, int height,
                    int top) {
  auto* panel = Crea<TPanel>(owner, parent, name);
  panel->SetCaption(caption);
  panel->SetBounds(0, top, 0, height);
  panel->SetAlign(alTop);
  return panel;
}

// Builds the navigator for a detail table. It shows only Insert, Delete, Post and Cancel, so rows
// are added and removed here but never browsed. It sits at a fixed place inside the strip it is
// given.
TDBNavigator* NavegadorDetalle(TComponent* owner, TWinControl* parent, const wchar_t* name, TDataSource* source) {
  auto* navigator = Crea<TDBNavigator>(owner, parent, name);
  navigator->SetDataSource(source);
  navigator->SetVisibleButtons(NavBit(nbInsert) | NavBit(nbDelete) | NavBit(nbPost) | NavBit(nbCancel));
  // With confirmation off, Delete asks nothing of the user. The BeforeAction handler assigned
  // later in CreaComponentes is the only hook that runs before a delete.
  navigator->ConfirmDelete = false;
  navigator->SetBounds(32, 6, 480, 41);
  return navigator;
}

// Creates the tab sheet directly and attaches it to the page control through SetPageControl. The
// order of the calls to Pagina therefore decides the page indices. SetMaterial relies on
// DefinicionTabSheet being index 0, because it is attached first.
TTabSheet* Pagina(TComponent* owner, TPageControl* pages, const wchar_t* name, const wchar_t* caption) {
  auto* page = new TTabSheet(owner);
  page->SetName(name);
  page->SetPageControl(pages);
  page->SetCaption(caption);
  return page;
}

// Gives a tab a client-filling scroll box. With Tracking on, the contents scroll while the thumb
// is dragged, not only when it is released.
TScrollBox* Desplazable(TComponent* owner, TTabSheet* page, const wchar_t* name) {
  auto* box = Crea<TScrollBox>(owner, page, name);
  box->SetAlign(alClient);
  box->SetTracking(true);
  return box;
}

// Binds a lookup combo to a data field. It stores KeyField from the list source in that field and
// displays ListField. The combo is placed at x 173 with width 259, so it lines up with the other
// editors on the sheet. Twenty drop-down rows hold all 14 families without scrolling.
template <typename Lookup>
Lookup* Busqueda(TComponent* owner, TWinControl* parent, const wchar_t* name, TDataSource* source,
                 const wchar_t* field, TDataSource* list, const wchar_t* key, const wchar_t* shown, int top) {
  auto* combo = Dato<Lookup>(owner, parent, name, source, field);
  combo->SetListSource(list);
  combo->SetKeyField(key);
  combo->SetListField(shown);
  combo->SetDropDownRows(20);
  combo->SetBounds(173, top, 259, combo->Height());
  return combo;
}

// Gives a lookup table an integer key column and a string description of the given size. It
// appends the rows in the order listed, then opens the table so the lookup combos can read it.
void DefineTabla(TVirtualTable& tabla, const wchar_t* clave, const wchar_t* texto, int size,
                 std::initializer_list<std::pair<int, const wchar_t*>> filas) {
  tabla.AddFieldDef(clave, ftInteger);
  tabla.AddFieldDef(texto, ftString, size);
  for (const auto& [id, descripcion] : filas) tabla.AppendRecord({TFieldValue(id), TFieldValue(UnicodeString(descripcion))});
  tabla.Open();
}

}  // namespace

// Builds the whole form in code, and the order of the steps matters. Panel1 (bottom-aligned) is
// created before PrincipalPageControl (client-aligned), so the tabs take only the space left over.
// The pathology controls get no Tag here. AjustaVisibilidadPaneles saves their height into Tag the
// first time it collapses them, and restores them from that Tag later.
void TVelkaroPrincipalFormulario::CreaComponentes() {
  // --- the form ---
  SetClientWidth(672);
  SetClientHeight(511);
  Padding().SetAll(10);
  SetPosition(poScreenCenter);
  SetBorderIcons(biSystemMenu | biMaximize);
  SetColor(clBtnFace);
  Font().SetName(L"Tahoma");
  Font().SetHeight(-11);
  // The three lambdas capture this and forward to the member handlers. OnCloseQuery passes
  // canClose by reference, so FormCloseQuery can keep the form open.
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };

  // --- the database ---
  ConexionDB.ProviderName = L"SQLite";
  ConexionDB.SpecificOptions.Add(L"SQLite.Direct=True");
  // With LoginPrompt off, connecting shows no login dialog.
  ConexionDB.LoginPrompt = false;
  ElementoTabla.SetConnection(&ConexionDB);
  ElementoTabla.SetTableName(L"Elemento");
  // Filtering is switched on, so any Filter later set on ElementoTabla takes effect immediately.
  ElementoTabla.SetFiltered(true);
  // Guid is forced to a 100-character string because it is the master/detail key both detail
  // tables match on. Fecha_Urgencia is mapped to date-time to suit the date picker bound to it on
  // TabSheet6.
  ElementoTabla.DataTypeMap.AddFieldNameRule(L"Guid", ftString, 100);
  ElementoTabla.DataTypeMap.AddFieldNameRule(L"Fecha_Urgencia", ftDateTime);
  // Both detail tables follow the current row of ElementosDataSource, keeping only rows whose Guid
  // equals the master's Guid. They share the BeforeInsert and AfterDelete handlers, which receive
  // the data set to tell the two tables apart.
  for (TUniTable* detalle : {&PatologiasTabla, &FisuracionTabla}) {
    detalle->SetConnection(&ConexionDB);
    detalle->SetMasterSource(&ElementosDataSource);
    detalle->SetMasterFields(L"Guid");
    detalle->SetDetailFields(L"Guid");
    detalle->DataTypeMap.AddFieldNameRule(L"Guid", ftString, 100);
    detalle->BeforeInsert = [this](TDataSet* dataSet) { PatologiasTablaBeforeInsert(dataSet); };
    detalle->AfterDelete = [this](TDataSet* dataSet) { PatologiasTablaAfterDelete(dataSet); };
  }
  // The pathology table reads table Imagen. Its Imagen field is what DBImage1 shows in the
  // pathology grid.
  PatologiasTabla.SetTableName(L"Imagen");
  FisuracionTabla.SetTableName(L"Fisuracion");
  // These type rules fit the editors on the crack-witness panel. The length and thickness edits
  // get float fields, and the date picker gets a date-only field.
  FisuracionTabla.DataTypeMap.AddFieldNameRule(L"id_testigo_fisuracion", ftInteger);
  FisuracionTabla.DataTypeMap.AddFieldNameRule(L"Longitud_Fisuracion", ftFloat);
  FisuracionTabla.DataTypeMap.AddFieldNameRule(L"Espesor_Fisuracion", ftFloat);
  FisuracionTabla.DataTypeMap.AddFieldNameRule(L"Fecha_Fisuracion", ftDate);
  ConsultaUniQuery.SetConnection(&ConexionDB);

  // Material keys 1 to 5. ByteDeCampo keeps only the low byte of the stored key, and
  // AjustaVisibilidadPaneles shows the pathology block only when that byte is 1 (Hormigón).
  DefineTabla(MaterialVirtualTable, L"ID_Material", L"Descripcion_Material", 20,
              {{1, L"Hormigón"}, {2, L"Metálico"}, {3, L"Madera"}, {4, L"Mampostería"}, {5, L"Otro"}});
  // Family keys 1 to 14. AjustaVisibilidadPaneles tests the chosen key against each item panel's
  // TiposElemento set.
  DefineTabla(FamiliaVirtualTable, L"ID_Familia", L"Descripcion_Familia", 40,
              {{1, L" Estructura pilar"},
               {2, L" Estructura viga"},
               {3, L" Estructura muro"},
               {4, L" Estructura forjado"},
               {5, L" Estructura vigueta"},
               {6, L"Fachada"},
               {7, L"Medianería"},
               {8, L"Cubierta contacto con exterior"},
               {9, L"Cubierta enterrada"},
               {10, L"Suelo en contacto con exterior"},
               {11, L"Suelo en contacto con el terreno"},
               {12, L"Carpinteria exterior"},
               {13, L"Chimenea y volumen exterior"},
               {14, L"Otros"}});
  // The urgency keys start at 0. The key column has the same name as the Elemento field it fills,
  // Tipo_Urgencia.
  DefineTabla(TipoUrgenciaVirtualTable, L"Tipo_Urgencia", L"Descripcion_Urgencia", 40,
              {{0, L"No es urgente"},
               {1, L"Inmediato (1 Semana)"},
               {2, L"Urgente (3 meses)"},
               {3, L"Mantenimiento (6 meses)"}});
  // The key column has the same name as the Elemento field Coste_Subsanacion that the combo writes
  // to.
  DefineTabla(CosteSubsanacionVirtualTable, L"Coste_Subsanacion", L"Descripcion_Subsanacion", 40,
              {{1, L"0 - 10000 €"}, {2, L"10000 € - 100000 €"}, {3, L"> 100000 €"}});

  // --- bottom panel: navigator and version ---
  Panel1 = Crea<TPanel>(this, this, L"Panel1");
  Panel1->SetBounds(0, 0, 0, 69);
  Panel1->SetAlign(alBottom);
  // The right padding keeps the right-aligned version label 10 pixels from the edge.
  Panel1->Padding().Right = 10;
  DBNavigator1 = Crea<TDBNavigator>(this, Panel1, L"DBNavigator1");
  DBNavigator1->SetDataSource(&ElementosDataSource);
  // The element navigator offers only Edit, Post and Cancel. Elements cannot be inserted or
  // deleted from this form.
  DBNavigator1->SetVisibleButtons(NavBit(nbEdit) | NavBit(nbPost) | NavBit(nbCancel));
  DBNavigator1->SetBounds(24, 16, 222, 33);
  VersionLabel = Crea<TLabel>(this, Panel1, L"VersionLabel");
  VersionLabel->SetAlign(alRight);
  VersionLabel->SetAlignment(taRightJustify);
  VersionLabel->SetLayout(tlCenter);
  VersionLabel->SetCaption(L"V 1.10");

  // --- the tabs ---
  PrincipalPageControl = Crea<TPageControl>(this, this, L"PrincipalPageControl");
  PrincipalPageControl->SetAlign(alClient);
  // OnChanging can veto the switch through allow. OnChange runs only once the new page is active.
  PrincipalPageControl->OnChanging = [this](TObject* sender, bool& allow) { PrincipalPageControlChanging(sender, allow); };
  PrincipalPageControl->OnChange = [this](TObject* sender) { PrincipalPageControlChange(sender); };
  // Creation order gives page indices 0 to 7. This is the numbering used by the section headings
  // below.
  DefinicionTabSheet = Pagina(this, PrincipalPageControl, L"DefinicionTabSheet", L"DEFINICION");
  AnalisisGenericoTabSheet = Pagina(this, PrincipalPageControl, L"AnalisisGenericoTabSheet", L"ANÁLISIS GENÉRICO");
  TabSheet3 = Pagina(this, PrincipalPageControl, L"TabSheet3", L"ENSAYOS GEOMETRICOS");
  TabSheet4 = Pagina(this, PrincipalPageControl, L"TabSheet4", L"MEDICIONES TÉCNICAS EN ELEMENTOS");
  TabSheet9 = Pagina(this, PrincipalPageControl, L"TabSheet9", L"MEDICIONES TECNICAS EN ZONA");
  TabSheet10 = Pagina(this, PrincipalPageControl, L"TabSheet10", L"Ensayos de otro tipo");
  TabSheet11 = Pagina(this, PrincipalPageControl, L"TabSheet11", L"ASPECTOS A OBSERVAR EN DETALLE");
  TabSheet5 = Pagina(this, PrincipalPageControl, L"TabSheet5", L"ASPECTOS A OBSERVAR PARA ESPECIALISTA");

  // --- page 0: the single-element and multi-element sheets ---
  OpcionesPageControl = Crea<TPageControl>(this, DefinicionTabSheet, L"OpcionesPageControl");
  OpcionesPageControl->SetAlign(alClient);
  // Both inner sheets keep their component names as captions.
  TabSheet6 = Pagina(this, OpcionesPageControl, L"TabSheet6", L"TabSheet6");
  TabSheet7 = Pagina(this, OpcionesPageControl, L"TabSheet7", L"TabSheet7");

  TDataSource* elementos = &ElementosDataSource;
  // Labels stand at x 72 and values at x 173. Each value's top matches its label's top, give or
  // take a few pixels for the control height.
  GUID = Rotulo(this, TabSheet6, L"GUID", L"GUID", 72, 3);
  DBText1 = Dato<TDBText>(this, TabSheet6, L"DBText1", elementos, L"Guid");
  DBText1->SetBounds(173, 3, DBText1->Width(), DBText1->Height());
  Label10 = Rotulo(this, TabSheet6, L"Label10", L"Nombre", 72, 35);
  DBText2 = Dato<TDBText>(this, TabSheet6, L"DBText2", elementos, L"Name");
  DBText2->SetBounds(173, 35, DBText2->Width(), DBText2->Height());
  Label11 = Rotulo(this, TabSheet6, L"Label11", L"Tag", 72, 69);
  DBText3 = Dato<TDBText>(this, TabSheet6, L"DBText3", elementos, L"Tag");
  DBText3->SetBounds(173, 69, DBText3->Width(), DBText3->Height());
  // AutoSize lets each read-only text grow with its value, so the width and height passed above
  // are only starting sizes.
  for (TDBText* text : {DBText1, DBText2, DBText3}) text->SetAutoSize(true);
  Label7 = Rotulo(this, TabSheet6, L"Label7", L"Descripción", 72, 110);
  DBEdit1 = Dato<TDBEdit>(this, TabSheet6, L"DBEdit1", elementos, L"Descripcion");
  // The width of 259 matches the lookup combos, so the editor column has one right edge.
  DBEdit1->SetBounds(173, 107, 259, DBEdit1->Height());
  Label1 = Rotulo(this, TabSheet6, L"Label1", L"Material", 72, 151);
  // ByteDeCampo reads this combo's data field. Both AjustaVisibilidadPaneles and
  // DaMaterialTipoElementos take the material from it.
  MaterialDBLookupComboBox = Busqueda<TDBLookupComboBox>(this, TabSheet6, L"MaterialDBLookupComboBox", elementos,
                                                         L"Material", &MaterialDataSource, L"ID_Material",
                                                         L"Descripcion_Material", 147);
  Label2 = Rotulo(this, TabSheet6, L"Label2", L"Familia", 72, 193);
  // This combo's field is the family that DaMaterialTipoElementos returns, and the one
  // AjustaVisibilidadPaneles checks against each panel's TiposElemento.
  FamiliaDBLookupComboBox = Busqueda<TDBLookupComboBox>(this, TabSheet6, L"FamiliaDBLookupComboBox", elementos,
                                                        L"Familia", &FamiliaDataSource, L"ID_Familia",
                                                        L"Descripcion_Familia", 189);
  Label13 = Rotulo(this, TabSheet6, L"Label13", L"Tipo de urgencia", 72, 231);
  DBLookupComboBox1 = Busqueda<TDBLookupComboBox>(this, TabSheet6, L"DBLookupComboBox1", elementos, L"Tipo_Urgencia",
                                                  &TipoUrgenciaDataSource, L"Tipo_Urgencia", L"Descripcion_Urgencia",
                                                  229);
  Label14 = Rotulo(this, TabSheet6, L"Label14", L"Fecha", 72, 272);
  wwDBDateTimePicker2 = Dato<TwwDBDateTimePicker>(this, TabSheet6, L"wwDBDateTimePicker2", elementos, L"Fecha_Urgencia");
  wwDBDateTimePicker2->SetBounds(173, 269, 121, wwDBDateTimePicker2->Height());
  Label15 = Rotulo(this, TabSheet6, L"Label15", L"Coste subsanación", 72, 312);
  DBLookupComboBox2 = Busqueda<TDBLookupComboBox>(this, TabSheet6, L"DBLookupComboBox2", elementos,
                                                  L"Coste_Subsanacion", &CosteSubsanacionDataSource,
                                                  L"Coste_Subsanacion", L"Descripcion_Subsanacion", 308);
  CargarPDFButton = Boton(this, TabSheet6, L"CargarPDFButton", L"CargarPDFButton",
                          [this](TObject* sender) { CargarPDFButtonClick(sender); });
  CargarPDFButton->SetBounds(72, 352, 120, 25);

  Label12 = Rotulo(this, TabSheet7, L"Label12", L"Material", 16, 20);
  // The two combos on TabSheet7 are not data-bound. In the drop-down-list style the user can only
  // pick an existing item, and no items are filled in here.
  MaterialComboBox = Crea<TComboBox>(this, TabSheet7, L"MaterialComboBox");
  Label9 = Rotulo(this, TabSheet7, L"Label9", L"Familia", 16, 60);
  FamiliaComboBox = Crea<TComboBox>(this, TabSheet7, L"FamiliaComboBox");
  for (TComboBox* combo : {MaterialComboBox, FamiliaComboBox}) {
    combo->SetStyle(csDropDownList);
    combo->SetDropDownCount(20);
  }
  MaterialComboBox->SetBounds(96, 16, 145, MaterialComboBox->Height());
  FamiliaComboBox->SetBounds(96, 57, 145, FamiliaComboBox->Height());
  ModificarButton = Boton(this, TabSheet7, L"ModificarButton", L"Modificar",
                          [this](TObject* sender) { ModificarButtonClick(sender); });
  // Anchored left and bottom, the button keeps its distance from the bottom edge when the tab is
  // resized.
  ModificarButton->SetBounds(166, 304, 75, 25);
  ModificarButton->SetAnchors(akLeft | akBottom);
  // The grid is anchored on all sides, so it grows with the tab. Three columns and one row leave
  // only the header row, filled through SetCells(column, row) with the same three fields shown on
  // TabSheet6.
  RejillaGUID = Crea<TAdvStringGrid>(this, TabSheet7, L"RejillaGUID");
  RejillaGUID->SetBounds(272, 16, 265, 313);
  RejillaGUID->SetAnchors(AnchorsAll);
  RejillaGUID->SetColCount(3);
  RejillaGUID->SetRowCount(1);
  RejillaGUID->SetCells(0, 0, L"GUID");
  RejillaGUID->SetCells(1, 0, L"Name");
  RejillaGUID->SetCells(2, 0, L"Tag");

  // --- page 1: element photograph and pathologies ---
  AnalisisGenericosScrollBox = Desplazable(this, AnalisisGenericoTabSheet, L"AnalisisGenericosScrollBox");
  AnalisisGenericosScrollBox->Padding().SetAll(10);
  // The strips and the grid stack by their tops: the image strip at 0 with height 255, the title
  // strip at 255 with height 41, the grid at 255 + 41 = 296, and the navigator strip at 296 + 257
  // = 553.
  AnalisisGenericoImagenPanel = PanelTitulo(this, AnalisisGenericosScrollBox, L"AnalisisGenericoImagenPanel", L"", 255, 0);
  // This image shows the element's own picture from ElementosDataSource, not a pathology row.
  AnalisisGenericoDBImage = Dato<TDBImage>(this, AnalisisGenericoImagenPanel, L"AnalisisGenericoDBImage", elementos,
                                           L"Elemento_Estructural_Imagen");
  AnalisisGenericoDBImage->SetBounds(32, 16, 281, 217);
  FotoElementoButton = Boton(this, AnalisisGenericoImagenPanel, L"FotoElementoButton", L"Foto elemento",
                             [this](TObject* sender) { FotoElementoButtonClick(sender); });
  FotoElementoButton->SetBounds(336, 16, 179, 33);
  PatologiasPanel = PanelTitulo(this, AnalisisGenericosScrollBox, L"PatologiasPanel", L"Patologías", 41, 255);
  // One row of a 520 by 257 panel shows one pathology record at a time. The navigator below moves
  // between records and adds or deletes them.
  PatologiasDBCtrlGrid = Crea<TDBCtrlGrid>(this, AnalisisGenericosScrollBox, L"PatologiasDBCtrlGrid");
  PatologiasDBCtrlGrid->SetDataSource(&PatologiasDataSource);
  PatologiasDBCtrlGrid->SetPanelWidth(520);
  PatologiasDBCtrlGrid->SetPanelHeight(257);
  PatologiasDBCtrlGrid->SetRowCount(1);
  PatologiasDBCtrlGrid->SetTop(296);
  PatologiasDBCtrlGrid->SetAlign(alTop);
  // Controls placed on the grid's Panel() form the per-record template, so this image shows the
  // Imagen field of each pathology row.
  DBImage1 = Dato<TDBImage>(this, PatologiasDBCtrlGrid->Panel(), L"DBImage1", &PatologiasDataSource, L"Imagen");
  DBImage1->SetBounds(41, 25, 281, 215);
  AnalisisGenericoPanel = PanelTitulo(this, AnalisisGenericosScrollBox, L"AnalisisGenericoPanel", L"", 64, 553);
  AnalisisGenericoDBNavigator =
      NavegadorDetalle(this, AnalisisGenericoPanel, L"AnalisisGenericoDBNavigator", &PatologiasDataSource);

  // --- page 2: crack witnesses (moved below the item panels at each build) ---
  EnsayosGeometricosScrollBox = Desplazable(this, TabSheet3, L"EnsayosGeometricosScrollBox");
  // Same stacking as page 1: the title at 0 with height 41, the grid at 41, and the navigator
  // strip at 41 + 272 = 313.
  TestigosFisuracionPanel =
      PanelTitulo(this, EnsayosGeometricosScrollBox, L"TestigosFisuracionPanel", L"Testigos de fisuración", 41, 0);
  TestigosFisuracionDBCtrlGrid = Crea<TDBCtrlGrid>(this, EnsayosGeometricosScrollBox, L"TestigosFisuracionDBCtrlGrid");
  TestigosFisuracionDBCtrlGrid->SetDataSource(&FisuracionDataSource);
  TestigosFisuracionDBCtrlGrid->SetPanelWidth(516);
  TestigosFisuracionDBCtrlGrid->SetPanelHeight(272);
  TestigosFisuracionDBCtrlGrid->SetRowCount(1);
  TestigosFisuracionDBCtrlGrid->SetTop(41);
  TestigosFisuracionDBCtrlGrid->SetAlign(alTop);
  // Every control parented to this panel is repeated for each crack-witness record.
  TWinControl* testigo = TestigosFisuracionDBCtrlGrid->Panel();
  TDataSource* fisuras = &FisuracionDataSource;
  DBImage2 = Dato<TDBImage>(this, testigo, L"DBImage2", fisuras, L"Foto_Fisuracion");
  DBImage2->SetBounds(16, 24, 193, 202);
  Label5 = Rotulo(this, testigo, L"Label5", L"Fecha", 240, 24);
  wwDBDateTimePicker1 = Dato<TwwDBDateTimePicker>(this, testigo, L"wwDBDateTimePicker1", fisuras, L"Fecha_Fisuracion");
  wwDBDateTimePicker1->SetBounds(288, 21, wwDBDateTimePicker1->Width(), wwDBDateTimePicker1->Height());
  Label3 = Rotulo(this, testigo, L"Label3", L"Espesor fisura (mm)", 240, 64);
  DBEdit4 = Dato<TDBEdit>(this, testigo, L"DBEdit4", fisuras, L"Espesor_Fisuracion");
  DBEdit4->SetBounds(240, 87, 121, DBEdit4->Height());
  Label4 = Rotulo(this, testigo, L"Label4", L"Longitud fisura (mm)", 240, 120);
  DBEdit5 = Dato<TDBEdit>(this, testigo, L"DBEdit5", fisuras, L"Longitud_Fisuracion");
  DBEdit5->SetBounds(240, 143, 121, DBEdit5->Height());
  Label8 = Rotulo(this, testigo, L"Label8", L"Notas", 384, 120);
  // DBEdit3 and DBMemo1 both edit Texto_Fisuracion. A change made in one appears in the other once
  // it reaches the field.
  DBEdit3 = Dato<TDBEdit>(this, testigo, L"DBEdit3", fisuras, L"Texto_Fisuracion");
  DBEdit3->SetBounds(384, 143, 121, DBEdit3->Height());
  // The right anchor stretches the notes edit as the record panel widens.
  DBEdit3->SetAnchors(akLeft | akTop | akRight);
  Label6 = Rotulo(this, testigo, L"Label6", L"Edición de notas", 240, 176);
  DBMemo1 = Dato<TDBMemo>(this, testigo, L"DBMemo1", fisuras, L"Texto_Fisuracion");
  DBMemo1->SetBounds(240, 195, 265, 71);
  DBMemo1->SetAnchors(AnchorsAll);
  EnsayosGeometricosPanel = PanelTitulo(this, EnsayosGeometricosScrollBox, L"EnsayosGeometricosPanel", L"", 64, 313);
  EnsayosGeometricosDBNavigator =
      NavegadorDetalle(this, EnsayosGeometricosPanel, L"EnsayosGeometricosDBNavigator", &FisuracionDataSource);

  // With Stretch and Proportional both set, each picture is scaled to fit its box while keeping
  // its aspect ratio.
  for (TDBImage* image : {AnalisisGenericoDBImage, DBImage1, DBImage2}) {
    image->SetStretch(true);
    image->SetProportional(true);
  }
  // Both control grids share one paint handler, which receives the grid and the index of the panel
  // being painted.
  for (TDBCtrlGrid* grid : {PatologiasDBCtrlGrid, TestigosFisuracionDBCtrlGrid})
    grid->OnPaintPanel = [this](TDBCtrlGrid* sender, int index) { PatologiasDBCtrlGridPaintPanel(sender, index); };
  // Both detail navigators share one BeforeAction handler, which sees the pressed button before
  // the action runs. Since ConfirmDelete is off, it is the only step that runs before a delete.
  for (TDBNavigator* navigator : {AnalisisGenericoDBNavigator, EnsayosGeometricosDBNavigator})
    navigator->BeforeAction = [this](TObject* sender, TNavigateBtn button) {
      AnalisisGenericoDBNavigatorBeforeAction(sender, button);
    };

  // --- pages 3 to 7: the item panels only ---
  MedicionesTecnicasScrollBox = Desplazable(this, TabSheet4, L"MedicionesTecnicasScrollBox");
  MedicionesTecnicasZonaScrollBox = Desplazable(this, TabSheet9, L"MedicionesTecnicasZonaScrollBox");
  EnsayosOtroTipoScrollBox = Desplazable(this, TabSheet10, L"EnsayosOtroTipoScrollBox");
  AspectosObservarDetalleScrollBox = Desplazable(this, TabSheet11, L"AspectosObservarDetalleScrollBox");
  AspectosEspecialistaScrollBox = Desplazable(this, TabSheet5, L"AspectosEspecialistaScrollBox");

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName(L"OpenDialog1");
  // The filter holds two description and pattern pairs. The PDF pair comes first, so it is the
  // default choice.
  OpenDialog1->Filter = L"Archivos PDF|*.pdf|Todos los archivos|*.*";
}
