// The host API functions that the plug-in calls, exported by name from the
// executable that links the host model, with the parameters the plug-in
// declares for them. Each records its call in the model, then answers from
// it. Lists follow count-then-fill: a null buffer gives the count, a buffer
// gets at most capacity records and the number written is returned.
// No exception leaves these functions: they answer the neutral result.

#include <algorithm>
#include <cstring>
#include <string>

#include "devhost/model/HostModel.h"
#include "host/HostApi.h"

// The functions below are exported unmangled, by their plain names, so the plug-in can find them
// in the executable.
#define HOST_EXPORT extern "C" __declspec(dllexport)

using devhost::HostCall;
using devhost::HostModel;
using devhost::TheHostModel;

namespace {

std::wstring Num(long long value) { return std::to_wstring(value); }
// A null text is logged as "(null)", so the log tells it apart from an empty one.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(L"(null)"); }
std::wstring Buffer(const void* buffer) { return buffer ? L"buffer" : L"null"; }
std::wstring Fn(viewer::Callback callback) { return callback ? L"callback" : L"null"; }

// The call is recorded before any argument is read, so a call that throws further on still shows
// in the log; the model is returned for the lookup that follows.
HostModel& Log(const char* function, viewer::PluginHandle plugin, std::vector<std::wstring> args) {
  HostModel& model = TheHostModel();
  model.Record(HostCall{function, plugin, std::move(args)});
  return model;
}

// Result is fixed by neutral, so every body returns that type; exports with no result pass 0 and
// return 0, which is dropped. Any exception becomes neutral here, so none crosses the C interface
// into the plug-in.
template <typename Body, typename Result>
Result Guarded(Result neutral, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return neutral;
  }
}

// nullopt becomes a null pointer; any other name is a pointer into the model, not a copy.
const wchar_t* NameOrNull(const std::optional<std::wstring>& name) { return name ? name->c_str() : nullptr; }

}  // namespace

HOST_EXPORT std::int32_t create_button(viewer::PluginHandle plugin, std::int32_t kind, viewer::Callback click) {
  return Guarded(std::int32_t{0}, [&] {
    // Answers the id CreateButton gives, 101 for the first button, or 0 when something throws.
    return Log("create_button", plugin, {Num(kind), Fn(click)}).CreateButton(click);
  });
}

HOST_EXPORT void set_button_image(viewer::PluginHandle plugin, std::int32_t button, const wchar_t* path) {
  Guarded(0, [&] {
    HostModel& model = Log("set_button_image", plugin, {Num(button), Text(path)});
    // An unknown button id is logged but changes nothing; a null path is stored as an empty one.
    if (devhost::RibbonButton* b = model.FindButton(button)) b->Image = path ? path : L"";
    return 0;
  });
}

HOST_EXPORT void set_button_text(viewer::PluginHandle plugin, std::int32_t button, const wchar_t* text,
                                 const wchar_t* hint) {
  Guarded(0, [&] {
    HostModel& model = Log("set_button_text", plugin, {Num(button), Text(text), Text(hint)});
    if (devhost::RibbonButton* b = model.FindButton(button)) {
      b->Text = text ? text : L"";
      b->Hint = hint ? hint : L"";
    }
    return 0;
  });
}

HOST_EXPORT void on_selection_change(viewer::PluginHandle plugin, viewer::Callback callback) {
  Guarded(0, [&] {
    Log("on_selection_change", plugin, {Fn(callback)}).SetSelectionCallback(callback);
    return 0;
  });
}

HOST_EXPORT std::uint32_t get_selected(viewer::PluginHandle plugin, viewer::Item* ids, std::uint32_t capacity) {
  return Guarded(std::uint32_t{0}, [&] {
    const auto& selection = Log("get_selected", plugin, {Buffer(ids), Num(capacity)}).Selection();
    // Example: with five selected ids and capacity 3, a null buffer answers 5, and a buffer gets
    // the first three ids and 3 is returned.
    if (!ids) return static_cast<std::uint32_t>(selection.size());
    const std::size_t n = std::min<std::size_t>(capacity, selection.size());
    std::copy_n(selection.begin(), n, ids);
    return static_cast<std::uint32_t>(n);
  });
}

