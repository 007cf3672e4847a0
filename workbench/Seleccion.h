#pragma once
// The road from the host's selection to the main window.

#include "host/HostApi.h"

// Reacts to a change of the host's selection: one selected element is shown
// on the single-element sheet; any other number of selected objects lists
// the ones that pass on the several-elements sheet. Does nothing before the
// main window exists.
void ProcesaCambioSeleccion(viewer::PluginHandle plugin);
