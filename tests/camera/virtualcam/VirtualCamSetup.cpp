/*
 * Loads velkaro_virtualcam.dll from the running executable's folder, calls one of its
 * parameterless exports and unloads it, handing back that export's HRESULT.
 */
#include "VirtualCamSetup.h"

#include <string>

namespace virtualcam {
namespace {

HRESULT CallEntryPoint(const char* name) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  std::wstring dll(path, length);
  // Cuts after the last separator so the DLL name replaces the executable's; without one, npos + 1
  // wraps to 0 and clears everything.
  dll.erase(dll.find_last_of(L"\\/") + 1);
  dll += L"velkaro_virtualcam.dll";
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  using EntryPoint = HRESULT(STDAPICALLTYPE*)();
  auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  const HRESULT hr = entry ? entry() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  FreeLibrary(module);
  return hr;
}

}  // namespace

HRESULT RegisterVirtualCamera() { return CallEntryPoint("DllRegisterServer"); }
HRESULT UnregisterVirtualCamera() { return CallEntryPoint("DllUnregisterServer"); }

}  // namespace virtualcam
