#pragma once
// Replaces one imported function of one loaded module by patching the
// module's import address table: calls that the module makes through its
// imports (for example velkaro.dll's MessageBoxW) reach the replacement
// instead. The entry is restored when the hook is destroyed.

#include <windows.h>

#include <string>

class ImportHook {
 public:
  // Hooks function (by name) imported by module from the DLL named dll
  // (compared without regard to case, e.g. "user32.dll"). Installed() tells
  // whether the import was found and patched.
  ImportHook(HMODULE module, const char* dll, const char* function, const void* replacement);
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;
  ~ImportHook();

  bool Installed() const { return entry_ != nullptr; }
  // The function the entry held before.
  const void* Original() const { return original_; }

 private:
  void** entry_ = nullptr;
  const void* original_ = nullptr;
};

// Finds the import address table entry of function imported by module from
// dll; null when module does not import it by name.
void** FindImportEntry(HMODULE module, const char* dll, const char* function);
