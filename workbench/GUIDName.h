#pragma once
// The identity of one model element, read from the host's properties.

#include <optional>

#include "host/HostApi.h"
#include "rtl/UnicodeString.h"

struct TGUIDName {
  UnicodeString GUID;  // the "GUID" property's text, as given; never empty
  UnicodeString Name;  // the "name" property's text, or empty
  UnicodeString Tag;   // the "Tag" property's text, or empty
};

// The selection line: GUID;name;Tag, with no quoting.
UnicodeString LineaSeleccion(const TGUIDName& element);

// The identity of object, or nothing when the object is not of kind 5 or
// its first "GUID" property (in set order, then property order) is missing,
// empty or not a text.
std::optional<TGUIDName> IdentidadObjeto(viewer::PluginHandle plugin, viewer::Item object);
