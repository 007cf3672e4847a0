// Library start-up: the host API is bound once, by name, from the
// executable that loaded the plug-in.

#include <windows.h>

#include "host/HostApi.h"
#include "host/PluginGlobals.h"

// Runs under the loader lock: it binds addresses and, at detach, does no
// window or database work.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    load_viewer_functions();
    dll = module;
  }
  // A window still alive at detach means the process is ending without
  // on_plugin_unload (the library holds itself loaded until then). It is
  // let go, not destroyed: destroying it here would post edits and close
  // the database under the loader lock. The system reclaims it with the
  // process; the file holds everything posted before.
  if (reason == DLL_PROCESS_DETACH) static_cast<void>(VelkaroPrincipalFormulario.release());
  return TRUE;
}
