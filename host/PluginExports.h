#pragma once
// The five functions the host calls on the plug-in (exported by name at
// ordinals 1 to 5, see velkaro.def).

#include <windows.h>

#include <cstdint>

#include "host/HostApi.h"

struct ApiVersion {
  std::int32_t Major;
  std::int32_t Minor;
};

// Five static wide texts that the host reads and never frees.
struct PluginInfo {
  const wchar_t* Name;
  const wchar_t* Author;
  const wchar_t* Web;
  const wchar_t* Email;
  const wchar_t* Description;
};
static_assert(sizeof(PluginInfo) == 40);

extern "C" {
void get_api_verion(const ApiVersion* host, ApiVersion* plugin);
const wchar_t* get_plugin_name();
void get_plugin_info(PluginInfo* info);
void on_plugin_load(viewer::PluginHandle plugin, void* reserved, HWND viewer);
void on_plugin_unload();

// The bodies of the exports that are entries of the library
// (PluginEntries.S, ui/Boundary.h).
void get_api_verion_body(const ApiVersion* host, ApiVersion* plugin);
void on_plugin_load_body(viewer::PluginHandle plugin, void* reserved, HWND viewer);
void on_plugin_unload_body();
}
