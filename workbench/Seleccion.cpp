// The road from the host's selection to the main window: the selected
// objects become element identities, and the window shows the one element
// or lists several.

#include "workbench/Seleccion.h"

#include <vector>

#include "rtl/StringList.h"
#include "workbench/GUIDName.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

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
