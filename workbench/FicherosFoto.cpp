#include "workbench/FicherosFoto.h"

#include <windows.h>

#include "rtl/Exceptions.h"
#include "rtl/Files.h"

namespace {

const wchar_t kDataFolder[] = L"c:\\Velkaro\\";

// An element's GUID names a folder and a file: it must stay one plain name.
// GUIDs of IFC models ([0-9A-Za-z_$]) pass unchanged.
UnicodeString NombreSeguro(const UnicodeString& sub) {
  UnicodeString safe = sub;
  for (wchar_t& c : safe)
    if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) c = L'_';
  if (safe.find_first_not_of(L'.') == UnicodeString::npos) safe.replace(0, safe.size(), safe.size(), L'_');
  return safe;
}

}  // namespace

UnicodeString PalabraApartado(std::int32_t apartado) {
  switch (apartado) {
    case 1: return L"GENERICO";
    case 2: return L"PATOLOGIA";
    case 3: return L"FISURA";
    case 4: return L"ENSAYOSOTROTIPO";
    case 5: return L"OBSERVARDETALLE";
    default: return L"OTROS";
  }
}

UnicodeString DaBase(const UnicodeString& sub) {
  const UnicodeString folder = kDataFolder + NombreSeguro(sub);
  // Each level in turn; existing folders are fine.
  for (size_t at = folder.find(L'\\', 3); at != UnicodeString::npos; at = folder.find(L'\\', at + 1))
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

UnicodeString DaNombreImagen(const UnicodeString& sub, std::int32_t apartado, std::int32_t numero) {
  UnicodeString folder = DaBase(sub);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + NombreSeguro(sub) + L"-" + PalabraApartado(apartado) + L"-" + std::to_wstring(numero) + L".bmp";
}

UnicodeString DaNombreFicheroImagen() { return TPath::GetTempPath() + L"a.bmp"; }

void CopiaFichero(const UnicodeString& from, const UnicodeString& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
    throw Exception(L"Cannot copy \"" + from + L"\" to \"" + to + L"\". " + SysErrorMessage(GetLastError()));
}

void Log(const char*) {}
