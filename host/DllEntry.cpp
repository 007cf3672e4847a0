// Library start-up: the host API is bound once, by name, from the
// executable that loaded the plug-in.

#include <windows.h>

#include "host/HostApi.h"
#include "host/PluginGlobals.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    load_viewer_functions();
    dll = module;
  }
  return TRUE;
}
