#pragma once
// The plug-in's windows as a host test sees them: its main window and the
// controls in it, the host's pump, and every window of this thread whose
// code lies in a given module's image (what a host would call into after
// freeing that module).

#include <windows.h>

#include <set>
#include <string>
#include <vector>

// The plug-in's window "Velkaro" of this process (other test programs may
// show theirs on the same desktop), or null.
HWND VentanaVelkaro();

// The child of the plug-in's window whose text is texto, or null.
HWND ControlDeLaVentana(const wchar_t* texto);

// The first visible button with this caption inside ventana, or null.
HWND BotonDe(HWND ventana, const std::wstring& caption);

// The dialogs of this thread (message boxes, file dialogs, property
// frames), shown or not.
std::vector<HWND> DialogosDelHilo();

// Dispatches what waits in this thread's queue, as the host's loop does.
void Bombea();

// Where a module's image lies; taken while it is loaded, it still tells
// after the module has gone.
struct RangoDeModulo {
  const BYTE* Inicio = nullptr;
  const BYTE* Fin = nullptr;
};
RangoDeModulo RangoDe(HMODULE module);

// The classes of this thread's windows whose window or class procedure
// lies inside the range: top-level and message-only windows and all their
// descendants.
class VentanasDelCodigo {
 public:
  explicit VentanasDelCodigo(RangoDeModulo rango);
  explicit VentanasDelCodigo(HMODULE module) : VentanasDelCodigo(RangoDe(module)) {}

  const std::set<std::wstring>& Clases() const { return clases_; }
  // One class a line; "" when there is no such window.
  std::string Texto() const;

 private:
  static BOOL CALLBACK ConHijas(HWND ventana, LPARAM data);
  static BOOL CALLBACK Anota(HWND ventana, LPARAM data);
  bool Dentro(LONG_PTR direccion) const;

  RangoDeModulo rango_;
  std::set<std::wstring> clases_;
};
