/*
 * Finds the plug-in's windows from within a test: its top-level window and the children of it, by
 * title, the buttons inside a window, and the dialogs of this thread. It also has a message pump.
 * VentanasDelCodigo records the window of a module's image with RangoDe. It then lists the classes
 * of this thread's windows whose window or class procedure points into that range. The enumeration
 * callbacks share a search struct or the object through LPARAM.
 */
#include "PluginWindows.h"

#include "SqlPeek.h"

namespace {

// Texto is the title being looked for; Encontrada holds the first window that matched, or stays
// null.
struct Busqueda {
  const wchar_t* Texto;
  HWND Encontrada;
};

BOOL CALLBACK BuscaHija(HWND hwnd, LPARAM data) {
  auto* busqueda = reinterpret_cast<Busqueda*>(data);
  wchar_t texto[64] = {};
  GetWindowTextW(hwnd, texto, 64);
  // Titles are read into 64 characters, so only a title of up to 63 characters can match in full.
  if (std::wstring(texto) == busqueda->Texto) {
    busqueda->Encontrada = hwnd;
    // Returning FALSE stops the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK BuscaPropia(HWND hwnd, LPARAM data) {
  DWORD proceso = 0;
  GetWindowThreadProcessId(hwnd, &proceso);
  // Windows of other processes are passed over, so a Velkaro window shown by another test program
  // on the same desktop is not found.
  return proceso == GetCurrentProcessId() ? BuscaHija(hwnd, data) : TRUE;
}

}  // namespace

HWND VentanaVelkaro() {
  Busqueda busqueda{L"Velkaro", nullptr};
  EnumWindows(BuscaPropia, reinterpret_cast<LPARAM>(&busqueda));
  return busqueda.Encontrada;
}

HWND ControlDeLaVentana(const wchar_t* texto) {
  HWND ventana = VentanaVelkaro();
  if (!ventana) return nullptr;
  Busqueda busqueda{texto, nullptr};
  // EnumChildWindows visits every descendant, not just direct children.
  EnumChildWindows(ventana, BuscaHija, reinterpret_cast<LPARAM>(&busqueda));
  return busqueda.Encontrada;
}

HWND BotonDe(HWND ventana, const std::wstring& caption) {
  struct Busca {
    const std::wstring& Caption;
    HWND Encontrado;
  } busca{caption, nullptr};
  EnumChildWindows(
      ventana,
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* b = reinterpret_cast<Busca*>(data);
        wchar_t clase[64] = {};
        const int largo = GetClassNameW(hwnd, clase, 64);
        wchar_t texto[64] = {};
        GetWindowTextW(hwnd, texto, 64);
        // The button class, or a superclass of it ("<prefix>.BUTTON").
        if (largo < 6 || lstrcmpiW(clase + largo - 6, L"BUTTON") != 0 || b->Caption != texto ||
            !IsWindowVisible(hwnd))
          return TRUE;
        b->Encontrado = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&busca));
  return busca.Encontrado;
}

std::vector<HWND> DialogosDelHilo() {
  std::vector<HWND> dialogos;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        wchar_t clase[8] = {};
        GetClassNameW(hwnd, clase, 8);
        // Only top-level windows of this thread are enumerated; a class name longer than "#32770"
        // keeps a seventh character in the 8-character buffer and so does not match.
        if (std::wstring(clase) == L"#32770") reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialogos));
  return dialogos;
}

void Bombea() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

RangoDeModulo RangoDe(HMODULE module) {
  if (!module) return {};
  const auto* inicio = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(inicio + dos->e_lfanew);
  // The range is half-open: it runs from the image base up to base plus SizeOfImage.
  return {inicio, inicio + nt->OptionalHeader.SizeOfImage};
}

VentanasDelCodigo::VentanasDelCodigo(RangoDeModulo rango) : rango_(rango) {
  EnumThreadWindows(GetCurrentThreadId(), ConHijas, reinterpret_cast<LPARAM>(this));
  // Message-only windows are reached separately by walking the children of HWND_MESSAGE and
  // keeping those of this thread.
  for (HWND ventana = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); ventana;
       ventana = FindWindowExW(HWND_MESSAGE, ventana, nullptr, nullptr))
    if (GetWindowThreadProcessId(ventana, nullptr) == GetCurrentThreadId())
      ConHijas(ventana, reinterpret_cast<LPARAM>(this));
}

std::string VentanasDelCodigo::Texto() const {
  std::string texto;
  for (const std::wstring& clase : clases_) texto += Utf8(clase) + "\n";
  return texto;
}

BOOL CALLBACK VentanasDelCodigo::ConHijas(HWND ventana, LPARAM data) {
  Anota(ventana, data);
  // Anota itself does not recurse, because EnumChildWindows already visits every level below the
  // window.
  EnumChildWindows(ventana, Anota, data);  // every descendant
  return TRUE;
}

BOOL CALLBACK VentanasDelCodigo::Anota(HWND ventana, LPARAM data) {
  auto* self = reinterpret_cast<VentanasDelCodigo*>(data);
  // The window procedure and the class procedure are both checked, so a window counts when either
  // one points into the module.
  if (self->Dentro(GetWindowLongPtrW(ventana, GWLP_WNDPROC)) ||
      self->Dentro(static_cast<LONG_PTR>(GetClassLongPtrW(ventana, GCLP_WNDPROC)))) {
    wchar_t clase[128] = {};
    GetClassNameW(ventana, clase, 128);
    // The set keeps each class name once, however many windows share it.
    self->clases_.insert(clase);
  }
  return TRUE;
}

bool VentanasDelCodigo::Dentro(LONG_PTR direccion) const {
  const auto* p = reinterpret_cast<const BYTE*>(direccion);
  // A default range (both null) contains no address, so nothing is recorded.
  return p >= rango_.Inicio && p < rango_.Fin;
}
