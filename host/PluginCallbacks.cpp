// The callbacks the host calls: ribbon button, selection change, draw. Each
// is a boundary: nothing it raises reaches the host; the application object
// reports it in a message box. A click or a selection change that comes
// while a question of the plug-in is open waits until it has closed; from
// the start of the unload to the next load both are dropped (see
// HeldCallbacks.h).

#include "host/HeldCallbacks.h"
#include "host/PluginGlobals.h"
#include "ui/Application.h"
#include "ui/Boundary.h"
#include "ui/PageControl.h"
#include "workbench/Seleccion.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

void AbreVentana() {
  if (!VelkaroPrincipalFormulario) {
    VelkaroPrincipalFormulario.reset(CreateForm<TVelkaroPrincipalFormulario>(pid, nullptr));
    VelkaroPrincipalFormulario->SetParentWindow(viewer_hwnd);
  }
  VelkaroPrincipalFormulario->PrincipalPageControl->SetActivePageIndex(0);
  VelkaroPrincipalFormulario->Show();
}

void CambiaSeleccion() { ProcesaCambioSeleccion(pid, VelkaroPrincipalFormulario.get()); }

}  // namespace

void button_aplicacion_click_body() {
  const TBoundary boundary;
  RunOrHold(AbreVentana, false);
}

void selection_change2_body() {
  const TBoundary boundary;
  RunOrHold(CambiaSeleccion, true);
}

void draw_body() {
  const TBoundary boundary;
  GuardBoundary([] { draw_label(pid, &label); });
}
