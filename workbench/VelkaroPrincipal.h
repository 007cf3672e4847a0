#pragma once
// The plug-in's one window: the definition of the element on show and its
// inspection items on eight tabs, the sheet that sets material and family
// for several elements, and the database connection, datasets and lookup
// tables behind them.
//
// Components with a window are owned by the form (the platform's component
// ownership); the datasets and data sources, which are no components here,
// are members the form owns directly.
//
// The class below is a map of the window's files: each group of methods
// names the file that holds it and what that file does. The files make
// their controls through the helpers of workbench/CreaControles.h.

#include <windows.h>

#include <memory>

#include "data/DataSource.h"
#include "data/UniConnection.h"
#include "data/UniQuery.h"
#include "data/UniTable.h"
#include "data/VirtualTable.h"
#include "host/HostApi.h"
#include "rtl/StringList.h"
#include "ui/Forms.h"
#include "ui/DBNavigator.h"
#include "ui/DialogKeys.h"
#include "ui/Panel.h"
#include "workbench/GUIDName.h"
#include "workbench/TiposMaterial.h"
#include "workbench/CatalogoItems.h"

class TPageControl;
class TTabSheet;
class TScrollBox;
class TLabel;
class TButton;
class TComboBox;
class TDBText;
class TDBEdit;
class TDBMemo;
class TDBComboBox;
class TDBLookupComboBox;
class TDBImage;
class TDBNavigator;
class TDBCtrlGrid;
class TwwDBDateTimePicker;
class TAdvStringGrid;
class TOpenDialog;
class TTodosFotoPanel;

// The panel of one inspection item, made by AsignaMedicion (Paneles.cpp).
class TPanelVelkaro : public TPanel {
 public:
  explicit TPanelVelkaro(TComponent* owner);
  ~TPanelVelkaro() override;

  UnicodeString Columnas;              // the item's column argument, unsplit
  TConjuntoMateriales Materiales;      // materials the item applies to
  TConjuntoElementos TiposElemento;    // families the item applies to
  int AlturaNatural = 0;               // height its generator laid out
};

class TVelkaroPrincipalFormulario : public TForm {
 public:
  // VelkaroPrincipal.cpp
  TVelkaroPrincipalFormulario(void* plugin, TComponent* owner);
  ~TVelkaroPrincipalFormulario() override;

  // Members used across the window's parts.
  void* ContextoPlugin;
  HMODULE LibreriaCamara = nullptr;
  UnicodeString GuidActual;  // the Guid of the element row on show, "" for none
  std::unique_ptr<TTodosFotoPanel> FotoPaneles;
  std::unique_ptr<TStringList> NombresColumnas;

 private:
  std::unique_ptr<TDialogKeys> teclas_;  // Tab, arrows and Enter in the host's loop

