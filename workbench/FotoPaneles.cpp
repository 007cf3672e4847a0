/*
 * Entries are allocated one by one, so the pointers that Anade and DaFotoPanel hand out stay valid
 * as the list grows, until Nulo clears it.
 */
#include "workbench/FotoPaneles.h"

#include "ui/Button.h"

TFotoPanel* TTodosFotoPanel::Anade(const UnicodeString& nombre, TControl* control, std::int32_t apartado) {
  entradas_.push_back(std::make_unique<TFotoPanel>(TFotoPanel{nombre, control, apartado, 0}));
  return entradas_.back().get();
}

TFotoPanel* TTodosFotoPanel::DaFotoPanel(const TButton* boton) const {
  if (!boton) return nullptr;
  for (const auto& entrada : entradas_)
    if (entrada->NombreBoton == boton->Name()) return entrada.get();
  return nullptr;
}
