// Library start-up and the five exports the host calls.

#include <windows.h>

#include "host/PluginExports.h"
#include "host/PluginGlobals.h"
#include "host/PluginPaths.h"
#include "rtl/Files.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "workbench/VelkaroPrincipal.h"

viewer::PluginHandle pid = nullptr;
HWND viewer_hwnd = nullptr;
HMODULE dll = nullptr;
viewer::LabelInfo label{};
std::unique_ptr<TVelkaroPrincipalFormulario, TFreeDeleter> VelkaroPrincipalFormulario;

namespace {

constexpr ApiVersion kPluginApiVersion{5, 43};
const wchar_t kPluginName[] = L"velkaro";
const wchar_t kCaption[] = L"Velkaro";

}  // namespace

extern "C" void get_api_verion(const ApiVersion* host, ApiVersion* plugin) {
  GuardBoundary([&] {
    *plugin = kPluginApiVersion;
    if (host->Major != 5 || host->Minor <= 42) ShowMessage(L"No se carga");
  });
}

extern "C" const wchar_t* get_plugin_name() { return kPluginName; }

extern "C" void get_plugin_info(PluginInfo* info) {
  info->Name = kPluginName;
  info->Author = L"Brastow";
  info->Web = L"https://www.brastow.es";
  info->Email = L"info@brastow.es";
  info->Description = L"Plugin velkaro";
}

extern "C" void on_plugin_load(viewer::PluginHandle plugin, void*, HWND viewer) {
  GuardBoundary([&] {
    pid = plugin;
    viewer_hwnd = viewer;
    const std::int32_t button = create_button(pid, 0, button_aplicacion_click);
    // A missing icon is reported but costs only the picture, not the button.
    GuardBoundary([&] {
      const UnicodeString icon = LocateButtonIcon(dll);
      if (FileExists(icon)) set_button_image(pid, button, icon.c_str());
    });
    set_button_text(pid, button, kCaption, kCaption);
    on_selection_change(pid, selection_change2);
    label.Color[0] = 0xFF;
    label.Color[1] = 0xFF;
    label.Color[2] = 0x7F;
    label.Text1 = kCaption;
    label.Text2 = kCaption;
    label.Last = 1;
    VelkaroPrincipalFormulario.reset();
  });
}

// Destroys the main window, if any, and forgets it, so that a late callback
// finds no window instead of a destroyed one.
extern "C" void on_plugin_unload() {
  GuardBoundary([] { VelkaroPrincipalFormulario.reset(); });
}
