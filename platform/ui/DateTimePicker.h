#pragma once
// A date picker over the system's date-and-time picker: a date with a
// drop-down calendar, or no date at all (shown empty).

#include "rtl/DateTime.h"
#include "ui/Controls.h"

class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* owner);

  // The date and time shown; meaningless while Empty().
  TDateTime DateTime() const;
  // Shows value (and ends the empty state). Raises no OnChange.
  void SetDateTime(TDateTime value);
  // No date: the box shows nothing until a date is set or picked.
  bool Empty() const { return empty_; }
  void SetEmpty();

  // The user picked or typed a date.
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Raises OnChange; data-aware pickers write their field here.
  virtual void Change();
  bool updating_ = false;

 private:
  void ShowValue();
  TDateTime value_ = 0;
  bool empty_ = false;
};
