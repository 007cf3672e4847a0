#pragma once
// The navigator: a row of buttons that move through and edit the dataset
// of a data source. BeforeAction runs before a button's action and may
// stop it by raising EAbort (which nobody reports).

#include <functional>
#include <memory>
#include <vector>

#include "ui/Button.h"
#include "ui/DBControl.h"
#include "ui/Panel.h"

enum TNavigateBtn {
  nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh
};
using TNavButtonSet = unsigned;  // bit (1 << TNavigateBtn)
constexpr TNavButtonSet NavBit(TNavigateBtn b) { return 1u << b; }
constexpr TNavButtonSet AllNavButtons = (1u << (nbRefresh + 1)) - 1;

using TNavigateBtnEvent = std::function<void(TObject* sender, TNavigateBtn button)>;

class TDBNavigator : public TWinControl {
 public:
  explicit TDBNavigator(TComponent* owner);
  ~TDBNavigator() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TNavButtonSet VisibleButtons() const { return visible_; }
  void SetVisibleButtons(TNavButtonSet buttons);
  // Asks "Delete record?" before deleting (through the modal seam).
  bool ConfirmDelete = true;

  // What a click on button does: BeforeAction, the action, OnClick.
  void BtnClick(TNavigateBtn button);
  // The button's window, or null when it is not visible.
  TButton* Button(TNavigateBtn button) const;
  bool ButtonEnabled(TNavigateBtn button) const;

  TNavigateBtnEvent BeforeAction;
  TNavigateBtnEvent OnNavClick;

 protected:
  void Resized() override;

 private:
  class Link;
  class NavButton;
  void Arrange();
  void UpdateButtons();
  std::unique_ptr<Link> link_;
  std::vector<NavButton*> buttons_;  // children, one per TNavigateBtn
  TNavButtonSet visible_ = AllNavButtons;
};
