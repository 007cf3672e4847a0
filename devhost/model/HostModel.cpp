/*
 * Keeps the host model's content and plug-in state: objects sit in objects_ in the order added,
 * and index_ maps each id to its position, so lookups go through the map and a replaced object is
 * overwritten in place. The exported host functions reach the one model through TheHostModel, log
 * each call with Record, which then tells OnCall, and answer from the stored objects, buttons and
 * view values.
 */
#include "devhost/model/HostModel.h"

#include <stdexcept>

namespace devhost {

const wchar_t kIdentitySetName[] = L"Element Specific";

ModelProperty TextProperty(std::wstring name, std::wstring value) {
  return ModelProperty{std::move(name), kTypeText, std::move(value), 0};
}

ModelPropertySet IdentitySet(const std::wstring& guid, const std::optional<std::wstring>& name,
                             const std::optional<std::wstring>& tag) {
  // GUID always comes first; name and then Tag follow only when given.
  ModelPropertySet set{kIdentitySetName, {TextProperty(L"GUID", guid)}};
  if (name) set.Properties.push_back(TextProperty(L"name", *name));
  if (tag) set.Properties.push_back(TextProperty(L"Tag", *tag));
  return set;
}

std::optional<std::wstring> FindTextValue(const ModelObject& object, std::wstring_view name) {
  for (const ModelPropertySet& set : object.Sets) {
    for (const ModelProperty& property : set.Properties) {
      // The first match wins, in set order then property order; a text property whose Text is
      // nullopt is passed over.
      if (property.Name == name && property.Type == kTypeText && property.Text) return property.Text;
    }
  }
  return std::nullopt;
}

// Assigning a fresh model also resets OnCall to null and the id counter to 1.
void HostModel::Reset() { *this = HostModel(); }

ObjectId HostModel::AddObject(ModelObject object) {
  if (object.Id == 0) object.Id = nextId_;
  // Example: on a fresh model, adding ids 0, 10 and 0 gives 1, 10 and 11, since nextId_ stays past
  // the highest id seen.
  if (object.Id >= nextId_) nextId_ = object.Id + 1;
  if (ModelObject* existing = FindMutable(object.Id)) {
    *existing = std::move(object);
    return existing->Id;
  }
  index_[object.Id] = objects_.size();
  objects_.push_back(std::move(object));
  return objects_.back().Id;
}

void HostModel::AddChild(ObjectId parent, ObjectId child) {
  ModelObject* p = FindMutable(parent);
  if (!p || !Find(child)) throw std::invalid_argument("AddChild: unknown object");
  p->Children.push_back(child);
}

void HostModel::SetRoot(ObjectId root) { root_ = root; }

ObjectId HostModel::EnsureModelRoot() {
  // A root never made, or no longer found, is made anew; root_ is set only when nothing else set
  // it.
  if (modelRoot_ == 0 || !Find(modelRoot_)) {
    ModelObject root;
    root.Kind = kKindNone;
    modelRoot_ = AddObject(std::move(root));
  }
  if (root_ == 0) root_ = modelRoot_;
  return modelRoot_;
}

const ModelObject* HostModel::Find(ObjectId id) const {
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects_[it->second];
}

ModelObject* HostModel::FindMutable(ObjectId id) {
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects_[it->second];
}

void HostModel::AddLoadedFile(std::wstring path) { files_.push_back(std::move(path)); }

void HostModel::SetViewRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  view_[0] = left;
  view_[1] = top;
  view_[2] = right;
  view_[3] = bottom;
}

void HostModel::ViewRect(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom) const {
  left = view_[0];
  top = view_[1];
  right = view_[2];
  bottom = view_[3];
}

std::uint8_t HostModel::ScreenshotByte(std::int32_t width, std::size_t i) {
  // A gradient that differs per row, column and channel, so that a copy
  // that flips, shifts or swaps anything shows.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  // A width of 0 gives a row size of 0, and these guards avoid dividing by it. Example: width 2
  // and i = 7 give row 1, column 0, channel 1, so 40 + 0 + 90 + 1 = 131; larger sums wrap modulo
  // 256.
  const std::size_t row = row_bytes ? i / row_bytes : 0;
  const std::size_t column = row_bytes ? (i % row_bytes) / 3 : 0;
  const std::size_t channel = i % 3;
  return static_cast<std::uint8_t>(row * 40 + column * 7 + channel * 90 + 1);
}

void HostModel::Select(std::vector<ObjectId> ids) {
  selection_ = std::move(ids);
  if (selectionCallback_) selectionCallback_();
}

bool HostModel::Click(std::int32_t id) {
  const RibbonButton* button = FindButton(id);
  if (!button || !button->Click) return false;
  // The callback is copied out first, so nothing reads through button, a pointer into buttons_,
  // while the plug-in runs.
  const PluginCallback click = button->Click;
  click();
  return true;
}

void HostModel::ForgetPlugin() {
  // Ids restart at 101 for the next plug-in, since CreateButton numbers from the size of buttons_.
  buttons_.clear();
  selectionCallback_ = nullptr;
}

void HostModel::Record(HostCall call) {
  calls_.push_back(std::move(call));
  if (OnCall) OnCall(calls_.back());
}

std::int32_t HostModel::CreateButton(PluginCallback click) {
  RibbonButton button;
  // Ids from 101 on, so that a caller passing on a constant shows.
  button.Id = static_cast<std::int32_t>(buttons_.size()) + 101;
  button.Click = click;
  buttons_.push_back(button);
  return button.Id;
}

RibbonButton* HostModel::FindButton(std::int32_t id) {
  for (RibbonButton& button : buttons_) {
    if (button.Id == id) return &button;
  }
  return nullptr;
}

HostModel& TheHostModel() {
  static HostModel model;
  return model;
}

}  // namespace devhost
