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
  // on_plugin_unload (the library holds itself loaded until then), or
  // before the windows an unload took away were freed. They are let go,
  // not destroyed: destroying them here would post edits and close the
  // database under the loader lock. The system reclaims them with the
  // process; the file holds everything posted before.
  if (reason == DLL_PROCESS_DETACH) AbandonaVentanas();
  return TRUE;
}
