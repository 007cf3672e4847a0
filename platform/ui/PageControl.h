#pragma once
// Page controls over the system's tab control: a set of tab sheets of
// which one shows at a time. Tabs may be hidden (TabVisible); a page
// control whose tabs are all hidden shows its active page over its whole
// area, and only code changes pages then. A change the user asks for
// goes through OnChanging (which may refuse), then OnChange; changes
// made by code raise neither.

#include <functional>
#include <vector>

#include "ui/Controls.h"

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return pageControl_; }
  // Puts the sheet on pageControl (as its last page); null takes it off.
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool value);
  void SetText(const UnicodeString& text) override;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
enum TTabPosition { tpTop, tpBottom };

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);

  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle style);
  TTabPosition TabPosition() const { return tabPosition_; }

  // What a click on tab number tabIndex (counting visible tabs) does:
  // OnChanging, then the change and OnChange. Returns whether it changed.
  bool SelectTabByUser(int tabIndex);
  // The tab index of page (visible tabs counted), -1 when its tab is hidden.
  int TabIndexOf(const TTabSheet* page) const;

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  TRect AlignRect() const override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  // Rebuilds the tab items from the visible pages.
  void UpdateTabs();
  bool TabShows() const;
  void ShowActive();
  bool CanChange();
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
  TTabStyle style_ = tsTabs;
  TTabPosition tabPosition_ = tpTop;
};
