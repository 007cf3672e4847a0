// Alignment and anchors: children of a parent placed by Align (top-aligned
// in the order of their Top), anchored children following a resize, and
// the windows following the objects even when the system refuses a batch.
#include <gtest/gtest.h>

#include <optional>

#include "ImportHook.h"
#include "ui/Controls.h"
#include "ui/Forms.h"

namespace {

class Box : public TWinControl {
 public:
  Box(TComponent* owner, TWinControl* parent, TAlign align, int top, int height) : TWinControl(owner) {
    SetBounds(0, top, 50, height);
    SetAlign(align);
    SetParent(parent);
  }
};

struct LayoutFixture : ::testing::Test {
  LayoutFixture() {
    form = CreateForm<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 400, 300);
  }
  ~LayoutFixture() override { form->Free(); }
  TForm* form;
};

TEST_F(LayoutFixture, TopAlignedStackInOrderOfTopAndClientFillsTheRest) {
  // As a form definition loads: every Top is the designed one until the end.
  form->DisableAlign();
  auto* second = new Box(form, form, alTop, 50, 20);
  auto* first = new Box(form, form, alTop, 10, 30);
  auto* last = new Box(form, form, alTop, 10000, 40);
  auto* bottom = new Box(form, form, alBottom, 0, 25);
  auto* client = new Box(form, form, alClient, 0, 0);
  form->EnableAlign();
  EXPECT_EQ(first->BoundsRect(), Bounds(0, 0, 400, 30));
  EXPECT_EQ(second->BoundsRect(), Bounds(0, 30, 400, 20));
  EXPECT_EQ(last->BoundsRect(), Bounds(0, 50, 400, 40));
  EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 275, 400, 25));
  EXPECT_EQ(client->BoundsRect(), Rect(0, 90, 400, 275));

  form->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(last->BoundsRect(), Bounds(0, 50, 500, 40));
  EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 375, 500, 25));
  EXPECT_EQ(client->BoundsRect(), Rect(0, 90, 500, 375));
}

TEST_F(LayoutFixture, CollapsedPanelsKeepTheirPlaceInTheOrder) {
  auto* a = new Box(form, form, alTop, 0, 30);
  auto* b = new Box(form, form, alTop, 100, 30);
  auto* c = new Box(form, form, alTop, 200, 30);
  b->SetHeight(0);
  c->SetHeight(0);
  EXPECT_EQ(b->Top(), 30);
  EXPECT_EQ(c->Top(), 30);
  // Growing back in reverse order must not swap them.
  c->SetHeight(30);
  b->SetHeight(30);
  EXPECT_EQ(a->Top(), 0);
  EXPECT_EQ(b->Top(), 30);
  EXPECT_EQ(c->Top(), 60);
}

TEST_F(LayoutFixture, SettingTopMovesAControlWithinTheOrder) {
  auto* a = new Box(form, form, alTop, 0, 30);
  auto* b = new Box(form, form, alTop, 10000, 30);
  auto* c = new Box(form, form, alTop, 10000, 30);
  a->SetTop(20000);  // to the end, as code moves a block below others
  EXPECT_EQ(b->Top(), 0);
  EXPECT_EQ(c->Top(), 30);
  EXPECT_EQ(a->Top(), 60);
}

TEST_F(LayoutFixture, HiddenAlignedControlsTakeNoSpace) {
  auto* a = new Box(form, form, alTop, 0, 30);
  auto* b = new Box(form, form, alTop, 100, 30);
  a->Hide();
  EXPECT_EQ(b->Top(), 0);
  a->Show();
  EXPECT_EQ(b->Top(), 30);
}

TEST_F(LayoutFixture, MarginsApplyOnlyWithAlignWithMargins) {
  auto* a = new Box(form, form, alTop, 0, 30);
  a->Margins().SetAll(10);
  EXPECT_EQ(a->BoundsRect(), Bounds(0, 0, 400, 30));
  a->SetAlignWithMargins(true);
  EXPECT_EQ(a->BoundsRect(), Bounds(10, 10, 380, 30));
}

TEST_F(LayoutFixture, AnchorsKeepTheirDistancesWhenTheParentResizes) {
  auto* parent = new Box(form, form, alNone, 0, 100);
  parent->SetBounds(0, 0, 200, 100);
  struct Case {
    TAnchors anchors;
    TRect after;
  } cases[] = {
      {akLeft | akTop, Bounds(20, 10, 50, 30)},
      {AnchorsAll, Bounds(20, 10, 150, 80)},
      {akLeft | akTop | akRight, Bounds(20, 10, 150, 30)},
      {akRight | akBottom, Bounds(120, 60, 50, 30)},
  };
  for (const Case& c : cases) {
    parent->SetBounds(0, 0, 200, 100);
    auto* child = new Box(form, parent, alNone, 10, 30);
    child->SetBounds(20, 10, 50, 30);
    child->SetAnchors(c.anchors);
    parent->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(child->BoundsRect(), c.after) << "anchors " << c.anchors;
    child->Free();
  }
}

