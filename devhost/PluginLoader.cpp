/*
 * Loads the plug-in library, resolves its five exports by name and runs the start-up handshake in
 * a fixed order: version, name, information record, then on_plugin_load with the host's handle and
 * window. The plug-in's strings are copied into the public fields, and the library with its unload
 * export stays in the private members until Unload.
 */
#include "devhost/PluginLoader.h"

#include <cstdint>

namespace devhost {

namespace {

// The records of the plug-in handshake, as this host lays them out.
struct ApiVersionRecord {
  std::int32_t Major;
  std::int32_t Minor;
};

struct PluginInfoRecord {
  const wchar_t* Name;
  const wchar_t* Author;
  const wchar_t* Web;
  const wchar_t* Email;
  const wchar_t* Description;
};

constexpr ApiVersionRecord kHostApiVersion{5, 43};

// Characters outside ASCII become '?', enough for the paths in error texts.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Null strings from the plug-in become empty ones; copies are taken because the pointers point
// into the plug-in's module.
std::wstring Copy(const wchar_t* text) { return text ? text : L""; }

template <typename Function>
Function Export(HMODULE module, const char* name) {
  FARPROC address = GetProcAddress(module, name);
  if (!address) throw PluginLoadError(std::string("the plug-in does not export ") + name);
  // The cast goes through the generic void (*)() function pointer type before the exact signature.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

void LoadedPlugin::Load(const std::wstring& path, void* handle, HWND window) {
  // A second Load first unloads the plug-in already loaded.
  Unload();
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    throw PluginLoadError("cannot load " + Narrow(path) + " (error " + std::to_string(GetLastError()) + ")");
  }
  try {
    // All five exports are resolved before any is called, so a missing one throws before the
    // plug-in runs any code.
    const auto version = Export<void (*)(const ApiVersionRecord*, ApiVersionRecord*)>(module, "get_api_verion");
    const auto name = Export<const wchar_t* (*)()>(module, "get_plugin_name");
    const auto info = Export<void (*)(PluginInfoRecord*)>(module, "get_plugin_info");
    const auto load = Export<void (*)(void*, void*, HWND)>(module, "on_plugin_load");
    unload_ = Export<void (*)()>(module, "on_plugin_unload");

    ApiVersionRecord plugin{0, 0};
    // The host passes its own version and the plug-in fills in its own.
    version(&kHostApiVersion, &plugin);
    Major = plugin.Major;
    Minor = plugin.Minor;
    Name = Copy(name());
    PluginInfoRecord record{};
    info(&record);
    Author = Copy(record.Author);
    Web = Copy(record.Web);
    Email = Copy(record.Email);
    Description = Copy(record.Description);
    // module_ is set before on_plugin_load, so if that call throws the catch leaves the library
    // for Unload; any earlier throw frees it there.
    module_ = module;
    load(handle, nullptr, window);
  } catch (...) {
    if (!module_) FreeLibrary(module);
    unload_ = nullptr;
    throw;
  }
}

void LoadedPlugin::Unload() {
  if (!module_) return;
  // on_plugin_unload lives in the module, so it must run before FreeLibrary.
  if (unload_) unload_();
  FreeLibrary(module_);
  module_ = nullptr;
  unload_ = nullptr;
}

}  // namespace devhost
