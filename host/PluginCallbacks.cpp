// The callbacks the host calls: ribbon button, selection change, draw. Each
// is a boundary: nothing it raises reaches the host; the application object
// reports it in a message box.

#include "host/PluginGlobals.h"
#include "ui/Application.h"
#include "ui/PageControl.h"
#include "workbench/Seleccion.h"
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
  GuardBoundary([] { ProcesaCambioSeleccion(pid, VelkaroPrincipalFormulario.get()); });
}

void draw() {
  GuardBoundary([] { draw_label(pid, &label); });
}
