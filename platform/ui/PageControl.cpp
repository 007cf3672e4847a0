/*
 * Keeps an ordered list of tab sheets over the system tab control, with one active sheet shown and
 * every other sheet hidden. Sheets join and leave through InsertPage and RemovePage, which keep
 * the list and each sheet's back pointer in step. UpdateTabs rebuilds the tab items from the
 * sheets whose tab is visible, so a tab index counts only those sheets while a page index counts
 * every sheet. Clicks arrive as reflected WM_NOTIFY: TCN_SELCHANGING asks OnChanging and
 * TCN_SELCHANGE switches the sheet.
 */
#include "ui/PageControl.h"

#include <commctrl.h>

#include <algorithm>

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  // A sheet starts hidden, and ShowActive shows only the active one; alClient makes it fill the
  // page control's AlignRect.
  SetVisibleFlag(false);
  SetAlign(alClient);
}

void TTabSheet::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.ExStyle |= WS_EX_CONTROLPARENT;  // Tab walks into the sheet
}

TTabSheet::~TTabSheet() {
  // RemovePage also picks another active page when this one was active.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == pageControl_) return;
  // The sheet leaves its old control first, so it is only ever in one list; InsertPage appends it
  // and sets pageControl_.
  if (pageControl_) pageControl_->RemovePage(this);
  if (pageControl) pageControl->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  // Hidden tabs are counted here: with sheets A, B (tab hidden) and C, C has PageIndex 2 but
  // TabIndexOf 1.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool value) {
  if (value == tabVisible_) return;
  tabVisible_ = value;
  if (pageControl_) pageControl_->UpdateTabs();
}

void TTabSheet::SetText(const UnicodeString& text) {
  TWinControl::SetText(text);
  if (pageControl_) pageControl_->UpdateTabs();
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 289, 193); }

TPageControl::~TPageControl() {
  // The back pointers are cleared so that sheets destroyed after this control do not call
  // RemovePage on it.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

void TPageControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = WC_TABCONTROLW;
  params.ExStyle |= WS_EX_CONTROLPARENT;  // Tab walks into the pages
  params.Style |= TCS_FOCUSONBUTTONDOWN;
  // The row is a tab stop only while some tab shows; UpdateTabs keeps this bit in step afterwards.
  if (TabShows()) params.Style |= WS_TABSTOP;
  if (style_ != tsTabs) params.Style |= TCS_BUTTONS;
  if (style_ == tsFlatButtons) params.Style |= TCS_FLATBUTTONS;
  if (tabPosition_ == tpBottom) params.Style |= TCS_BOTTOM;
}

void TPageControl::HandleCreated() { UpdateTabs(); }

void TPageControl::SetStyle(TTabStyle style) {
  if (style == style_) return;
  style_ = style;
  if (HandleAllocated()) {
    SetWindowStyleBit(TCS_BUTTONS, style != tsTabs);
    SetWindowStyleBit(TCS_FLATBUTTONS, style == tsFlatButtons);
    Realign();
  }
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  page->SetParent(this);
  UpdateTabs();
  // The first page added becomes the active one.
  if (!active_) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  const size_t index = static_cast<size_t>(it - pages_.begin());
  pages_.erase(it);
  page->pageControl_ = nullptr;
  if (active_ == page) {
    active_ = nullptr;
    // The next page takes the removed one's place. Removing the active index 0 of 3 activates the
    // former index 1. Removing the active index 2 of 3 gives min(2, 1) = 1, the new last page.
    if (!pages_.empty()) SetActivePage(pages_[std::min(index, pages_.size() - 1)]);
  }
  UpdateTabs();
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  // An index out of range gives no active page, and every sheet hides.
  SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another page control is ignored.
  if (page && page->pageControl_ != this) return;
  // An active page that was hidden meanwhile is shown again.
  if (page && page == active_ && page->Visible()) return;  // on show already: no relayout
  active_ = page;
  ShowActive();
}

