/*
 * Builds an element's identity from the host's properties: only objects of kind 5 with a non-empty
 * GUID property qualify, and the three texts join into a semicolon line.
 */
#include "workbench/GUIDName.h"

#include "workbench/Propiedades.h"

UnicodeString LineaSeleccion(const TGUIDName& element) {
  return element.GUID + L";" + element.Name + L";" + element.Tag;
}

std::optional<TGUIDName> IdentidadObjeto(viewer::PluginHandle plugin, viewer::Item object) {
  // Zeroed, so a host that leaves the record unfilled gives kind 0: skipped.
  viewer::ObjectInfo info{};
  get_object_info(plugin, &object, &info, 1);
  if (info.Kind != 5) return std::nullopt;

  TTodasLasPropiedades propiedades;
  ExtraeInfo(plugin, object, propiedades);
  const TPropiedad* guid = propiedades.DaPropiedad(L"", L"GUID");
  if (!guid || guid->Valor.empty()) return std::nullopt;
  const TPropiedad* name = propiedades.DaPropiedad(L"", L"name");
  const TPropiedad* tag = propiedades.DaPropiedad(L"", L"Tag");
  // A missing name or Tag gives empty text, so LineaSeleccion still yields both semicolons, as in
  // "G;;".
  return TGUIDName{guid->Valor, name ? name->Valor : L"", tag ? tag->Valor : L""};
}