TEST_F(LayoutFixture, AnchorsPlacedInAParentWithoutSizeCountFromItsFirstSize) {
  auto* sheet = new Box(form, nullptr, alNone, 0, 0);
  sheet->SetBounds(0, 0, 0, 0);
  auto* grid = new Box(form, sheet, alNone, 16, 313);
  grid->SetBounds(272, 16, 265, 313);
  grid->SetAnchors(AnchorsAll);
  sheet->SetBounds(0, 0, 600, 400);
  EXPECT_EQ(grid->BoundsRect(), Bounds(272, 16, 265, 313));
  sheet->SetBounds(0, 0, 650, 420);
  EXPECT_EQ(grid->BoundsRect(), Bounds(272, 16, 315, 333));
}

TEST_F(LayoutFixture, WindowsFollowTheObjects) {
  auto* a = new Box(form, form, alTop, 0, 30);
  auto* b = new Box(form, form, alClient, 0, 0);
  form->HandleNeeded();
  ASSERT_TRUE(a->HandleAllocated());
  form->SetBounds(0, 0, 320, 200);
  RECT r;
  GetWindowRect(b->Handle(), &r);
  MapWindowPoints(HWND_DESKTOP, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 170);
}

// The layout moves the children's windows in one deferred batch. When the
// system cannot make or grow that batch, every window must still reach its
// place, those deferred before the failure too (a failed DeferWindowPos
// takes the batch with it).
namespace batch_failure {

int joinsBeforeFailure = -1;  // DeferWindowPos calls that succeed first
decltype(&DeferWindowPos) realDeferWindowPos = nullptr;

HDWP WINAPI NoBatch(int) { return nullptr; }

// Fails as the system does when it cannot grow the batch. The batch made
// so far is lost (here: never applied, and left to the process's end).
HDWP WINAPI FailingDeferWindowPos(HDWP batch, HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (joinsBeforeFailure-- == 0) return nullptr;
  return realDeferWindowPos(batch, window, after, x, y, cx, cy, flags);
}

}  // namespace batch_failure

// The window's rectangle in its parent's client area.
TRect WindowBounds(TControl* control) {
  RECT r;
  GetWindowRect(control->Handle(), &r);
  MapWindowPoints(HWND_DESKTOP, control->Parent()->Handle(), reinterpret_cast<POINT*>(&r), 2);
  return Rect(r.left, r.top, r.right, r.bottom);
}

TEST_F(LayoutFixture, WindowsReachTheirPlaceWhenTheMoveBatchFails) {
  auto* top = new Box(form, form, alTop, 0, 30);
  auto* bottom = new Box(form, form, alBottom, 0, 25);
  auto* client = new Box(form, form, alClient, 0, 0);
  form->HandleNeeded();
  struct Case {
    const char* what;
    bool batchFails;
    int joinsBeforeFailure;
  } cases[] = {
      {"no batch can be made", true, -1},
      {"the first window cannot join", false, 0},
      {"the last window cannot join", false, 2},
  };
  const HMODULE self = GetModuleHandleW(nullptr);
  int width = 400;
  for (const Case& c : cases) {
    width += 20;  // every child changes, so all three windows move
    {
      std::optional<ImportHook> noBatch;
      if (c.batchFails) {
        noBatch.emplace(self, "user32.dll", "BeginDeferWindowPos",
                        reinterpret_cast<const void*>(batch_failure::NoBatch));
        ASSERT_TRUE(noBatch->Installed());
      }
      ImportHook defer(self, "user32.dll", "DeferWindowPos",
                       reinterpret_cast<const void*>(batch_failure::FailingDeferWindowPos));
      ASSERT_TRUE(defer.Installed());
      batch_failure::realDeferWindowPos = reinterpret_cast<decltype(&DeferWindowPos)>(defer.Original());
      batch_failure::joinsBeforeFailure = c.joinsBeforeFailure;
      form->SetBounds(0, 0, width, 300);
    }
    const struct {
      const char* name;
      TControl* control;
      TRect bounds;
    } expected[] = {
        {"top", top, Bounds(0, 0, width, 30)},
        {"bottom", bottom, Bounds(0, 275, width, 25)},
        {"client", client, Rect(0, 30, width, 275)},
    };
    for (const auto& e : expected) {
      EXPECT_EQ(e.control->BoundsRect(), e.bounds) << c.what << ": " << e.name;
      EXPECT_EQ(WindowBounds(e.control), e.bounds) << c.what << ": " << e.name;
    }
  }
}

}  // namespace
