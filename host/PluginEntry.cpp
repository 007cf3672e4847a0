// Library start-up and the five exports the host calls.

#include <windows.h>

#include "host/HeldCallbacks.h"
#include "host/PluginExports.h"
#include "host/PluginGlobals.h"
#include "host/PluginPaths.h"
#include "rtl/Files.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/MessageWindow.h"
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

// From load to unload the library holds a reference on itself: the host's
// button and selection callbacks and the window's procedure point into it,
// so a host that frees it without calling on_plugin_unload leaves it
// loaded and working instead of calling into freed code.
HMODULE fijada = nullptr;

void FijaBiblioteca() {
  if (fijada) return;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&FijaBiblioteca),
                          &fijada))
    fijada = nullptr;
}

// Never the last reference: the host still holds its own.
void SueltaBiblioteca() {
  if (fijada) FreeLibrary(fijada);
  fijada = nullptr;
}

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
    OpenCallbacks();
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
    FijaBiblioteca();
  });
}

// From its first step the host's callbacks are shut: the main window posts
// its pending edits as it goes, and a box that reports a refused edit runs
// a message loop in which the host may still click or change its
// selection; such a call is dropped, so that nothing (a held call, the
// window that would deliver it, the main window itself) is made anew for a
// library about to be freed. They stay shut until the next load. Then the
// main window goes, and after it the window that delivered held calls;
// then the window classes (the system would keep them, bound to this
// module, after it is freed), and the library's hold on itself is let go.
extern "C" void on_plugin_unload() {
  GuardBoundary([] {
    ShutCallbacks();
    VelkaroPrincipalFormulario.reset();
    DestroyCallbackRunner();
    UnregisterControlClasses();
    UnregisterMessageWindowClass();
  });
  SueltaBiblioteca();
}
