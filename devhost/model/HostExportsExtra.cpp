// Host API functions that the plug-in knows by result kind only (it calls
// them with any arguments), exported with this host's own parameters. Kept
// apart from HostExports.cpp because the plug-in's header declares them
// variadic.

#include <cstdint>

#include "devhost/model/HostModel.h"

#define HOST_EXPORT extern "C" __declspec(dllexport)

using devhost::TheHostModel;

// Model units per metre.
HOST_EXPORT double get_unit_factor(void* plugin) {
  try {
    devhost::HostModel& model = TheHostModel();
    model.Record({"get_unit_factor", plugin, {}});
    return model.UnitFactor();
  } catch (...) {
    return 1.0;
  }
}

// The volume of one object, 0.0 when unknown.
HOST_EXPORT double get_volume(void* plugin, std::uint64_t id) {
  try {
    devhost::HostModel& model = TheHostModel();
    model.Record({"get_volume", plugin, {std::to_wstring(id)}});
    const devhost::ModelObject* object = model.Find(id);
    return object ? object->Volume : 0.0;
  } catch (...) {
    return 0.0;
  }
}
