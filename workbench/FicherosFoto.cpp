/*
 * Decides where exported photographs live. MotivoNombreNoValido is the single test of an element's
 * GUID as a folder name: CompruebaNombreCarpeta shows its reason as a message and DaBase raises
 * it, so DaBase creates folders only for accepted names. DaNombreImagen joins that folder, the
 * GUID, a section word and a number, and DentroDeCarpetaDatos tells whether a path lies under the
 * same folder.
 */
#include "workbench/FicherosFoto.h"

#include <windows.h>

#include <cwctype>

#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "ui/Dialogs.h"

namespace {

const wchar_t kDataFolder[] = L"c:\\Velkaro\\";

// The longest sub whose longest exported picture still has a path shorter
// than MAX_PATH: "c:\Velkaro\" (11) + sub + "\" (1) + sub +
// "-OBSERVARDETALLE-" (17, the longest word) + "2147483647" (10, the largest
// number) + ".bmp" (4) is at most 259 characters.
constexpr size_t kLargoMaximo = (MAX_PATH - 1 - 11 - 1 - 17 - 10 - 4) / 2;

// Names Windows gives to devices in every folder, with or without an
// extension ("CON", "nul.bmp"). COM and LPT take a digit 1-9 or a
// superscript one, two or three.
bool EsNombreDeDispositivo(const UnicodeString& name) {
  // Only the text before the first dot counts, with trailing blanks dropped, so "CON .txt" gives
  // "CON" and matches.
  UnicodeString base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"})
    if (base == device) return true;
  // Four characters exactly: "COM1" goes on to the digit test, while "COM10" and "LPT" are not
  // devices.
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t n = base[3];
  return (n >= L'1' && n <= L'9') || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3';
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

UnicodeString MotivoNombreNoValido(const UnicodeString& sub) {
  if (sub.empty()) return L"está vacío";
  if (sub == L"." || sub == L"..") return L"es \"" + sub + L"\"";
  // The first offending character decides the reason; "." and ".." were caught above, so they are
  // not reported as ending in a dot.
  for (const wchar_t c : sub) {
    if (c < 32 || c == 127) return L"lleva un carácter de control";
    if (c == L'\\' || c == L'/') return L"lleva un separador de ruta";
    if (c == L':') return L"lleva \":\"";
    if (c == L'*' || c == L'?') return L"lleva un comodín";
    if (c == L'"' || c == L'<' || c == L'>' || c == L'|') return L"lleva un carácter no permitido en nombres";
  }
  if (sub.back() == L'.' || sub.back() == L' ') return L"acaba en punto o en blanco";
  if (EsNombreDeDispositivo(sub)) return L"es un nombre de dispositivo";
  // With MAX_PATH at 260, kLargoMaximo is (260-1-11-1-17-10-4)/2 = 108; a 108-character sub gives
  // 11+108+1+108+17+10+4 = 259.
  if (sub.size() > kLargoMaximo) return L"es demasiado largo";
  return {};
}

namespace {

UnicodeString TextoNombreNoValido(const UnicodeString& sub, const UnicodeString& motivo) {
  return L"El GUID \"" + sub + L"\" no sirve como nombre de carpeta (" + motivo + L")";
}

}  // namespace

bool CompruebaNombreCarpeta(const UnicodeString& sub) {
  const UnicodeString motivo = MotivoNombreNoValido(sub);
  if (motivo.empty()) return true;
  ShowMessage(TextoNombreNoValido(sub, motivo) + L": no se guarda la foto");
  return false;
}

UnicodeString DaBase(const UnicodeString& sub) {
  const UnicodeString motivo = MotivoNombreNoValido(sub);
  if (!motivo.empty()) throw Exception(TextoNombreNoValido(sub, motivo));
  const UnicodeString folder = kDataFolder + sub;
  // Each level in turn; existing folders are fine.
  for (size_t at = folder.find(L'\\', 3); at != UnicodeString::npos; at = folder.find(L'\\', at + 1))
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  // The loop stops at the backslash at index 10 and makes "c:\Velkaro", because sub holds no
  // separator; this call makes the element's own folder.
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

UnicodeString DaNombreImagen(const UnicodeString& sub, std::int32_t apartado, std::int32_t numero) {
  // Example: sub "X", section 2 and number 7 give "c:\Velkaro\X\X-PATOLOGIA-7.bmp", and the folder
  // is created on the way.
  return DaBase(sub) + L"\\" + sub + L"-" + PalabraApartado(apartado) + L"-" + std::to_wstring(numero) + L".bmp";
}

bool DentroDeCarpetaDatos(const UnicodeString& path) {
  const UnicodeString full = ExpandFileName(path);
  const size_t prefix = wcslen(kDataFolder);
  // The comparison ignores case over the 11 characters of the prefix; the size test leaves out a
  // path that is the prefix alone.
  return full.size() > prefix && _wcsnicmp(full.c_str(), kDataFolder, prefix) == 0;
}

UnicodeString DaNombreFicheroImagen() { return TPath::GetTempPath() + L"a.bmp"; }

void CopiaFichero(const UnicodeString& from, const UnicodeString& to) {
  // FALSE lets an existing destination be overwritten.
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
    throw Exception(L"No se puede copiar \"" + from + L"\" en \"" + to + L"\". " + SysErrorMessage(GetLastError()));
}

void Log(const char*) {}
