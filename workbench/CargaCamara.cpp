#include "workbench/CargaCamara.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/ScratchFile.h"
#include "rtl/Streams.h"
#include "ui/Dialogs.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

const wchar_t kRecurso[] = L"VISTELO_64";

using VersionCamaraFn = int (*)();
using MuestraCamaraFn = unsigned char (*)(const char*);

HINSTANCE EsteModulo() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

template <typename Function>
Function Busca(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

bool VersionCorrecta(HMODULE library) {
  if (!library) return false;
  const auto version = Busca<VersionCamaraFn>(library, "VersionCamara");
  return version && version() == 1;
}

// A read handle on a file that lets nobody write, rename or delete it while
// it is held.
class TFicheroBloqueado {
 public:
  explicit TFicheroBloqueado(const UnicodeString& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~TFicheroBloqueado() {
    if (Abierto()) CloseHandle(handle_);
  }
  TFicheroBloqueado(const TFicheroBloqueado&) = delete;
  TFicheroBloqueado& operator=(const TFicheroBloqueado&) = delete;
  bool Abierto() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Whether the whole file holds exactly these bytes.
  bool Igual(const std::uint8_t* bytes, std::int64_t size) const {
    LARGE_INTEGER length{};
    if (!Abierto() || !GetFileSizeEx(handle_, &length) || length.QuadPart != size) return false;
    std::vector<std::uint8_t> buffer(1 << 20);
    for (std::int64_t at = 0; at < size;) {
      const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(size - at, static_cast<std::int64_t>(buffer.size())));
      DWORD got = 0;
      if (!ReadFile(handle_, buffer.data(), want, &got, nullptr) || got != want) return false;
      if (std::memcmp(buffer.data(), bytes + at, got) != 0) return false;
      at += got;
    }
    return true;
  }

 private:
  HANDLE handle_;
};

// Loads the library at path (a full path) only while a locked file there
// equals the resource; a differing file is rewritten from the resource
// once. Null when that cannot be had or the load fails.
HMODULE CargaVerificada(const UnicodeString& path) {
  const TResourceStream recurso(EsteModulo(), kRecurso, RT_RCDATA);
  for (int intento = 0; intento < 2; ++intento) {
    {
      const TFicheroBloqueado fichero(path);
      if (fichero.Igual(recurso.Memory(), recurso.Size())) return LoadLibraryW(path.c_str());
    }
    if (intento > 0) break;
    try {
      PasaRecursoAFichero(path, kRecurso);
    } catch (const Exception&) {
      break;  // held by someone else: not ours to load
    }
  }
  return nullptr;
}

UnicodeString RutaCompleta(const UnicodeString& path) {
  const UnicodeString full = ExpandFileName(path);
  return full.empty() ? path : full;
}

}  // namespace

void PasaRecursoAFichero(const UnicodeString& FileName, const UnicodeString& ResourceName) {
  TResourceStream resource(EsteModulo(), ResourceName, RT_RCDATA);
  TScratchFile file(FileName);
  file.Stream().CopyFrom(resource, 0, 1 << 20);
  file.Commit();
}

bool RutaAnsiExacta(const UnicodeString& ruta, AnsiString& estrecha) {
  estrecha.clear();
  if (ruta.empty()) return true;
  const int length = static_cast<int>(ruta.size());
  // UTF-8 carries every character; it only refuses broken surrogates, and
  // takes no used-default flag.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 ? nullptr : &usedDefault;
  const int size = WideCharToMultiByte(CP_ACP, flags, ruta.data(), length, nullptr, 0, nullptr, used);
  if (size <= 0 || usedDefault) return false;
  AnsiString out(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, ruta.data(), length, out.data(), size, nullptr, used) != size ||
      usedDefault)
    return false;
  estrecha = std::move(out);
  return true;
}

bool RutaParaCamara(const UnicodeString& ruta, AnsiString& estrecha) {
  if (RutaAnsiExacta(ruta, estrecha)) return true;
  // The folder's short (8.3) name is plain ASCII where the file system
  // keeps one; the file's own name must pass as it is.
  const UnicodeString carpeta = ExtractFilePath(ruta);
  if (carpeta.empty()) return false;
  const DWORD largo = GetShortPathNameW(carpeta.c_str(), nullptr, 0);
  if (largo == 0) return false;
  UnicodeString corta(largo, L'\0');
  const DWORD escrito = GetShortPathNameW(carpeta.c_str(), corta.data(), largo);
  if (escrito == 0 || escrito >= largo) return false;
  corta.resize(escrito);
  if (!corta.empty() && corta.back() != L'\\') corta += L'\\';
  return RutaAnsiExacta(corta + ruta.substr(carpeta.size()), estrecha);
}

void ActivaCamara(const UnicodeString& FileName, HMODULE& Library) {
  // A path the camera would get altered: it would save elsewhere.
  AnsiString narrow;
  if (!RutaParaCamara(FileName, narrow)) {
    ShowMessage(L"La ruta de la imagen no se puede pasar a la cámara: " + FileName);
    return;
  }

  const UnicodeString path = RutaCompleta(TPath::GetTempPath() + L"Vistelo_64.dll");
  // Fails, on purpose silently, while the library is loaded somewhere.
  if (FileExists(path)) DeleteFileW(path.c_str());
  if (!FileExists(path)) PasaRecursoAFichero(path, kRecurso);

  if (!Library) {
    Library = CargaVerificada(path);
    if (!Library) {
      ShowMessage(L"No puedo cargar la librería");
      return;
    }
  }

  if (!VersionCorrecta(Library)) {
    FreeLibrary(Library);
    Library = nullptr;
    PasaRecursoAFichero(path, kRecurso);
    Library = CargaVerificada(path);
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
  muestra(narrow.c_str());
}
