#pragma once
// TComponent, the root of owned components (TObject itself is in
// rtl/Object.h). A component may have an owner that destroys it; the owner
// keeps its owned components in a list, in the order they were added, and
// destroys them in reverse order.

#include <functional>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Object.h"
#include "rtl/UnicodeString.h"

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  // The owned component of that name (compared without regard to case), or null.
  TComponent* FindComponent(const UnicodeString& name) const;

  const UnicodeString& Name() const { return name_; }
  // Raises EComponentError when a sibling owned by the same owner already
  // has the name (case-insensitively); an empty name is always accepted.
  virtual void SetName(const UnicodeString& name);

  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t tag) { tag_ = tag; }

  // Moves the component from its present owner (if any) to newOwner's list.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  // Destroys every owned component, the last added first.
  void DestroyComponents();

 protected:
  // Told when a component this one refers to is about to be destroyed
  // (see FreeNotification), so references can be cleared.
  virtual void Notification(TComponent* component, bool removing);

 public:
  // Asks to be notified when component is destroyed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> notified_;
  UnicodeString name_;
  std::intptr_t tag_ = 0;
};
