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

// At process detach: the main window and those an unload took away are let
// go without being destroyed (PluginEntry.cpp).
void AbandonaVentanas();

// Callbacks handed to the host: entries of the library (PluginEntries.S)
// around their bodies (PluginCallbacks.cpp).
extern "C" {
void button_aplicacion_click();
void selection_change2();
void draw();
void button_aplicacion_click_body();
void selection_change2_body();
void draw_body();
}
