#include "workbench/FuncionesPlugin.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string_view>

#include "graphics/Bitmap.h"

namespace {

// Depth-first walk of the object tree from the host's root; visit is called
// once per object reached. One child buffer, sized by the number of objects
// of the whole model, serves every get_childs call.
//
// An object that is its own ancestor (a host whose hierarchy is not a tree)
// is not entered again, so the walk always ends; the path from the root to
// the entry being visited is rebuilt from the depths.
void RecorreArbol(viewer::PluginHandle plugin, const std::function<void(std::uint64_t)>& visit) {
  const viewer::Item root = get_all_objects_id(plugin);
  const std::uint32_t capacity = get_all_objects(plugin, nullptr, 0);
  std::vector<viewer::Item> children(capacity);

  std::deque<TreeItem> stack;
  std::vector<std::uint64_t> path;  // path[d + 1]: the ancestor at depth d
  stack.push_back({root, -1});
  while (!stack.empty()) {
    const TreeItem item = stack.back();
    stack.pop_back();
    path.resize(static_cast<std::size_t>(item.Depth + 1));
    if (std::find(path.begin(), path.end(), item.Id) != path.end()) continue;
    path.push_back(item.Id);

    visit(item.Id);
    // A host that claims more children than the buffer holds is read only
    // as far as the buffer goes.
    const std::uint32_t n = std::min(get_childs(plugin, item.Id, children.data(), capacity), capacity);
    for (std::uint32_t k = 0; k < n; ++k) stack.push_back({children[k], item.Depth + 1});
  }
}

// Count-then-fill read of one list; the records come value-initialised, so
// a host that fills fewer than it counted leaves zeros, which are cut off.
template <typename Record, typename Read>
std::vector<Record> LeeLista(Read read) {
  const std::uint32_t count = read(nullptr, 0);
  std::vector<Record> records(count);
  if (count == 0) return records;
  records.resize(std::min(read(records.data(), count), count));
  return records;
}

bool EsContenedorOEnsamblaje(std::string_view name) {
  static constexpr std::string_view excluded[] = {"IfcProject", "IfcSite", "IfcBuilding", "IfcBuildingStorey",
                                                  "IfcElementAssembly"};
  return std::find(std::begin(excluded), std::end(excluded), name) != std::end(excluded);
}

}  // namespace

void ExtraeInformacionNombresPropiedades(viewer::PluginHandle plugin, std::uint64_t object, TStringList& list) {
  const auto sets = LeeLista<viewer::PropertySet>(
      [&](viewer::PropertySet* buffer, std::uint32_t capacity) {
        return get_property_sets(plugin, object, buffer, capacity);
      });
  for (std::uint32_t i = 0; i < sets.size(); ++i) {
    const viewer::PropertySetKey key{object, i, {}};
    const auto properties = LeeLista<viewer::Property>([&](viewer::Property* buffer, std::uint32_t capacity) {
      return get_properties(plugin, &key, buffer, capacity);
    });
    for (const viewer::Property& property : properties)
      if (property.ValueType == viewer::kValueText && property.Value.Text)
        list.Add(property.Name ? UnicodeString(property.Name) : UnicodeString());
  }
}

void ExtraeNombresPropiedades(viewer::PluginHandle plugin, TStringList& list) {
  RecorreArbol(plugin, [&](std::uint64_t id) { ExtraeInformacionNombresPropiedades(plugin, id, list); });
}

std::uint32_t SeleccionaTodasLasEntidades(viewer::PluginHandle plugin, std::vector<std::uint64_t>& ids) {
  ids.clear();
  const auto all = LeeLista<viewer::Item>([&](viewer::Item* buffer, std::uint32_t capacity) {
    return get_all_objects(plugin, buffer, capacity);
  });
  ids.insert(ids.end(), all.begin(), all.end());
  return static_cast<std::uint32_t>(ids.size());
}

bool CopiaPantallaBitmap(viewer::PluginHandle plugin, TBitmap& bitmap) {
  // A host that fills no rectangle leaves an empty one: nothing to render.
  std::int32_t left = 0, top = 0, right = -1, bottom = -1;
  get_view_rect(plugin, &left, &top, &right, &bottom);
  const std::int64_t width = std::int64_t{right} - left + 1;
  const std::int64_t height = std::int64_t{bottom} - top + 1;
  // The host is not asked for a picture that no bitmap can hold.
  if (width <= 0 || height <= 0 || width > TBitmap::MaxSide || height > TBitmap::MaxSide) return false;

  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
  const bool ok = render_screenshot(plugin, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                    pixels.data());
  if (!ok) return false;

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetHeight(h);
  bitmap.SetWidth(w);
  // The host's first row becomes the bottom row of the picture.
  for (int k = 0; k < h; ++k)
    std::memcpy(bitmap.ScanLine(h - 1 - k), pixels.data() + static_cast<std::size_t>(k) * rowBytes, rowBytes);
  return true;
}

float DaMedida(viewer::PluginHandle plugin) {
  viewer::MeasureInfo measure{};
  get_measure(plugin, &measure);
  return static_cast<float>(measure.Value);
}

int DaTotalEntidadesIFC(viewer::PluginHandle plugin) {
  int total = 0;
  RecorreArbol(plugin, [&](std::uint64_t id) {
    viewer::ObjectInfo info{};
    get_object_info(plugin, &id, &info, 1);
    const std::string_view name = info.EntityTypeName ? info.EntityTypeName : "";
    if (!name.empty() && !EsContenedorOEnsamblaje(name)) ++total;
  });
  return total;
}
