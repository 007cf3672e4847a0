/*
 * Copies the built velkaro.dll into a test folder, loads that copy, and hooks its MessageBoxW
 * import so that boxes are recorded in MessageBoxLog and answered with IDOK at once. It then
 * resolves the plug-in entry points. Start and Stop call the load and unload exports, and the
 * destructor runs Stop, removes the hook and frees the library, in that order.
 */
#include "PluginUnderTest.h"

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace {

int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT) {
  // A null text is logged as an empty string.
  MessageBoxLog().push_back(text ? text : L"");
  return IDOK;
}

template <typename Function>
void Resolve(HMODULE module, const char* name, Function& function) {
  // The cast goes through a plain function pointer type to turn GetProcAddress's result into the
  // typed pointer; a missing export leaves it null.
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  if (!function) ADD_FAILURE() << "velkaro.dll does not export " << name;
}

}  // namespace

// A function-local static, so the log exists before any hooked box can be shown.
std::vector<std::wstring>& MessageBoxLog() {
  static std::vector<std::wstring> log;
  return log;
}

std::wstring BuiltPlugin() { return ExecutableFolder() + L"\\velkaro.dll"; }

PluginUnderTest::PluginUnderTest(const std::wstring& folder) : path_(folder + L"\\velkaro.dll") {
  // FALSE lets the copy overwrite a file of the same name already in the folder.
  if (!CopyFileW(BuiltPlugin().c_str(), path_.c_str(), FALSE)) {
    ADD_FAILURE() << "cannot copy velkaro.dll (error " << GetLastError() << ")";
    return;
  }
  module_ = LoadLibraryW(path_.c_str());
  if (!module_) {
    ADD_FAILURE() << "cannot load the copy of velkaro.dll (error " << GetLastError() << ")";
    return;
  }
  messageBox_ = std::make_unique<ImportHook>(module_, "user32.dll", "MessageBoxW",
                                             reinterpret_cast<const void*>(&RecordMessageBox));
  if (!messageBox_->Installed()) ADD_FAILURE() << "velkaro.dll imports no MessageBoxW to hook";
  Resolve(module_, "get_api_verion", get_api_verion);
  Resolve(module_, "get_plugin_name", get_plugin_name);
  Resolve(module_, "get_plugin_info", get_plugin_info);
  Resolve(module_, "on_plugin_load", on_plugin_load);
  Resolve(module_, "on_plugin_unload", on_plugin_unload);
}

PluginUnderTest::~PluginUnderTest() {
  // Unloading runs while the hook is still in place, so boxes shown during on_plugin_unload are
  // recorded too.
  Stop();
  messageBox_.reset();
  // The hook is removed before FreeLibrary because the patched entry lies in the module's memory.
  if (module_) FreeLibrary(module_);
}

void PluginUnderTest::Start(void* handle, HWND window) {
  if (!on_plugin_load) return;
  on_plugin_load(handle, nullptr, window);
  // started_ is set only after on_plugin_load returns, and Stop clears it, so on_plugin_unload
  // runs at most once for each Start.
  started_ = true;
}

void PluginUnderTest::Stop() {
  if (started_ && on_plugin_unload) on_plugin_unload();
  started_ = false;
}
