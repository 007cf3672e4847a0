#pragma once
// The host viewer's plug-in API as the plug-in sees it: the records it
// exchanges with the host and the functions it calls. Every function here is
// a forwarding function of the plug-in (HostForwarding.S): it calls the host's
// export of the same name when the host has one, and otherwise answers the
// neutral result of its kind (0, nothing, 0.0, or 1.0 for get_unit_factor).

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "host/HostFunctionList.h"

namespace viewer {

using PluginHandle = void*;         // opaque; first argument of every call
using Item = std::uint64_t;         // one object of the host's model
using Callback = void (*)();        // button click, selection change

// Object information; only the kind and the entity type name are read.
struct ObjectInfo {
  std::int32_t Kind;                // 5: an object the plug-in processes
  std::uint8_t Host1[20];
  const char* EntityTypeName;       // IFC entity type, narrow text, may be null
  std::uint8_t Host2[16];
};
static_assert(sizeof(ObjectInfo) == 48 && offsetof(ObjectInfo, EntityTypeName) == 24);

struct PropertySet {
  std::uint8_t Host[8];
  const wchar_t* Name;              // may be null
};
static_assert(sizeof(PropertySet) == 16 && offsetof(PropertySet, Name) == 8);

constexpr std::int32_t kValueText = 0;

struct Property {
  std::uint8_t Host[8];
  const wchar_t* Name;              // may be null
  std::int32_t ValueType;           // kValueText for a text
  std::uint8_t Host2[4];
  union {
    const wchar_t* Text;            // for a text; may be null
    std::uint64_t Raw;
  } Value;
};
static_assert(sizeof(Property) == 32 && offsetof(Property, ValueType) == 16 && offsetof(Property, Value) == 24);

// Names one property set of one object: its index in the object's list.
struct PropertySetKey {
  Item Object;
  std::uint32_t Index;
  std::uint8_t Host[4];
};
static_assert(sizeof(PropertySetKey) == 16 && offsetof(PropertySetKey, Index) == 8);

struct LabelInfo {
  std::uint8_t Color[3];
  std::uint8_t Host1[5];
  std::uint64_t Fields[4];
  const wchar_t* Text1;
  const wchar_t* Text2;
  std::uint64_t Last;
};
static_assert(sizeof(LabelInfo) == 64 && offsetof(LabelInfo, Text1) == 40 && offsetof(LabelInfo, Last) == 56);

struct MeasureInfo {
  std::uint8_t Host1[8];
  double Value;
  std::uint8_t Host2[40];
};
static_assert(sizeof(MeasureInfo) == 56 && offsetof(MeasureInfo, Value) == 8);

struct ColorRGB {
  std::uint8_t R, G, B;
};

extern bool viewer_functions_loaded;

// Forwarding functions declared in this namespace, with C++ linkage.
void select(PluginHandle plugin, std::uint64_t id, bool selected);
void cross_sections_style(PluginHandle plugin, std::int32_t style, ColorRGB color, bool enabled);

}  // namespace viewer

// Binds every host function once, by name, from the process's executable.
void load_viewer_functions();

// Declares one host function: the forwarding function, with C linkage, and
// its pointer viewer::p_<name> (C linkage too, so the stubs can reach it).
#define VIEWER_DECLARE(name, result, params) \
  namespace viewer {                         \
  extern "C" result(*p_##name) params;       \
  }                                          \
  extern "C" result name params;

// The functions the plug-in calls, with their parameters.
VIEWER_DECLARE(create_button, std::int32_t, (viewer::PluginHandle, std::int32_t, viewer::Callback))
VIEWER_DECLARE(set_button_image, void, (viewer::PluginHandle, std::int32_t, const wchar_t*))
VIEWER_DECLARE(set_button_text, void, (viewer::PluginHandle, std::int32_t, const wchar_t*, const wchar_t*))
VIEWER_DECLARE(on_selection_change, void, (viewer::PluginHandle, viewer::Callback))
VIEWER_DECLARE(get_selected, std::uint32_t, (viewer::PluginHandle, viewer::Item*, std::uint32_t))
VIEWER_DECLARE(get_object_info, void, (viewer::PluginHandle, const viewer::Item*, viewer::ObjectInfo*, std::int32_t))
VIEWER_DECLARE(get_property_sets, std::uint32_t, (viewer::PluginHandle, viewer::Item, viewer::PropertySet*, std::uint32_t))
VIEWER_DECLARE(get_properties, std::uint32_t,
               (viewer::PluginHandle, const viewer::PropertySetKey*, viewer::Property*, std::uint32_t))
VIEWER_DECLARE(get_loaded_ifc_files_count, std::int32_t, (viewer::PluginHandle))
VIEWER_DECLARE(get_loaded_ifc_filename, const wchar_t*, (viewer::PluginHandle, std::int32_t))
VIEWER_DECLARE(get_all_objects_id, viewer::Item, (viewer::PluginHandle))
VIEWER_DECLARE(get_all_objects, std::uint32_t, (viewer::PluginHandle, viewer::Item*, std::uint32_t))
VIEWER_DECLARE(get_childs, std::uint32_t, (viewer::PluginHandle, viewer::Item, viewer::Item*, std::uint32_t))
VIEWER_DECLARE(get_measure, void, (viewer::PluginHandle, viewer::MeasureInfo*))
VIEWER_DECLARE(get_view_rect, void, (viewer::PluginHandle, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*))
VIEWER_DECLARE(render_screenshot, bool, (viewer::PluginHandle, std::int32_t, std::int32_t, std::uint8_t*))
VIEWER_DECLARE(draw_label, void, (viewer::PluginHandle, const viewer::LabelInfo*))

namespace viewer {
extern "C" void (*p_select)(PluginHandle, std::uint64_t, bool);
extern "C" void (*p_cross_sections_style)(PluginHandle, std::int32_t, ColorRGB, bool);
}  // namespace viewer

// The others: the plug-in knows their result kind only; their stubs hand on
// any arguments unchanged.
#define VIEWER_RESULT_R_INT std::intptr_t
#define VIEWER_RESULT_R_VOID void
#define VIEWER_RESULT_R_DOUBLE double
#define VIEWER_RESULT_R_UNIT double
#define VIEWER_RESULT_R_NONE void
#define VIEWER_DECLARE_ANY(name, result) VIEWER_DECLARE(name, VIEWER_RESULT_##result, (viewer::PluginHandle, ...))
#define VIEWER_DECLARE_TYPED(name, result)
#define VIEWER_DECLARE_CPP(name, result)
#define VIEWER_DECLARE_ENTRY(name, result, shape) VIEWER_DECLARE_##shape(name, result)
VIEWER_HOST_FUNCTIONS(VIEWER_DECLARE_ENTRY)
#undef VIEWER_DECLARE_ENTRY
