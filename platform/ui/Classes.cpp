/*
 * Ownership is linked on both sides: the owner's components_ list and each component's owner_.
 * Free-notification links are likewise stored in both components' notified_ lists. A destructor
 * first tells its notified partners, then destroys its owned components last-first, then leaves
 * its own owner.
 */
#include "ui/Classes.h"

#include <algorithm>

#include "rtl/UnicodeString.h"

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Those who asked to hear of our end forget us first.
  while (!notified_.empty()) {
    TComponent* other = notified_.back();
    notified_.pop_back();
    auto& theirs = other->notified_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, true);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const UnicodeString& name) const {
  if (name.empty()) return nullptr;
  // Names are compared as uppercased copies: "okButton" matches "OKBUTTON".
  const UnicodeString wanted = UpperCase(name);
  for (TComponent* component : components_)
    if (UpperCase(component->name_) == wanted) return component;
  return nullptr;
}

void TComponent::SetName(const UnicodeString& name) {
  if (name == name_) return;
  if (owner_ && !name.empty()) {
    TComponent* other = owner_->FindComponent(name);
    // Finding itself is allowed, so a component may rename "Btn" to "BTN".
    if (other && other != this)
      throw EComponentError(L"A component named " + name + L" already exists");
  }
  name_ = name;
}

void TComponent::InsertComponent(TComponent* component) {
  // Inserting a component into its current owner is a no-op, so no duplicate entry appears.
  if (component->owner_ == this) return;
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // The component is detached before Free, so its destructor's call to RemoveComponent finds
    // nothing left to remove.
    RemoveComponent(last);
    last->Free();
  }
}

void TComponent::Notification(TComponent*, bool) {}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // A repeated request is ignored. A new link is recorded in both components' lists, so either
  // side's end can undo it.
  if (std::find(notified_.begin(), notified_.end(), component) == notified_.end()) {
    notified_.push_back(component);
    component->notified_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  notified_.erase(std::remove(notified_.begin(), notified_.end(), component), notified_.end());
  auto& theirs = component->notified_;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}