// The active sheet shows, every other one hides; the tab row follows.
void TPageControl::ShowActive() {
  // Alignment is held off until every sheet's visibility is set.
  DisableAlign();
  for (TTabSheet* p : pages_)
    if (p != active_) p->SetVisible(false);
  if (active_) {
    active_->SetVisible(true);
    active_->BringToFront();
  }
  EnableAlign();
  if (handle_) {
    // The selected tab follows the active page; TabIndexOf gives -1 when there is no page or its
    // tab is hidden.
    SendMessageW(handle_, TCM_SETCURSEL, static_cast<WPARAM>(TabIndexOf(active_)), 0);
  }
  Realign();
}

int TPageControl::TabIndexOf(const TTabSheet* page) const {
  int tab = 0;
  for (TTabSheet* p : pages_) {
    if (!p->tabVisible_) continue;
    if (p == page) return tab;
    ++tab;
  }
  return -1;
}

// A row without a tab takes no focus: Tab goes past it into the page.
bool TPageControl::TabShows() const {
  return std::any_of(pages_.begin(), pages_.end(), [](const TTabSheet* p) { return p->tabVisible_; });
}

void TPageControl::UpdateTabs() {
  if (handle_) {
    SetWindowStyleBit(WS_TABSTOP, TabShows());
    // Every item is reinserted, so order and captions follow pages_. The caption is copied into a
    // local first because pszText needs a writable buffer that lives through the send.
    SendMessageW(handle_, TCM_DELETEALLITEMS, 0, 0);
    int tab = 0;
    for (TTabSheet* p : pages_) {
      if (!p->tabVisible_) continue;
      UnicodeString caption = p->Caption();
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = caption.data();
      SendMessageW(handle_, TCM_INSERTITEMW, static_cast<WPARAM>(tab++), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(handle_, TCM_SETCURSEL, static_cast<WPARAM>(TabIndexOf(active_)), 0);
  }
  // The tab row's size changes AlignRect, so the sheets realign even without a window.
  Realign();
  Invalidate();
}

TRect TPageControl::AlignRect() const {
  const bool anyTab = std::any_of(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->tabVisible_; });
  if (!handle_) return ClientRect();
  RECT r;
  GetClientRect(handle_, &r);
  // Without tabs the sheets take the whole client area.
  if (!anyTab) return Rect(r.left, r.top, r.right, r.bottom);
  SendMessageW(handle_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  if (style_ == tsTabs) InflateRect(&r, 1, 1);
  // max keeps the rectangle from inverting when the control is too small for its tabs.
  return Rect(r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom));
}

bool TPageControl::CanChange() {
  bool allow = true;
  // Without a handler the change is allowed; the handler refuses by setting allow to false.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

bool TPageControl::SelectTabByUser(int tabIndex) {
  TTabSheet* target = nullptr;
  int tab = 0;
  for (TTabSheet* p : pages_) {
    if (!p->tabVisible_) continue;
    // tabIndex skips hidden tabs: with A, B (tab hidden) and C, index 1 picks C.
    if (tab++ == tabIndex) target = p;
  }
  // Neither event fires for a tab out of range or for the current page.
  if (!target || target == active_) return false;
  if (!CanChange()) return false;
  SetActivePage(target);
  if (OnChange) OnChange(this);
  return true;
}

bool TPageControl::HandleReflected(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  if (msg != WM_NOTIFY) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case TCN_SELCHANGING:
      // TRUE keeps the present tab.
      result = CanChange() ? FALSE : TRUE;
      return true;
    case TCN_SELCHANGE: {
      // The notification carries no index, so the new selection is read from the control and
      // mapped back past the hidden tabs.
      const int tab = static_cast<int>(SendMessageW(handle_, TCM_GETCURSEL, 0, 0));
      int index = 0;
      for (TTabSheet* p : pages_) {
        if (!p->tabVisible_) continue;
        if (index++ == tab) {
          SetActivePage(p);
          break;
        }
      }
      if (OnChange) OnChange(this);
      result = 0;
      return true;
    }
    default:
      break;
  }
  return false;
}

LRESULT TPageControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE) {
    const LRESULT r = TWinControl::WndProc(msg, wParam, lParam);
    // The base handles the size change first, and then the sheets take the new AlignRect.
    Realign();
    return r;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}
