#include "workbench/CargaCamara.h"

#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "ui/Dialogs.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

using VersionCamaraFn = int (*)();
using MuestraCamaraFn = unsigned char (*)(const char*);

template <typename Function>
Function Busca(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

bool VersionCorrecta(HMODULE library) {
  if (!library) return false;
  const auto version = Busca<VersionCamaraFn>(library, "VersionCamara");
  return version && version() == 1;
}

}  // namespace

void PasaRecursoAFichero(const UnicodeString& FileName, const UnicodeString& ResourceName) {
  TResourceStream resource(reinterpret_cast<HINSTANCE>(&__ImageBase), ResourceName, RT_RCDATA);
  TFileStream file(FileName, fmCreate);
  file.CopyFrom(resource, 0, 1 << 20);
}

void ActivaCamara(const UnicodeString& FileName, HMODULE& Library) {
  const UnicodeString path = TPath::GetTempPath() + L"Vistelo_64.dll";
  // Fails, on purpose silently, while the library is loaded somewhere.
  if (FileExists(path)) DeleteFileW(path.c_str());
  if (!FileExists(path)) PasaRecursoAFichero(path, L"VISTELO_64");

  if (!Library) {
    Library = LoadLibraryW(path.c_str());
    if (!Library) {
      ShowMessage(L"No puedo cargar la librería");
      return;
    }
  }

  if (!VersionCorrecta(Library)) {
    FreeLibrary(Library);
    Library = nullptr;
    PasaRecursoAFichero(path, L"VISTELO_64");
    Library = LoadLibraryW(path.c_str());
    if (!VersionCorrecta(Library)) ShowMessage(L"Versión de librería de cámara incorrecta");
  }
  if (!Library) {
    ShowMessage(L"No puedo cargar la librería");
    return;
  }

  const auto muestra = Busca<MuestraCamaraFn>(Library, "MuestraCamara");
  if (!muestra) {
    ShowMessage(L"No encuentro la función MuestraCamara");
    return;
  }
  const AnsiString narrow = UnicodeToAnsi(FileName);
  muestra(narrow.c_str());
}
