#pragma once
// Queries over the model the host has loaded: property names of one object
// or of the whole object tree, every object id, a picture of the host's view,
// the host's current measure and the number of IFC entities that are neither
// spatial containers nor assemblies. They read the host through its API only
// and keep nothing between calls. Nothing is reported to the user: a host
// that lacks a function answers its neutral value and the query sees an
// empty list or no picture.

#include <cstdint>
#include <vector>

#include "host/HostApi.h"
#include "rtl/StringList.h"

class TBitmap;

// One entry of the tree walk: an object and its depth (the root is -1).
struct TreeItem {
  std::uint64_t Id = 0;
  std::int32_t Depth = -1;
};

// Appends to list the name of every text property of object whose value is
// not null, in the host's order of sets and properties, as the host spells
// it (a null name gives an empty line). The list is not emptied first.
void ExtraeInformacionNombresPropiedades(viewer::PluginHandle plugin, std::uint64_t object, TStringList& list);

// The same for every object of the model tree, in visiting order: depth
// first from the root, the last child the host lists visited first; an
// object listed under two parents is visited twice.
void ExtraeNombresPropiedades(viewer::PluginHandle plugin, TStringList& list);

// Replaces the content of ids with every object id of the model, in the
// host's order, and returns how many there are.
std::uint32_t SeleccionaTodasLasEntidades(viewer::PluginHandle plugin, std::vector<std::uint64_t>& ids);

// Renders the host's view into bitmap (24 bits, the size of the view, the
// host's first row at the bottom, bytes copied unchanged). False, and the
// bitmap untouched, when the host renders nothing or gives no usable view
// rectangle.
bool CopiaPantallaBitmap(viewer::PluginHandle plugin, TBitmap& bitmap);

// The host's current measure value; 0 when the host gives none.
float DaMedida(viewer::PluginHandle plugin);

// How many objects of the tree have an IFC entity type name that is not
// empty and is none of IfcProject, IfcSite, IfcBuilding, IfcBuildingStorey
// and IfcElementAssembly (compared exactly, case included).
int DaTotalEntidadesIFC(viewer::PluginHandle plugin);