HOST_EXPORT void get_object_info(viewer::PluginHandle plugin, const viewer::Item* id, viewer::ObjectInfo* info,
                                 std::int32_t flag) {
  Guarded(0, [&] {
    HostModel& model = Log("get_object_info", plugin, {id ? Num(static_cast<long long>(*id)) : L"null", Buffer(info),
                                                       Num(flag)});
    if (!info) return 0;
    // info is zeroed first, so for a null or unknown id the plug-in reads Kind 0 (kKindNone) and a
    // null entity type name.
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    if (const devhost::ModelObject* object = id ? model.Find(*id) : nullptr) {
      info->Kind = object->Kind;
      info->EntityTypeName = object->EntityType ? object->EntityType->c_str() : nullptr;
    }
    return 0;
  });
}

HOST_EXPORT std::uint32_t get_property_sets(viewer::PluginHandle plugin, viewer::Item id, viewer::PropertySet* sets,
                                            std::uint32_t capacity) {
  return Guarded(std::uint32_t{0}, [&] {
    HostModel& model = Log("get_property_sets", plugin, {Num(static_cast<long long>(id)), Buffer(sets), Num(capacity)});
    const devhost::ModelObject* object = model.Find(id);
    // An unknown object answers 0 both for the count and for a fill.
    if (!object) return std::uint32_t{0};
    if (!sets) return static_cast<std::uint32_t>(object->Sets.size());
    const std::size_t n = std::min<std::size_t>(capacity, object->Sets.size());
    for (std::size_t i = 0; i < n; ++i) {
      // Each record is zeroed so its fields other than Name read as zero.
      std::memset(static_cast<void*>(&sets[i]), 0, sizeof sets[i]);
      sets[i].Name = NameOrNull(object->Sets[i].Name);
    }
    return static_cast<std::uint32_t>(n);
  });
}

HOST_EXPORT std::uint32_t get_properties(viewer::PluginHandle plugin, const viewer::PropertySetKey* key,
                                         viewer::Property* properties, std::uint32_t capacity) {
  return Guarded(std::uint32_t{0}, [&] {
    HostModel& model = Log("get_properties", plugin,
                           {key ? Num(static_cast<long long>(key->Object)) : L"null", key ? Num(key->Index) : L"null",
                            Buffer(properties), Num(capacity)});
    const devhost::ModelObject* object = key ? model.Find(key->Object) : nullptr;
    // A null key or an Index past the last set answers 0; with two sets, Index 1 is the last that
    // gives properties.
    if (!object || key->Index >= object->Sets.size()) return std::uint32_t{0};
    const auto& list = object->Sets[key->Index].Properties;
    if (!properties) return static_cast<std::uint32_t>(list.size());
    const std::size_t n = std::min<std::size_t>(capacity, list.size());
    for (std::size_t i = 0; i < n; ++i) {
      viewer::Property& out = properties[i];
      std::memset(static_cast<void*>(&out), 0, sizeof out);
      out.Name = NameOrNull(list[i].Name);
      out.ValueType = list[i].Type;
      // Text values are handed out as pointers into the model; every other type copies its 8 raw
      // bytes.
      if (list[i].Type == devhost::kTypeText) {
        out.Value.Text = NameOrNull(list[i].Text);
      } else {
        out.Value.Raw = list[i].Raw;
      }
    }
    return static_cast<std::uint32_t>(n);
  });
}

HOST_EXPORT std::int32_t get_loaded_ifc_files_count(viewer::PluginHandle plugin) {
  return Guarded(std::int32_t{0}, [&] {
    return static_cast<std::int32_t>(Log("get_loaded_ifc_files_count", plugin, {}).LoadedFiles().size());
  });
}

HOST_EXPORT const wchar_t* get_loaded_ifc_filename(viewer::PluginHandle plugin, std::int32_t index) {
  return Guarded(static_cast<const wchar_t*>(nullptr), [&]() -> const wchar_t* {
    const auto& files = Log("get_loaded_ifc_filename", plugin, {Num(index)}).LoadedFiles();
    // A negative or out-of-range index answers null rather than a file name.
    if (index < 0 || static_cast<std::size_t>(index) >= files.size()) return nullptr;
    return files[static_cast<std::size_t>(index)].c_str();
  });
}

