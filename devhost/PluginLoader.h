#pragma once
// The plug-in as the host sees it: the library, loaded by path, and the five
// functions it exports. Load runs the host's side of the start-up (version
// handshake, name, information record, on_plugin_load); Unload calls
// on_plugin_unload and frees the library.

#include <windows.h>

#include <stdexcept>
#include <string>

namespace devhost {

class PluginLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LoadedPlugin {
 public:
  LoadedPlugin() = default;
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  ~LoadedPlugin() { Unload(); }

  // Loads the library at path and starts it with handle and window.
  // Throws PluginLoadError when the library or one of its exports is missing.
  void Load(const std::wstring& path, void* handle, HWND window);
  // on_plugin_unload, then FreeLibrary; nothing when not loaded.
  void Unload();
  bool Loaded() const { return module_ != nullptr; }

  // What the plug-in reported.
  std::wstring Name;
  std::wstring Author, Web, Email, Description;
  int Major = 0, Minor = 0;

 private:
  HMODULE module_ = nullptr;
  void (*unload_)() = nullptr;
};

}  // namespace devhost
