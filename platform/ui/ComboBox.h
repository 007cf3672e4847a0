#pragma once
// Combo boxes over the system's COMBOBOX class: an editable drop-down
// (csDropDown) or a pick-only list (csDropDownList).

#include "ui/Controls.h"
#include "ui/ItemList.h"

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  TItemList& Items() { return items_; }
  // The selected item, -1 for none. Setting it raises no OnChange.
  int ItemIndex() const;
  void SetItemIndex(int index);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count);
  void SetText(const UnicodeString& text) override;

  // The user picked an item or typed.
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  int WindowHeight(int height) const override;
  // Raises OnChange; data-aware combo boxes write their field here.
  virtual void Change();
  // True while code (not the user) changes the text or selection.
  bool updating_ = false;

 private:
  void LoadItems();
  TItemList items_;
  TComboBoxStyle style_ = csDropDown;
  int itemIndex_ = -1;
  int dropDownCount_ = 8;
};
