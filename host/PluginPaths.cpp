/*
 * Finds the folder of a module's file and, from it, the ribbon icon's path, falling back to a copy
 * written from the module's resources into the temporary folder.
 */
#include "host/PluginPaths.h"

#include "rtl/Files.h"
#include "rtl/Streams.h"

UnicodeString get_dll_path(HMODULE module) {
  wchar_t buffer[MAX_PATH];
  const DWORD size = GetModuleFileNameW(module, buffer, MAX_PATH);
  // GetModuleFileNameW returns 0 on failure and MAX_PATH when the name was cut off; both give an
  // empty name.
  const UnicodeString name(buffer, size < MAX_PATH ? size : 0);
  const size_t backslash = name.find_last_of(L'\\');
  return backslash == UnicodeString::npos ? name : name.substr(0, backslash);
}

UnicodeString LocateButtonIcon(HMODULE module) {
  static const wchar_t kIconName[] = L"velkaro.png";
  UnicodeString icon = get_dll_path(module) + L"\\" + kIconName;
  if (FileExists(icon)) return icon;
  icon = TPath::GetTempPath() + kIconName;
  // A copy already in the temporary folder is reused as it is; the resource is written only when
  // none exists.
  if (!FileExists(icon)) TResourceStream(module, L"ICONO_TESSAL", RT_RCDATA).SaveToFile(icon);
  return icon;
}
