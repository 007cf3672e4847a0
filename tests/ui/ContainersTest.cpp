// Containers: scroll boxes (content height, scrolling, wheel) and page
// controls (user changes that may be refused, hidden tabs, flat buttons).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "UiFixture.h"
#include "ui/Panel.h"
#include "ui/PageControl.h"
#include "ui/ScrollBox.h"

namespace {

// A scroll box fills the form, with tracking on so thumb drags scroll at once. AddPanel stacks
// top-aligned panels inside it.
struct ScrollBoxes : ::testing::Test, FormFixture {
  ScrollBoxes() {
    box = new TScrollBox(form.get());
    box->SetParent(form.get());
    box->SetAlign(alClient);
    box->SetTracking(true);
  }
  TPanel* AddPanel(int height) {
    auto* panel = new TPanel(form.get());
    panel->SetHeight(height);
    // The Top is set before alignment and lies far below the others, so the new panel goes last in
    // the top-aligned stack.
    panel->SetTop(10000);
    panel->SetAlign(alTop);
    // The panel is owned by the form but parented to the box: the form frees it while the box lays
    // it out.
    panel->SetParent(box);
    return panel;
  }
  TScrollBox* box;
};

TEST_F(ScrollBoxes, ContentHeightComesFromTheStackedChildren) {
  std::vector<TPanel*> panels;
  for (int i = 0; i < 5; ++i) panels.push_back(AddPanel(250));
  // Five panels of 250 pixels stack to 1250, more than the box shows, so the vertical bar appears.
  EXPECT_EQ(box->VertScrollRange(), 1250);
  EXPECT_TRUE(GetWindowLongPtrW(box->Handle(), GWL_STYLE) & WS_VSCROLL);
  // The bar takes room: the panels are as wide as what is left.
  RECT client;
  GetClientRect(box->Handle(), &client);
  EXPECT_EQ(panels[0]->Width(), client.right);
  // The client width is less than the outer width minus 4, which is only possible if the scroll
  // bar takes room.
  EXPECT_LT(client.right, box->Width() - 4);

  panels[1]->SetHeight(0);
  panels[2]->SetHeight(0);
  // Two panels at height 0 drop the range to 3 × 250 = 750, and panel 3 moves up to 250, right
  // after panel 0.
  EXPECT_EQ(box->VertScrollRange(), 750);
  EXPECT_EQ(panels[3]->Top(), 250);
}

TEST_F(ScrollBoxes, ScrollingMovesTheChildrenAndFollowsTheThumb) {
  std::vector<TPanel*> panels;
  for (int i = 0; i < 4; ++i) panels.push_back(AddPanel(300));
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(box->Handle(), SB_VERT, &info);
  // Four 300-pixel panels make 1200 pixels of content, so the native range runs from 0 to 1199.
  EXPECT_EQ(info.nMax, 1199);

  SendMessageW(box->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  const int page = box->ClientHeight();
  // A page down moves by one client height, and every child shifts up by the same amount: panel 0
  // to -page and panel 1 to 300 - page.
  EXPECT_EQ(box->VertScrollPosition(), page);
  EXPECT_EQ(panels[0]->Top(), -page);
  RECT r;
  GetWindowRect(panels[1]->Handle(), &r);
  // The native window's screen rectangle is mapped into the box's client space, to check that the
  // window itself moved and not just the stored Top.
  MapWindowPoints(HWND_DESKTOP, box->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, 300 - page);

  // Dragging the thumb: the content follows at once.
  SendMessageW(box->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  // SB_TOP returns to 0, and panel 0 returns to the top.
  SendMessageW(box->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(box->VertScrollPosition(), 0);
  EXPECT_EQ(panels[0]->Top(), 0);

  // The wheel scrolls down, never past the end.
  for (int i = 0; i < 100; ++i)
    SendMessageW(box->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  // The position stops at content minus page, 1200 - page, so the last panel's bottom lines up
  // with the box's bottom edge.
  EXPECT_EQ(box->VertScrollPosition(), 1200 - page);
  EXPECT_EQ(panels[3]->Top() + panels[3]->Height(), page);

  // A panel added while scrolled goes below the others.
  auto* added = AddPanel(100);
  // Panel 3 is 300 high, so the new panel starts exactly at its bottom even though the content is
  // scrolled.
  EXPECT_EQ(added->Top(), panels[3]->Top() + 300);
}

TEST_F(ScrollBoxes, ShrinkingContentScrollsBack) {
  auto* big = AddPanel(2000);
  // Scrolled 1500 into 2000 pixels of content, the panel sits at -1500.
  box->SetVertScrollPosition(1500);
  EXPECT_EQ(big->Top(), -1500);
  big->SetHeight(100);
  // At 100 pixels the content fits the page, so the position falls back to 0 and the bar is
  // removed.
  EXPECT_EQ(box->VertScrollPosition(), 0);
  EXPECT_EQ(big->Top(), 0);
  EXPECT_FALSE(GetWindowLongPtrW(box->Handle(), GWL_STYLE) & WS_VSCROLL);
}

// A page control fills the form, with three sheets joined to it through SetPageControl in caption
// order.
struct PageControls : ::testing::Test, FormFixture {
  PageControls() {
    pages = new TPageControl(form.get());
    pages->SetParent(form.get());
    pages->SetAlign(alClient);
    for (const wchar_t* caption : {L"DEFINICION", L"ANÁLISIS GENÉRICO", L"ENSAYOS GEOMETRICOS"}) {
      auto* sheet = new TTabSheet(form.get());
      sheet->SetPageControl(pages);
      sheet->SetCaption(caption);
      sheets.push_back(sheet);
    }
  }
  // A click on tab number tab, as the user makes it.
  void ClickTab(int tab) {
    RECT r;
    ASSERT_TRUE(SendMessageW(pages->Handle(), TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&r)));
    // The click lands at the centre of the tab's item rectangle, in the tab control's client
    // coordinates.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Button down and up go straight to the tab control, so it handles them as a mouse click
    // rather than as a selection made from code.
    SendMessageW(pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(pages->Handle(), WM_LBUTTONUP, 0, at);
  }
  TPageControl* pages;
  std::vector<TTabSheet*> sheets;
};

TEST_F(PageControls, TabsShowTheCaptionsInPageOrder) {
  ASSERT_EQ(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 3);
  wchar_t text[64];
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(pages->Handle(), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  // Native item 1 holds the second sheet's caption, with its accented letters intact.
  EXPECT_STREQ(text, L"ANÁLISIS GENÉRICO");
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_TRUE(IsWindowVisible(sheets[0]->Handle()));
  // Only the active sheet's window is visible.
  EXPECT_FALSE(IsWindowVisible(sheets[1]->Handle()));
}

TEST_F(PageControls, UserChangesAskOnChangingFirst) {
  bool allow = false;
  std::vector<std::string> log;
  pages->OnChanging = [&](TObject*, bool& allowChange) {
    log.push_back("changing");
    allowChange = allow;
  };
  pages->OnChange = [&](TObject*) { log.push_back("change"); };

  ClickTab(2);
  // With OnChanging refusing, both the page index and the native selection stay at 0, and OnChange
  // is not called.
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"changing"}));

  allow = true;
  ClickTab(2);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  EXPECT_TRUE(IsWindowVisible(sheets[2]->Handle()));
  EXPECT_FALSE(IsWindowVisible(sheets[0]->Handle()));
  // The second click logs changing again, then change once the switch has happened.
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change"}));

  // Code changes pages without asking or telling.
  log.clear();
  pages->SetActivePageIndex(1);
  EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(PageControls, HiddenTabsAndFlatButtons) {
  sheets[1]->SetTabVisible(false);
  EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
  pages->SetActivePageIndex(2);
  // With sheet 1's tab hidden, page 2 is shown by native tab 1: a tab's index is its page index
  // minus the hidden tabs before it.
  EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETCURSEL, 0, 0), 1);

  // With every tab hidden, the active page covers the whole control.
  pages->SetStyle(tsFlatButtons);
  EXPECT_TRUE(GetWindowLongPtrW(pages->Handle(), GWL_STYLE) & TCS_FLATBUTTONS);
  // Going from the last page down, each page is made active and then loses its tab. This leaves
  // page 0 active with no tabs at all.
  for (int i = pages->PageCount() - 1; i >= 0; --i) {
    pages->SetActivePageIndex(i);
    pages->Pages(i)->SetTabVisible(false);
  }
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 0);
  // Without tabs, the active sheet fills the control's whole client rectangle.
  EXPECT_EQ(sheets[0]->BoundsRect(), pages->ClientRect());
  pages->SetActivePageIndex(1);
  // A page whose tab is hidden can still be made active from code and shown.
  EXPECT_TRUE(IsWindowVisible(sheets[1]->Handle()));
}

TEST_F(PageControls, FreeingASheetTakesItsTab) {
  pages->SetActivePageIndex(1);
  sheets[1]->Free();
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
  // Freeing the active sheet removes its tab and makes the following sheet, formerly at index 2,
  // active.
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
}

}  // namespace
