// Ownership: owned components die with their owner, last added first,
// and leave their owner's list when freed on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Classes.h"

namespace {

// Writes its name to a shared log when destroyed, so a test can read the order of destruction.
class Recorder : public TComponent {
 public:
  Recorder(TComponent* owner, std::wstring name, std::vector<std::wstring>& log)
      : TComponent(owner), log_(log) {
    SetName(name);
  }
  ~Recorder() override { log_.push_back(Name()); }

 private:
  // A reference, so the log must outlive every Recorder that writes to it.
  std::vector<std::wstring>& log_;
};

TEST(Component, OwnerDestroysOwnedInReverseOrder) {
  std::vector<std::wstring> log;
  auto* owner = new Recorder(nullptr, L"Owner", log);
  new Recorder(owner, L"A", log);
  auto* b = new Recorder(owner, L"B", log);
  // B1 is owned by B, not by owner, so owner counts only A, B and C.
  new Recorder(b, L"B1", log);
  new Recorder(owner, L"C", log);
  ASSERT_EQ(owner->ComponentCount(), 3);
  // Freeing the owner destroys everything it owns. The expected log has C, B, A, with B1 right
  // after B because B frees its own components after logging.
  owner->Free();
  // Each logs in its own destructor, before its owned components go.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"Owner", L"C", L"B", L"B1", L"A"}));
}

TEST(Component, FreedComponentLeavesItsOwner) {
  std::vector<std::wstring> log;
  TComponent owner(nullptr);
  new Recorder(&owner, L"A", log);
  auto* b = new Recorder(&owner, L"B", log);
  new Recorder(&owner, L"C", log);
  // B is freed on its own. The owner must drop it from its list and keep A and C in their order.
  b->Free();
  ASSERT_EQ(owner.ComponentCount(), 2);
  EXPECT_EQ(owner.Components(0)->Name(), L"A");
  EXPECT_EQ(owner.Components(1)->Name(), L"C");
  EXPECT_EQ(owner.FindComponent(L"B"), nullptr);
}

TEST(Component, FindComponentIgnoresCaseAndNamesAreUnique) {
  TComponent owner(nullptr);
  auto* button = new TComponent(&owner);
  button->SetName(L"FotoElementoButton");
  EXPECT_EQ(owner.FindComponent(L"fotoelementobutton"), button);
  // An empty name finds nothing.
  EXPECT_EQ(owner.FindComponent(L""), nullptr);
  auto* other = new TComponent(&owner);
  // The clash is detected regardless of case, and the failed SetName leaves the name empty.
  EXPECT_THROW(other->SetName(L"FOTOELEMENTOBUTTON"), EComponentError);
  EXPECT_EQ(other->Name(), L"");
  // Once the first is gone, its name is free again.
  button->Free();
  other->SetName(L"FotoElementoButton");
  EXPECT_EQ(owner.FindComponent(L"FotoElementoButton"), other);
}

TEST(Component, FreeNotificationTellsOfTheEnd) {
  class Watcher : public TComponent {
   public:
    using TComponent::TComponent;
    TComponent* watched = nullptr;
    void Notification(TComponent* component, bool removing) override {
      if (removing && component == watched) watched = nullptr;
    }
  };
  Watcher watcher(nullptr);
  auto* source = new TComponent(nullptr);
  watcher.watched = source;
  // Neither component owns the other. FreeNotification makes source call watcher's Notification
  // with removing set to true when source is freed.
  watcher.FreeNotification(source);
  source->Free();
  EXPECT_EQ(watcher.watched, nullptr);
}

}  // namespace
