// The callbacks the host calls: ribbon button, selection change, draw.

#include "host/PluginGlobals.h"
#include "ui/Application.h"
#include "workbench/VelkaroPrincipal.h"

void button_aplicacion_click() {
  GuardBoundary([] {
    if (!VelkaroPrincipalFormulario) VelkaroPrincipalFormulario = std::make_unique<TVelkaroPrincipalFormulario>(pid);
  });
}

void selection_change2() {
  GuardBoundary([] {});
}

void draw() {
  GuardBoundary([] { draw_label(pid, &label); });
}
