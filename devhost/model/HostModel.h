#pragma once
// The development host's model: the objects of the loaded building models,
// their property sets, the object tree, the selection, the loaded IFC files,
// and what the plug-in registered (buttons, selection callback). The host API
// functions that devhost.exe and the test programs export (HostExports.cpp)
// answer from it and record every call in order.
//
// One model per process (TheHostModel()); the host API is called on one
// thread only. Texts handed to the plug-in (names, values, file names, entity
// type names) point into the model and stay valid until its next change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace devhost {

using ObjectId = std::uint64_t;
using PluginCallback = void (*)();

// Kinds of objects as this host reports them in ObjectInfo.
enum ObjectKind : std::int32_t {
  kKindNone = 0,      // the synthetic root of the tree
  kKindProject = 1,
  kKindSite = 2,
  kKindBuilding = 3,
  kKindStorey = 4,
  kKindElement = 5,   // a building element: the objects the plug-in inspects
  kKindSpace = 6,
  kKindOther = 7,     // other products: grids, annotations, virtual elements
};

// Value types of a property; 0 is a text, the others carry an 8-byte value.
enum PropertyType : std::int32_t {
  kTypeText = 0,
  kTypeInteger = 1,
  kTypeReal = 2,      // the 8 bytes of a double
  kTypeBoolean = 3,
};

struct ModelProperty {
  std::optional<std::wstring> Name;   // nullopt: the host gives a null name
  std::int32_t Type = kTypeText;
  std::optional<std::wstring> Text;   // for a text; nullopt: a null pointer
  std::uint64_t Raw = 0;              // the value of any other type
};

struct ModelPropertySet {
  std::optional<std::wstring> Name;   // nullopt: the host gives a null name
  std::vector<ModelProperty> Properties;
};

struct ModelObject {
  ObjectId Id = 0;                    // 0: the model picks the next free id
  std::int32_t Kind = kKindElement;
  std::optional<std::string> EntityType;  // "IfcColumn"...; nullopt: null
  std::vector<ModelPropertySet> Sets;
  std::vector<ObjectId> Children;     // in the host's order
  double Volume = 0.0;
};

// A text property and a set holding GUID, name and Tag, as the host shows
// every IFC object (name and tag left out when absent).
ModelProperty TextProperty(std::wstring name, std::wstring value);
ModelPropertySet IdentitySet(const std::wstring& guid, const std::optional<std::wstring>& name,
                             const std::optional<std::wstring>& tag);
extern const wchar_t kIdentitySetName[];
// The first text value of a property called name (exact case) in any set.
std::optional<std::wstring> FindTextValue(const ModelObject& object, std::wstring_view name);

// One host API call, as the model recorded it: the function, the plug-in
// handle and the other arguments as texts (numbers in decimal, texts as
// given or "(null)", buffers as "buffer"/"null", callbacks as "callback"/"null").
struct HostCall {
  std::string Function;
  void* Plugin = nullptr;
  std::vector<std::wstring> Args;
  bool operator==(const HostCall&) const = default;
};

// A ribbon button created by the plug-in.
struct RibbonButton {
  std::int32_t Id = 0;
  PluginCallback Click = nullptr;
  std::wstring Image;                 // PNG path given to set_button_image
  std::wstring Text;                  // the caption (first text)
  std::wstring Hint;                  // the second text
};

class HostModel {
 public:
  // Forgets everything: objects, tree, selection, files, buttons, callbacks,
  // the call log and the view settings.
  void Reset();

  // ---- Content
  // Adds object (its id chosen when 0; an existing id is replaced) and
  // returns its id.
  ObjectId AddObject(ModelObject object);
  // Appends child to parent's children (both must exist).
  void AddChild(ObjectId parent, ObjectId child);
  // The object that get_all_objects_id answers (0: none).
  void SetRoot(ObjectId root);
  ObjectId Root() const { return root_; }
  // The synthetic root that IFC files hang their projects from, made on
  // first use.
  ObjectId EnsureModelRoot();
  const ModelObject* Find(ObjectId id) const;
  ModelObject* FindMutable(ObjectId id);
  // All objects, in the order they were added.
  const std::vector<ModelObject>& Objects() const { return objects_; }
  // Appends a loaded IFC file; the last one is the one the plug-in uses.
  void AddLoadedFile(std::wstring path);
  const std::vector<std::wstring>& LoadedFiles() const { return files_; }

  // ---- View
  void SetUnitFactor(double factor) { unitFactor_ = factor; }
  void SetMeasure(double value) { measure_ = value; }
  void SetViewRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // When false, render_screenshot answers false and writes nothing.
  void SetRenders(bool renders) { renders_ = renders; }
  // The byte that render_screenshot writes at byte offset i of a picture of
  // the given width.
  static std::uint8_t ScreenshotByte(std::int32_t width, std::size_t i);

  // ---- Selection and plug-in
  // Replaces the selection (ids in selection order) without telling the
  // plug-in.
  void SetSelection(std::vector<ObjectId> ids) { selection_ = std::move(ids); }
  const std::vector<ObjectId>& Selection() const { return selection_; }
  // Sets the selection and calls the plug-in's selection callback, if any.
  void Select(std::vector<ObjectId> ids);
  // Calls the click callback of button id; false when there is no such
  // button or it has no callback.
  bool Click(std::int32_t id);
  const std::vector<RibbonButton>& Buttons() const { return buttons_; }
  PluginCallback SelectionCallback() const { return selectionCallback_; }
  // The label the plug-in drew last (texts copied), if any.
  const std::vector<std::wstring>& DrawnLabels() const { return labels_; }
  // Forgets the buttons and callbacks (after the plug-in is unloaded).
  void ForgetPlugin();

  // ---- Call log
  const std::vector<HostCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Appends call to the log and tells OnCall.
  void Record(HostCall call);
  // Called after every recorded call (devhost shows the log).
  void (*OnCall)(const HostCall&) = nullptr;

  // ---- What the host API functions do (HostExports.cpp adds the ABI)
  std::int32_t CreateButton(PluginCallback click);
  RibbonButton* FindButton(std::int32_t id);
  void SetSelectionCallback(PluginCallback callback) { selectionCallback_ = callback; }
  void AddDrawnLabel(std::wstring text) { labels_.push_back(std::move(text)); }
  double UnitFactor() const { return unitFactor_; }
  double Measure() const { return measure_; }
  void ViewRect(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const;
  bool Renders() const { return renders_; }

 private:
  std::vector<ModelObject> objects_;
  std::unordered_map<ObjectId, std::size_t> index_;  // id -> position in objects_
  ObjectId nextId_ = 1;
  ObjectId root_ = 0;
  ObjectId modelRoot_ = 0;
  std::vector<std::wstring> files_;
  std::vector<ObjectId> selection_;
  std::vector<RibbonButton> buttons_;
  PluginCallback selectionCallback_ = nullptr;
  std::vector<std::wstring> labels_;
  std::vector<HostCall> calls_;
  double unitFactor_ = 1.0;
  double measure_ = 0.0;
  std::int32_t view_[4] = {0, 0, 639, 479};
  bool renders_ = true;
};

HostModel& TheHostModel();

}  // namespace devhost
