/*
 * The list owns each record through a unique pointer, so a pointer handed out by AnadePropiedad,
 * DaPropiedad or DaPropiedadPorPosicion stays valid while the vector grows, until Nulo clears the
 * list. ExtraeInfo empties the list, then asks the host for each count with a null buffer before
 * filling a vector of that size.
 */
#include "workbench/Propiedades.h"

TPropiedad* TTodasLasPropiedades::AnadePropiedad(const TPropiedad& source) {
  propiedades_.push_back(std::make_unique<TPropiedad>(source));
  return propiedades_.back().get();
}

TPropiedad* TTodasLasPropiedades::DaPropiedad(UnicodeString set, UnicodeString name) const {
  set = UpperCase(set);
  name = UpperCase(name);
  for (const auto& propiedad : propiedades_)
    if ((set.empty() || propiedad->NombreConjunto == set) && propiedad->NombrePropiedad == name)
      return propiedad.get();
  return nullptr;
}

TPropiedad* TTodasLasPropiedades::DaPropiedadPorPosicion(int index) const {
  // Checked before the cast, so a negative index never turns into a huge size_t.
  if (index < 0 || index >= Cuenta()) return nullptr;
  return propiedades_[static_cast<size_t>(index)].get();
}

void ExtraeInfo(viewer::PluginHandle plugin, viewer::Item object, TTodasLasPropiedades& destination) {
  destination.Nulo();
  const std::uint32_t sets = get_property_sets(plugin, object, nullptr, 0);
  std::vector<viewer::PropertySet> conjuntos(sets);
  if (sets > 0) get_property_sets(plugin, object, conjuntos.data(), sets);

  // One record is reused for every property, and AnadePropiedad stores a copy of it; a name not
  // reassigned carries over from the previous property.
  TPropiedad propiedad;
  UnicodeString nombreConjunto;
  for (std::uint32_t i = 0; i < sets; ++i) {
    if (conjuntos[i].Name) nombreConjunto = UpperCase(conjuntos[i].Name);
    const viewer::PropertySetKey key{object, i, {}};
    const std::uint32_t count = get_properties(plugin, &key, nullptr, 0);
    std::vector<viewer::Property> propiedades(count);
    if (count > 0) get_properties(plugin, &key, propiedades.data(), count);
    for (const viewer::Property& host : propiedades) {
      propiedad.NombreConjunto = nombreConjunto;
      if (host.Name) propiedad.NombrePropiedad = UpperCase(host.Name);
      propiedad.Tipo = host.ValueType;
      // A non-text value, or a null text, leaves Valor empty, and only ValorBruto holds the value.
      propiedad.Valor = host.ValueType == viewer::kValueText && host.Value.Text ? host.Value.Text : L"";
      propiedad.ValorBruto = host.Value.Raw;
      destination.AnadePropiedad(propiedad);
    }
  }
}
