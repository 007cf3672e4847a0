// The callbacks the host calls: ribbon button, selection change, draw. Each
// is a boundary: nothing it raises reaches the host; the application object
// reports it in a message box.

#include "workbench/Seleccion.h"

#include <vector>

#include "host/PluginGlobals.h"
#include "rtl/StringList.h"
#include "ui/Application.h"
#include "ui/PageControl.h"
#include "workbench/GUIDName.h"
#include "workbench/VelkaroPrincipal.h"

void button_aplicacion_click() {
  GuardBoundary([] {
    if (!VelkaroPrincipalFormulario) {
      VelkaroPrincipalFormulario.reset(CreateForm<TVelkaroPrincipalFormulario>(pid, nullptr));
      VelkaroPrincipalFormulario->SetParentWindow(viewer_hwnd);
    }
    VelkaroPrincipalFormulario->PrincipalPageControl->SetActivePageIndex(0);
    VelkaroPrincipalFormulario->Show();
  });
}

void selection_change2() {
  GuardBoundary([] { ProcesaCambioSeleccion(pid); });
}

void draw() {
  GuardBoundary([] { draw_label(pid, &label); });
}

namespace {

// Shows the window again (bringing it forward) only when it is visible.
void MuestraSiVisible() {
  if (VelkaroPrincipalFormulario && VelkaroPrincipalFormulario->Visible()) VelkaroPrincipalFormulario->Show();
}

}  // namespace

void ProcesaCambioSeleccion(viewer::PluginHandle plugin) {
  if (!VelkaroPrincipalFormulario) return;
  const std::uint32_t count = get_selected(plugin, nullptr, 0);
  if (count == 1) {
    viewer::Item id = 0;
    get_selected(plugin, &id, 1);
    const auto element = IdentidadObjeto(plugin, id);
    if (!element) return;
    VelkaroPrincipalFormulario->EditaPorGUID(*element);
    MuestraSiVisible();
    return;
  }

  std::vector<viewer::Item> ids(count);
  get_selected(plugin, ids.data(), count);
  TStringList lineas;
  for (const viewer::Item id : ids)
    if (const auto element = IdentidadObjeto(plugin, id)) lineas.Add(LineaSeleccion(*element));
  if (lineas.Text().empty()) return;
  VelkaroPrincipalFormulario->EditaPorGUID(lineas);
  MuestraSiVisible();
}
