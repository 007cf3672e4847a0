#pragma once
// A private copy of the built velkaro.dll, loaded the way a host loads it,
// with its message boxes intercepted: the copy's import of MessageBoxW is
// hooked, so every box it shows is recorded (MessageBoxLog) and answered
// with IDOK at once.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ImportHook.h"
#include "host/PluginExports.h"

// Texts of the message boxes shown by hooked plug-in copies, in order.
std::vector<std::wstring>& MessageBoxLog();

class PluginUnderTest {
 public:
  // Copies velkaro.dll from this executable's folder into folder (which
  // must exist) and loads the copy. Fails the calling test (ADD_FAILURE)
  // when something is missing; check Loaded().
  explicit PluginUnderTest(const std::wstring& folder);
  PluginUnderTest(const PluginUnderTest&) = delete;
  PluginUnderTest& operator=(const PluginUnderTest&) = delete;
  // Unloads the plug-in (on_plugin_unload when Start was called) and frees
  // the library.
  ~PluginUnderTest();

  bool Loaded() const { return module_ != nullptr && get_api_verion != nullptr; }
  HMODULE Module() const { return module_; }
  const std::wstring& Path() const { return path_; }

  // on_plugin_load with handle and window, as a host does.
  void Start(void* handle, HWND window = nullptr);
  // on_plugin_unload, once.
  void Stop();

  void (*get_api_verion)(const ApiVersion*, ApiVersion*) = nullptr;
  const wchar_t* (*get_plugin_name)() = nullptr;
  void (*get_plugin_info)(PluginInfo*) = nullptr;
  void (*on_plugin_load)(viewer::PluginHandle, void*, HWND) = nullptr;
  void (*on_plugin_unload)() = nullptr;

 private:
  std::wstring path_;
  HMODULE module_ = nullptr;
  std::unique_ptr<ImportHook> messageBox_;
  bool started_ = false;
};

// The built DLL next to this executable.
std::wstring BuiltPlugin();
