// The main window's life cycle, its tab guard and the update of the
// multi-element sheet.

#include "workbench/VelkaroPrincipal.h"

#include <sqlite3.h>

#include "data/DataErrors.h"
#include "rtl/Exceptions.h"
#include "ui/StringGrid.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/ComboBox.h"
#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/ScrollBox.h"
#include "workbench/ColumnasItem.h"
#include "workbench/FotoPaneles.h"

namespace {

// Whether error is the engine's refusal of one row (a constraint, a
// trigger's RAISE, a value of the wrong type or size), which leaves the file
// and the other rows fine; false for anything else (the file locked,
// read-only, full, damaged, an I/O error...).
bool FalloDeUnaFila(const std::exception& error) {
  const auto* motor = dynamic_cast<const EUniError*>(&error);
  if (!motor) return false;
  switch (motor->ErrorCode() & 0xFF) {
    case SQLITE_CONSTRAINT:  // a constraint, or a trigger's RAISE
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
      return true;
    default:
      return false;
  }
}

}  // namespace

TVelkaroPrincipalFormulario::TVelkaroPrincipalFormulario(void* plugin, TComponent* owner)
    : TForm(owner), ContextoPlugin(plugin) {
  CreaComponentes();
  // The host's message loop knows nothing of the dialog manager: the
  // window's own hook gives it the keys, until the window goes (unload).
  teclas_ = std::make_unique<TDialogKeys>(*this);
}

TVelkaroPrincipalFormulario::~TVelkaroPrincipalFormulario() = default;

void TVelkaroPrincipalFormulario::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.Style &= ~static_cast<DWORD>(WS_CHILD);
}

// Only a destruction from outside reaches the form (its own destruction
// unbinds the window first): the host destroyed its window, which owns this
// one, on its way out without unloading the plug-in. The pending edits are
// posted now, on the window's thread, while that is still safe.
LRESULT TVelkaroPrincipalFormulario::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostaCadaUna();
  return TForm::WndProc(msg, wParam, lParam);
}

void TVelkaroPrincipalFormulario::FormCreate(TObject*) {
  VersionLabel->SetCaption(L"V 1.10");
  SetCaption(L"Velkaro");
  FotoPaneles = std::make_unique<TTodosFotoPanel>();
  NombresColumnas = std::make_unique<TStringList>();
  for (TControl* control : std::initializer_list<TControl*>{
           PrincipalPageControl, OpcionesPageControl, AnalisisGenericosScrollBox, EnsayosGeometricosScrollBox,
           MedicionesTecnicasScrollBox, MedicionesTecnicasZonaScrollBox, EnsayosOtroTipoScrollBox,
           AspectosObservarDetalleScrollBox, AspectosEspecialistaScrollBox})
    control->SetAlign(alClient);
  CargarPDFButton->Hide();
  SetUpWizardPageControl(OpcionesPageControl);
  PrincipalPageControl->SetActivePageIndex(0);
  OpcionesPageControl->SetActivePageIndex(0);
  CargaRejillas();
}

void TVelkaroPrincipalFormulario::FormCloseQuery(TObject*, bool& canClose) {
  canClose = false;
  Hide();
}

// Pending edits of the element and its detail rows are posted first, so
// that closing the host loses nothing the inspector typed.
void TVelkaroPrincipalFormulario::FormDestroy(TObject*) {
  PostaCadaUna();
  FotoPaneles.reset();
  NombresColumnas.reset();
}

void TVelkaroPrincipalFormulario::PrincipalPageControlChanging(TObject*, bool& allowChange) {
  if (OpcionesPageControl->ActivePageIndex() == 1) {
    allowChange = false;
    return;
  }
  // A GUID with no element row open (it was selected while no model file
  // was loaded) counts as no element.
  if (GuidActual.empty() || !ElementoTabla.Active() || ElementoTabla.IsEmpty()) {
    ShowMessage(L"No hay elemento seleccionado");
    allowChange = false;
    return;
  }
  const int material = ByteDeCampo(MaterialDBLookupComboBox);
  const int familia = ByteDeCampo(FamiliaDBLookupComboBox);
  if (material == 0) {
    ShowMessage(L"Debe definir el material");
    allowChange = false;
  }
  if (familia == 0) {
    ShowMessage(L"Debe definir el tipo de elemento");
    allowChange = false;
  }
}

void TVelkaroPrincipalFormulario::PrincipalPageControlChange(TObject*) { AjustaVisibilidadPaneles(); }

void TVelkaroPrincipalFormulario::ModificarButtonClick(TObject*) {
  const auto idSeleccionado = [](TComboBox* combo) {
    const int index = combo->ItemIndex();
    return index < 0 ? 0 : static_cast<int>(combo->Items().Objects(index));
  };
  const int material = idSeleccionado(MaterialComboBox);
  const int familia = idSeleccionado(FamiliaComboBox);
  if (RejillaGUID->RowCount() < 2) return;
  // The press may switch or close the database, and so the row on show.
  const NombraAlSalir nombra(*this);

  // With no IFC file loaded there is no database to write to: one message
  // says so, instead of one failure for each listed element.
  if (!ActivaBaseDatos()) {
    ShowMessage(L"No hay ningún fichero IFC cargado: no se ha modificado ningún elemento.");
    return;
  }
  // The whole press is one transaction: hundreds of elements cost one disk
  // flush, and the press is saved all or nothing. The pending edits of the
  // element on show are the inspector's own: they are posted, and
  // committed, before the batch begins, so that a failed batch cannot take
  // them along.
  PostaPendientes();
  ConexionDB.StartTransaction();
  const auto nadaGuardado = [this](const std::exception& error) {
    DeshazTransaccion(ConexionDB);
    ShowMessage(L"No se ha modificado ningún elemento.\n" + ExceptionMessage(error));
  };
  for (int fila = 1; fila < RejillaGUID->RowCount(); ++fila) {
    const UnicodeString guid = RejillaGUID->Cells(0, fila);
    int id = 0;
    bool existe = false;
    try {
      existe = CompruebaExisteElemento_Crea(TGUIDName{guid, L"", L""}, id);
    } catch (const std::exception& error) {
      nadaGuardado(error);
      return;
    }
    if (!existe) {
      ShowMessage(L"Error creando elemento :" + guid);
      continue;
    }
    try {
      ConsultaUniQuery.SetSQL(L"update elemento set  Material = ? ,Familia = ? where id_elemento=?",
                              {std::int64_t{material}, std::int64_t{familia}, std::int64_t{id}});
      ConsultaUniQuery.ExecSQL();
    } catch (const std::exception& error) {
      // A failure of the file (locked, read-only, full, damaged) fails
      // every row alike, and after some SQLite has rolled the whole
      // transaction back by itself: the press ends saving nothing. Only a
      // refusal of this one row lets it go on.
      if (!ConexionDB.InTransaction() || !FalloDeUnaFila(error)) {
        nadaGuardado(error);
        return;
      }
      MessageBeep(MB_OK);
    }
  }
  try {
    // A reader of the file holds the commit back until the busy timeout;
    // SQLite then keeps the transaction open, so it is rolled back here.
    ConexionDB.Commit();
  } catch (const std::exception& error) {
    nadaGuardado(error);
  }
}

void SetUpWizardPageControl(TPageControl* pageControl) {
  if (pageControl->TabPosition() == tpTop) pageControl->SetStyle(tsFlatButtons);
  for (int i = pageControl->PageCount() - 1; i >= 0; --i) {
    pageControl->SetActivePageIndex(i);
    pageControl->Pages(i)->SetTabVisible(false);
  }
}
