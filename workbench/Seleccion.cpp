// The road from the host's selection to the main window: the selected
// objects become element identities; the window opens the one element's
// row for editing (EditaPorGUID with an identity) or lists several on its
// multi-element sheet (EditaPorGUID with selection lines).

#include "workbench/Seleccion.h"

#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "ui/ComboBox.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"
#include "ui/StringGrid.h"
#include "workbench/ColumnasItem.h"
#include "workbench/GUIDName.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

// Holds the controls of a dataset back (DisableControls) for a scope.
// Avisa tells them now, in one event, and passes on what a control or a
// detail table raises meanwhile; leaving the scope without it (an early
// return, an error on its way to the caller) tells them quietly.
class ControlesEnEspera {
 public:
  explicit ControlesEnEspera(TDataSet& tabla) : tabla_(tabla) { tabla_.DisableControls(); }
  ~ControlesEnEspera() {
    try {
      Avisa();
    } catch (...) {
      // The error that left the scope, if any, is the one the caller sees.
    }
  }
  ControlesEnEspera(const ControlesEnEspera&) = delete;
  ControlesEnEspera& operator=(const ControlesEnEspera&) = delete;

  void Avisa() {
    if (avisado_) return;
    avisado_ = true;
    tabla_.EnableControls();
  }

 private:
  TDataSet& tabla_;
  bool avisado_ = false;
};

// Runs the reads of a scope in one read transaction. Each statement on
// its own takes and gives back the file's shared lock, which costs more
// than reading the element row and its detail rows (read twice each: as
// they follow the element and as their grids are sized). Only reads run
// inside, so ending it, by commit or else by rollback, loses nothing.
// Inside a transaction that is already open it does nothing.
class LecturaAgrupada {
 public:
  explicit LecturaAgrupada(TUniConnection& conexion)
      : conexion_(conexion), propia_(conexion.Connected() && !conexion.InTransaction()) {
    if (propia_) conexion_.StartTransaction();
  }
  ~LecturaAgrupada() {
    if (!propia_ || !conexion_.Connected() || !conexion_.InTransaction()) return;
    try {
      conexion_.Commit();
    } catch (...) {
      try {
        conexion_.Rollback();
      } catch (...) {
        // Nothing was written; the connection reports its state itself.
      }
    }
  }
  LecturaAgrupada(const LecturaAgrupada&) = delete;
  LecturaAgrupada& operator=(const LecturaAgrupada&) = delete;

 private:
  TUniConnection& conexion_;
  bool propia_;
};

// Fills a combo box with the text of each row of a lookup table, the row's
// key as the item's object; the first item is chosen.
void LlenaCombo(TComboBox* combo, TVirtualTable& tabla, const wchar_t* clave, const wchar_t* texto) {
  combo->Items().Clear();
  for (tabla.First(); !tabla.Eof(); tabla.Next())
    combo->Items().AddObject(tabla.FieldByName(texto).AsString(), tabla.FieldByName(clave).AsInteger());
  combo->SetItemIndex(0);
}

// Shows the window again (bringing it forward) only when it is visible.
void MuestraSiVisible(TVelkaroPrincipalFormulario& form) {
  if (form.Visible()) form.Show();
}

}  // namespace

void ProcesaCambioSeleccion(viewer::PluginHandle plugin, TVelkaroPrincipalFormulario* form) {
  if (!form) return;
  const std::uint32_t count = get_selected(plugin, nullptr, 0);
  if (count == 1) {
    viewer::Item id = 0;
    get_selected(plugin, &id, 1);
    const auto element = IdentidadObjeto(plugin, id);
    if (!element) return;
    form->EditaPorGUID(*element);
    MuestraSiVisible(*form);
    return;
  }

  std::vector<viewer::Item> ids(count);
  get_selected(plugin, ids.data(), count);
  TStringList lineas;
  for (const viewer::Item id : ids)
    if (const auto element = IdentidadObjeto(plugin, id)) lineas.Add(LineaSeleccion(*element));
  if (lineas.Text().empty()) return;
  form->EditaPorGUID(lineas);
  MuestraSiVisible(*form);
}

void TVelkaroPrincipalFormulario::EditaPorGUID(TGUIDName elemento) {
  // Whatever happens below, GuidActual then names the row on show.
  const NombraAlSalir nombra(*this);
  // Posting the old row, closing and opening the table and editing the new
  // row would each refresh the ~300 controls bound to it: they are told
  // once, when the new row is open for editing.
  ControlesEnEspera espera(ElementoTabla);
  int id = 0;
  try {
    if (!CompruebaExisteElemento_Crea(elemento, id)) return;
  } catch (...) {
    // The new element could not be found or made: the element on show
    // stays on show, open for editing as before (its pending edits were
    // posted, or kept when that failed).
    try {
      if (ElementoTabla.Active() && !ElementoTabla.IsEmpty() && ElementoTabla.State() == dsBrowse)
        ElementoTabla.Edit();
    } catch (...) {
      // The error that ended the selection is the one to report.
    }
    throw;
  }
  ElementoTabla.Close();
  ElementoTabla.SetFilter(L"ID_Elemento=" + IntToStr(id));
  ElementoTabla.SetFiltered(true);
  try {
    // A detail row still pending would be posted as its table follows
    // the new element: posted first, the reads below write nothing.
    PatologiasTabla.CheckBrowseMode();
    FisuracionTabla.CheckBrowseMode();
    LecturaAgrupada lectura(ConexionDB);
    ElementoTabla.Open();
    ElementoTabla.Edit();
    espera.Avisa();
    PatologiasTabla.Open();
    FisuracionTabla.Open();
    AjustaDBCtrlGrid(PatologiasDBCtrlGrid, &PatologiasDataSource);
    AjustaDBCtrlGrid(TestigosFisuracionDBCtrlGrid, &FisuracionDataSource);
    OpcionesPageControl->SetActivePageIndex(0);
  } catch (const std::exception& error) {
    // Half shown is not shown: no element is on show then (its detail
    // tables follow it), so that nothing is stored for a row whose details
    // are not there.
    ElementoTabla.Close();
    if (!dynamic_cast<const EAbort*>(&error)) ShowMessage(ExceptionMessage(error));
  }
}

void TVelkaroPrincipalFormulario::NombraElementoEnVista() {
  const TField* guid = ElementoTabla.Active() && !ElementoTabla.IsEmpty() ? ElementoTabla.FindField(L"Guid") : nullptr;
  GuidActual = guid ? guid->AsString() : UnicodeString();
}

void TVelkaroPrincipalFormulario::EditaPorGUID(const TStringList& lineas) {
  LlenaCombo(MaterialComboBox, MaterialVirtualTable, L"ID_Material", L"Descripcion_Material");
  LlenaCombo(FamiliaComboBox, FamiliaVirtualTable, L"ID_Familia", L"Descripcion_Familia");
  OpcionesPageControl->SetActivePageIndex(1);
  RejillaGUID->SetRowCount(lineas.Count() + 1);
  for (int i = 0; i < lineas.Count(); ++i) {
    const auto partes = DivideTexto(lineas[i]);
    for (size_t j = 0; j < partes.size() && static_cast<int>(j) < RejillaGUID->ColCount(); ++j)
      RejillaGUID->SetCells(static_cast<int>(j), i + 1, partes[j]);
  }
}

