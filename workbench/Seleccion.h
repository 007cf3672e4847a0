#pragma once
// The road from the host's selection to the main window.

#include "host/HostApi.h"

class TVelkaroPrincipalFormulario;

// Reacts to a change of the host's selection: one selected element is shown
// on form's single-element sheet; any other number of selected objects lists
// the ones that pass on its several-elements sheet. Does nothing when there
// is no form (before the main window exists): the host is not even asked.
void ProcesaCambioSeleccion(viewer::PluginHandle plugin, TVelkaroPrincipalFormulario* form);