HOST_EXPORT viewer::Item get_all_objects_id(viewer::PluginHandle plugin) {
  // Answers whatever SetRoot or EnsureModelRoot stored, 0 when neither ran.
  return Guarded(viewer::Item{0}, [&] { return Log("get_all_objects_id", plugin, {}).Root(); });
}

HOST_EXPORT std::uint32_t get_all_objects(viewer::PluginHandle plugin, viewer::Item* ids, std::uint32_t capacity) {
  return Guarded(std::uint32_t{0}, [&] {
    const auto& objects = Log("get_all_objects", plugin, {Buffer(ids), Num(capacity)}).Objects();
    if (!ids) return static_cast<std::uint32_t>(objects.size());
    const std::size_t n = std::min<std::size_t>(capacity, objects.size());
    // Ids go out in the order the objects were added to the model.
    for (std::size_t i = 0; i < n; ++i) ids[i] = objects[i].Id;
    return static_cast<std::uint32_t>(n);
  });
}

HOST_EXPORT std::uint32_t get_childs(viewer::PluginHandle plugin, viewer::Item id, viewer::Item* ids,
                                     std::uint32_t capacity) {
  return Guarded(std::uint32_t{0}, [&] {
    HostModel& model = Log("get_childs", plugin, {Num(static_cast<long long>(id)), Buffer(ids), Num(capacity)});
    const devhost::ModelObject* object = model.Find(id);
    // Here a null buffer answers 0, not the number of children.
    if (!object || !ids) return std::uint32_t{0};
    const std::size_t n = std::min<std::size_t>(capacity, object->Children.size());
    std::copy_n(object->Children.begin(), n, ids);
    return static_cast<std::uint32_t>(n);
  });
}

HOST_EXPORT void get_measure(viewer::PluginHandle plugin, viewer::MeasureInfo* measure) {
  Guarded(0, [&] {
    HostModel& model = Log("get_measure", plugin, {Buffer(measure)});
    if (measure) {
      std::memset(static_cast<void*>(measure), 0, sizeof *measure);
      // Only Value is filled; the rest of the record stays zero.
      measure->Value = model.Measure();
    }
    return 0;
  });
}

HOST_EXPORT void get_view_rect(viewer::PluginHandle plugin, std::int32_t* left, std::int32_t* top,
                               std::int32_t* right, std::int32_t* bottom) {
  Guarded(0, [&] {
    HostModel& model = Log("get_view_rect", plugin, {});
    std::int32_t l, t, r, b;
    // Each output pointer is optional: a null one is skipped and the others are still written.
    model.ViewRect(l, t, r, b);
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
    return 0;
  });
}

HOST_EXPORT bool render_screenshot(viewer::PluginHandle plugin, std::int32_t width, std::int32_t height,
                                   std::uint8_t* pixels) {
  return Guarded(false, [&] {
    HostModel& model = Log("render_screenshot", plugin, {Num(width), Num(height), Buffer(pixels)});
    // Nothing is written when the model does not render, the buffer is null or a side is not
    // positive.
    if (!model.Renders() || !pixels || width <= 0 || height <= 0) return false;
    // Three bytes per pixel with no row padding: width 4 and height 2 give 24 bytes, each from
    // ScreenshotByte so a test can recompute the picture.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    for (std::size_t i = 0; i < size; ++i) pixels[i] = HostModel::ScreenshotByte(width, i);
    return true;
  });
}

HOST_EXPORT void draw_label(viewer::PluginHandle plugin, const viewer::LabelInfo* label) {
  Guarded(0, [&] {
    HostModel& model = Log("draw_label", plugin, {Buffer(label)});
    // Only Text1 is kept, copied, with a null text stored as "(null)"; a null label records
    // nothing beyond the call.
    if (label) model.AddDrawnLabel(Text(label->Text1));
    return 0;
  });
}
