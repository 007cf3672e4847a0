#include "host/HostApi.h"

namespace viewer {

bool viewer_functions_loaded = false;

void select(PluginHandle plugin, std::uint64_t id, bool selected) {
  if (p_select) p_select(plugin, id, selected);
}

void cross_sections_style(PluginHandle plugin, std::int32_t style, ColorRGB color, bool enabled) {
  if (p_cross_sections_style) p_cross_sections_style(plugin, style, color, enabled);
}

}  // namespace viewer

namespace {

// GetProcAddress gives a generic pointer; void(*)() converts to any function
// pointer type without a cast-function-type warning.
template <typename Function>
void Bind(HMODULE host, const char* name, Function& pointer) {
  pointer = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(host, name)));
}

}  // namespace

// Runs under the loader lock (from DllMain): it only looks up addresses.
// A name the host does not export leaves its pointer null.
void load_viewer_functions() {
  if (viewer::viewer_functions_loaded) return;
  viewer::viewer_functions_loaded = true;
  const HMODULE host = GetModuleHandleW(nullptr);
#define BIND(name, result, shape) Bind(host, #name, viewer::p_##name);
  VIEWER_HOST_FUNCTIONS(BIND)
#undef BIND
}
