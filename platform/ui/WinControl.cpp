// TWinControl: the list of children, their windows made and destroyed with
// the parent's, font inheritance and focus. Laying the children out is in
// Layout.cpp.
#include "ui/Controls.h"

#include <algorithm>

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // One DestroyWindow takes the whole window tree; then the children go.
  DestroyHandle();
  ++alignDisabled_;
  while (!controls_.empty()) controls_.back()->Free();
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  TControl::CreateHandle();
  if (!handle_) return;
  // Hidden children (pages not on show, say) get their windows when they
  // are first shown, or when code asks for their handle.
  DisableAlign();
  for (TControl* child : std::vector<TControl*>(controls_))
    if (child->visible_) child->CreateHandle();
  EnableAlign();
  Realign();
}

// One DestroyWindow takes the whole window tree; every control in it
// reads back the state its window kept first.
void TWinControl::DestroyHandle() {
  if (!handle_) return;
  NotifyHandleDestroying(*this);
  TControl::DestroyHandle();
}

void TWinControl::NotifyHandleDestroying(TWinControl& control) {
  for (TControl* child : control.controls_) {
    if (!child->handle_) continue;
    if (auto* container = dynamic_cast<TWinControl*>(child)) NotifyHandleDestroying(*container);
    child->HandleDestroying();
  }
}

void TWinControl::Resized() {
  Realign();
  TControl::Resized();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* child : controls_)
    if (child->parentFont_) child->ParentChanged();
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (Handle()) ::SetFocus(handle_);
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  PlaceInAlignOrder(control);
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  control->parent_ = nullptr;
  if (control->align_ != alNone && control->visible_) Realign();
}
