#pragma once
// What the plug-in keeps from the host, one set per process.

#include <windows.h>

#include <memory>

#include "host/HostApi.h"
#include "ui/Classes.h"

class TVelkaroPrincipalFormulario;

extern viewer::PluginHandle pid;        // passed back on every host call
extern HWND viewer_hwnd;                // the host's main window
extern HMODULE dll;                     // this library
extern viewer::LabelInfo label;         // drawn by the draw callback
// The main window; empty until the first button click.
extern std::unique_ptr<TVelkaroPrincipalFormulario, TFreeDeleter> VelkaroPrincipalFormulario;

// Callbacks handed to the host (PluginCallbacks.cpp).
void button_aplicacion_click();
void selection_change2();
void draw();
