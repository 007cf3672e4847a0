// Library start-up and the five exports the host calls.

#include <windows.h>

#include <memory>
#include <vector>

#include "host/HeldCallbacks.h"
#include "host/PluginExports.h"
#include "host/PluginGlobals.h"
#include "host/PluginPaths.h"
#include "rtl/Files.h"
#include "ui/Application.h"
#include "ui/Boundary.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/MessageWindow.h"
#include "ui/ModalScope.h"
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
// loaded and working instead of calling into freed code. The unload lets
// it go on the way out of the outermost call into the library, so that a
// host that frees the library from inside one of its modal loops (a box,
// the camera window) returns into code that is still there.
HMODULE fijada = nullptr;

void FijaBiblioteca() {
  if (fijada) return;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&FijaBiblioteca),
                          &fijada))
    fijada = nullptr;
}

// Main windows that an unload (or a load that found one) took away while a
// handler of theirs may still run further down the stack: freed once no
// code of the library runs.
std::vector<std::unique_ptr<TVelkaroPrincipalFormulario, TFreeDeleter>> retiradas;

// The main window goes: its pending edits are posted now (a failure is
// told), its database closes, and it is freed at the end of the outermost
// call into the library (Desmonta).
void RetiraVentana() {
  if (!VelkaroPrincipalFormulario) return;
  retiradas.push_back(std::move(VelkaroPrincipalFormulario));
  retiradas.back()->Descarga();
}

// At the end of the outermost call into the library, once no handler of
// the windows taken away runs: they are freed; and when the plug-in is
// still unloaded (no load came meanwhile), the window that delivered held
// calls goes, then the window classes (the system would keep them, bound
// to this module, after it is freed), and the library's hold on itself is
// let go as that call returns.
void Desmonta() {
  retiradas.clear();
  if (!CallbacksShut()) return;
  DestroyCallbackRunner();
  UnregisterControlClasses();
  UnregisterMessageWindowClass();
  if (fijada) ReleaseOnReturn(fijada);
  fijada = nullptr;
}

// The owner of a box shown while no window of the thread is active: the
// main window where it shows, else the host's.
HWND DuenoDeCuadros() {
  if (VelkaroPrincipalFormulario && VelkaroPrincipalFormulario->HandleAllocated() &&
      IsWindowVisible(VelkaroPrincipalFormulario->Handle()))
    return VelkaroPrincipalFormulario->Handle();
  return viewer_hwnd;
}

}  // namespace

void AbandonaVentanas() {
  static_cast<void>(VelkaroPrincipalFormulario.release());
  for (auto& ventana : retiradas) static_cast<void>(ventana.release());
}

extern "C" void get_api_verion_body(const ApiVersion* host, ApiVersion* plugin) {
  const TBoundary boundary;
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

extern "C" void on_plugin_load_body(viewer::PluginHandle plugin, void*, HWND viewer) {
  const TBoundary boundary;
  GuardBoundary([&] {
    OpenCallbacks();
    pid = plugin;
    viewer_hwnd = viewer;
    Application->ModalOwner = DuenoDeCuadros;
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
    AtOutermostExit(Desmonta);
    RetiraVentana();
    FijaBiblioteca();
  });
}

// From its first step the host's callbacks are shut: the main window posts
// its pending edits as it goes, and a box that reports a refused edit runs
// a message loop in which the host may still click or change its
// selection; such a call is dropped, so that nothing (a held call, the
// window that would deliver it, the main window itself) is made anew for a
// library about to be freed. They stay shut until the next load.
//
// The host may unload from inside a modal loop of the plug-in (it closes
// while a box, a file dialog or the camera window is open): the loops then
// end, each as if cancelled, and the handlers that opened them stop there
// (ui/ModalScope.h). Whatever calls of the library are still running, the
// rest waits for the end of the outermost one (Desmonta).
extern "C" void on_plugin_unload_body() {
  const TBoundary boundary;
  ShutCallbacks();
  GuardBoundary(RetiraVentana);
  EndModalLoops();
  // After the end of the loops' ending (registered by EndModalLoops): what
  // the windows do as they are freed is not refused.
  GuardBoundary([] { AtOutermostExit(Desmonta); });
}
