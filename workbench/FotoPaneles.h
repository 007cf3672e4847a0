#pragma once
// The photo button registry: for each photograph or PDF button of the main
// window, the control that receives its result and its photograph section.

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/UnicodeString.h"

class TControl;
class TButton;

struct TFotoPanel {
  UnicodeString NombreBoton;    // the button's component name
  TControl* Control = nullptr;  // not owned: a control of the main window
  std::int32_t Apartado = 0;    // photograph section code
  std::int32_t NumeroFoto = 0;  // picture number of the exported file
};

class TTodosFotoPanel {
 public:
  // Frees every entry and empties the list.
  void Nulo() { entradas_.clear(); }
  // Appends an entry (picture number 0); duplicates are not checked.
  TFotoPanel* Anade(const UnicodeString& nombre, TControl* control, std::int32_t apartado);
  // The first entry whose name equals the button's component name exactly
  // (letter case included), or null.
  TFotoPanel* DaFotoPanel(const TButton* boton) const;
  int Cuenta() const { return static_cast<int>(entradas_.size()); }
  const TFotoPanel& Entrada(int index) const { return *entradas_.at(static_cast<size_t>(index)); }

 private:
  std::vector<std::unique_ptr<TFotoPanel>> entradas_;
};
