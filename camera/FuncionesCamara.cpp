#include "camera/FuncionesCamara.h"

#include <windows.h>

#include <memory>
#include <string>

#include "camera/CamaraPrincipal.h"
#include "ui/Application.h"
#include "ui/Boundary.h"
#include "ui/MessageWindow.h"
#include "ui/WindowClasses.h"

namespace {

// Narrow text in the system's ANSI code page to UTF-16.
UnicodeString AnsiToUnicode(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 1) return UnicodeString();
  UnicodeString result(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), length);
  result.resize(static_cast<size_t>(length - 1));
  return result;
}

}  // namespace

int VersionCamara(void) { return 1; }

unsigned char MuestraCamara(const char* path) {
  if (!path) return 0;
  const TBoundary boundary;
  bool exito = false;
  GuardBoundary([&] {
    std::unique_ptr<TCamaraFormulario, TFreeDeleter> form(
        CreateForm<TCamaraFormulario>(AnsiToUnicode(path), nullptr));
    try {
      form->ShowModal();
    } catch (...) {
      // The window is gone either way; a picture saved before the error counts.
      exito = form->Exito;
      throw;
    }
    exito = form->Exito;
  });
  // Nothing of the window outlives the call: a host that takes its caller
  // away afterwards finds no class of it either.
  UnregisterControlClasses();
  UnregisterMessageWindowClass();
  return exito ? 1 : 0;
}