 public:
  // --- VelkaroPrincipal.cpp: life cycle, tab guard, multi-element update ---
  void FormCreate(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormDestroy(TObject* sender);
  void PrincipalPageControlChanging(TObject* sender, bool& allowChange);
  void PrincipalPageControlChange(TObject* sender);
  // Sets material and family of every element listed on the multi-element
  // sheet, in one transaction.
  void ModificarButtonClick(TObject* sender);

 protected:
  // A top-level window owned by the parent window, not a child inside it.
  void CreateParams(TCreateParams& params) override;
  // Posts pending edits when the window is destroyed from outside.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // --- VelkaroPrincipalDiseno.cpp: the form definition ---
  // Builds every component of the form definition (the members at the end)
  // and the rows of the lookup tables.
  void CreaComponentes();

 public:
  // --- BaseDatos.cpp: the database next to the IFC file, its migration,
  // finding or creating an element's row ---
  bool ActivaBaseDatos();
  void ExtraeNombreColumnas();
  void CompruebaExistencia(const UnicodeString& columna, const UnicodeString& tipo);
  bool CompruebaExisteElemento_Crea(TGUIDName elemento, int& id);
  int Get_Last_ID();
  // The plug-in is being unloaded, maybe while a handler of this window
  // waits on a box or the camera: a press half done saves nothing (its
  // transaction is undone), each pending edit is posted on its own (a
  // failure is told), and the database closes for good: what the handler
  // still does reaches no file (ActivaBaseDatos then raises EAbort).
  void Descarga();

 private:
  bool descargada_ = false;
  // Posts each detail and element row in edit state (in this order).
  void PostaPendientes();
  // Posts the element row and each detail row in edit state, each on its
  // own: one that fails is reported and the others are still posted.
  void PostaCadaUna();
  // After a failed migration: rolls back, closes the connection and removes
  // the item panels.
  void AbandonaApertura();

 public:
  // --- Seleccion.cpp: the selection road (with ProcesaCambioSeleccion) ---
  // Shows one element: finds or creates its row and opens it for editing.
  void EditaPorGUID(TGUIDName elemento);
  // Lists several elements (lines GUID;name;Tag) on the multi-element sheet.
  void EditaPorGUID(const TStringList& lineas);

 private:
  // GuidActual := the Guid of the element row on show (as stored), or ""
  // when no element row is on show.
  void NombraElementoEnVista();
  // Calls NombraElementoEnVista when the scope ends, however it ends: for
  // the handlers that may change or close the row on show.
  class NombraAlSalir {
   public:
    explicit NombraAlSalir(TVelkaroPrincipalFormulario& form) : form_(form) {}
    ~NombraAlSalir() {
      try {
        form_.NombraElementoEnVista();
      } catch (...) {
        form_.GuidActual.clear();
      }
    }
    NombraAlSalir(const NombraAlSalir&) = delete;
    NombraAlSalir& operator=(const NombraAlSalir&) = delete;

   private:
    TVelkaroPrincipalFormulario& form_;
  };

 public:

  // --- CargaRejillas.cpp: rebuilds every item panel from the catalogue ---
  void CargaRejillas();

  // --- Paneles.cpp: one item panel, built from the rows of its kind ---
  void AsignaMedicion(int tab, const UnicodeString& captions, TTiposCampo tipo, const UnicodeString& columnas,
                      TConjuntoMateriales materiales, TConjuntoElementos familias, int apartado,
                      const UnicodeString& opciones);
  void GeneraTipoNumerico(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions);
  void GeneraTipoNumericoFechaHora(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions);
  void GeneraTipoMemo(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions);
  void GeneraTipoDesplegable(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions,
                             const UnicodeString& opciones);
  void GeneraTipoDesplegableFoto(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions,
                                 int apartado, const UnicodeString& opciones);
  void GeneraTipoMemoFoto(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions,
                          int apartado);
  void GeneraTipoMemoPDFFoto(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions,
                             int apartado);
  void GeneraTipoNumericoMemoFoto(TPanelVelkaro* panel, const UnicodeString& col, const TStringList& captions,
                                  int apartado);
  void LimpiaCampos();
  void PonLinea(TPanel* panel);

 private:
  // The builder behind the eight generators: lays out the rows of tipo's
  // panel, registers its buttons and binds its controls to the columns.
  void GeneraPanel(TPanelVelkaro* panel, TTiposCampo tipo, const UnicodeString& col, const TStringList& captions,
                   int apartado, const UnicodeString& opciones);

 public:
  // --- Visibilidad.cpp: which item panels the element's material and
  // family show ---
  void AjustaVisibilidadPaneles();
  void DaMaterialTipoElementos(TTipoMateriales& material, TTipoElementos& familia);
  void SetMaterial(int material);

 private:
  int material_ = 0;  // set by SetMaterial; nothing reads it

 public:
  // --- Fotos.cpp: the photograph and PDF buttons ---
  void FotoElementoButtonClick(TObject* sender);
  void CargarPDFButtonClick(TObject* sender);

  // --- Detalles.cpp: pathology and crack-witness rows ---
  void AnalisisGenericoDBNavigatorBeforeAction(TObject* sender, TNavigateBtn button);
  void PatologiasDBCtrlGridPaintPanel(TDBCtrlGrid* grid, int index);
  void PatologiasTablaBeforeInsert(TDataSet* dataSet);
  void PatologiasTablaAfterDelete(TDataSet* dataSet);

  // --- VelkaroPrincipalDiseno.cpp builds the members below ---

  // the database components
  TUniConnection ConexionDB;
  TUniTable ElementoTabla;
  TUniTable PatologiasTabla;
  TUniTable FisuracionTabla;
  TUniQuery ConsultaUniQuery;
  TDataSource ElementosDataSource{&ElementoTabla};
  TDataSource PatologiasDataSource{&PatologiasTabla};
  TDataSource FisuracionDataSource{&FisuracionTabla};
  TVirtualTable MaterialVirtualTable;
  TVirtualTable FamiliaVirtualTable;
  TVirtualTable TipoUrgenciaVirtualTable;
  TVirtualTable CosteSubsanacionVirtualTable;
  TDataSource MaterialDataSource{&MaterialVirtualTable};
  TDataSource FamiliaDataSource{&FamiliaVirtualTable};
  TDataSource TipoUrgenciaDataSource{&TipoUrgenciaVirtualTable};
  TDataSource CosteSubsanacionDataSource{&CosteSubsanacionVirtualTable};

  // the components of the form, owned by it
  TPageControl* PrincipalPageControl = nullptr;
  TTabSheet* DefinicionTabSheet = nullptr;
  TPageControl* OpcionesPageControl = nullptr;
  TTabSheet* TabSheet6 = nullptr;
  TTabSheet* TabSheet7 = nullptr;
  TLabel* GUID = nullptr;
  TDBText* DBText1 = nullptr;
  TLabel* Label10 = nullptr;
  TDBText* DBText2 = nullptr;
  TLabel* Label11 = nullptr;
  TDBText* DBText3 = nullptr;
  TLabel* Label7 = nullptr;
  TDBEdit* DBEdit1 = nullptr;
  TLabel* Label1 = nullptr;
  TDBLookupComboBox* MaterialDBLookupComboBox = nullptr;
  TLabel* Label2 = nullptr;
  TDBLookupComboBox* FamiliaDBLookupComboBox = nullptr;
  TLabel* Label13 = nullptr;
  TDBLookupComboBox* DBLookupComboBox1 = nullptr;
  TLabel* Label14 = nullptr;
  TwwDBDateTimePicker* wwDBDateTimePicker2 = nullptr;
  TLabel* Label15 = nullptr;
  TDBLookupComboBox* DBLookupComboBox2 = nullptr;
  TButton* CargarPDFButton = nullptr;
  TLabel* Label12 = nullptr;
  TComboBox* MaterialComboBox = nullptr;
  TLabel* Label9 = nullptr;
  TComboBox* FamiliaComboBox = nullptr;
  TButton* ModificarButton = nullptr;
  TAdvStringGrid* RejillaGUID = nullptr;
  TTabSheet* AnalisisGenericoTabSheet = nullptr;
  TScrollBox* AnalisisGenericosScrollBox = nullptr;
  TPanel* AnalisisGenericoImagenPanel = nullptr;
  TDBImage* AnalisisGenericoDBImage = nullptr;
  TButton* FotoElementoButton = nullptr;
  TPanel* PatologiasPanel = nullptr;
  TDBCtrlGrid* PatologiasDBCtrlGrid = nullptr;
  TDBImage* DBImage1 = nullptr;
  TPanel* AnalisisGenericoPanel = nullptr;
  TDBNavigator* AnalisisGenericoDBNavigator = nullptr;
  TTabSheet* TabSheet3 = nullptr;
  TScrollBox* EnsayosGeometricosScrollBox = nullptr;
  TPanel* TestigosFisuracionPanel = nullptr;
  TDBCtrlGrid* TestigosFisuracionDBCtrlGrid = nullptr;
  TDBImage* DBImage2 = nullptr;
  TLabel* Label5 = nullptr;
  TwwDBDateTimePicker* wwDBDateTimePicker1 = nullptr;
  TLabel* Label3 = nullptr;
  TDBEdit* DBEdit4 = nullptr;
  TLabel* Label4 = nullptr;
  TDBEdit* DBEdit5 = nullptr;
  TLabel* Label8 = nullptr;
  TDBEdit* DBEdit3 = nullptr;
  TLabel* Label6 = nullptr;
  TDBMemo* DBMemo1 = nullptr;
  TPanel* EnsayosGeometricosPanel = nullptr;
  TDBNavigator* EnsayosGeometricosDBNavigator = nullptr;
  TTabSheet* TabSheet4 = nullptr;
  TScrollBox* MedicionesTecnicasScrollBox = nullptr;
  TTabSheet* TabSheet9 = nullptr;
  TScrollBox* MedicionesTecnicasZonaScrollBox = nullptr;
  TTabSheet* TabSheet10 = nullptr;
  TScrollBox* EnsayosOtroTipoScrollBox = nullptr;
  TTabSheet* TabSheet11 = nullptr;
  TScrollBox* AspectosObservarDetalleScrollBox = nullptr;
  TTabSheet* TabSheet5 = nullptr;
  TScrollBox* AspectosEspecialistaScrollBox = nullptr;
  TPanel* Panel1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;
  TLabel* VersionLabel = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
};

// Free functions of the window's files.

// BaseDatos.cpp: leaves the connection outside any transaction: rolls the
// open one back, and when even that fails closes the connection (which
// rolls back too).
void DeshazTransaccion(TUniConnection& conexion);

// VelkaroPrincipal.cpp: hides a page control's tabs: only code switches its
// pages.
void SetUpWizardPageControl(TPageControl* pageControl);

// Paneles.cpp: gives control, a top-aligned child of caja, a Top below
// every other child, so that alignment puts it last.
void ColocaAlFinal(TControl* control, TWinControl* caja);

// Visibilidad.cpp: the low byte of the field a lookup combo box is bound
// to, in its data source's current record; 0 for null or when there is no
// record.
int ByteDeCampo(TDBLookupComboBox* combo);

// Detalles.cpp: refreshes the dataset of source and gives grid one row per
// record (one at least), so that the grid is as tall as its rows.
void AjustaDBCtrlGrid(TDBCtrlGrid* grid, TDataSource* source);
