#pragma once
// A date picker over the system's date-and-time picker: a date with a
// drop-down calendar, or no date at all (shown empty).

#include "rtl/DateTime.h"
#include "ui/Controls.h"

// The order of day, month and year in a typed date.
enum class TDateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// Reads a date typed as three numbers in order, separated by anything but
// digits ("1/2/49", "01-02-1949"). A year of one or two digits falls in the
// hundred years from twoDigitYearStart on (1950: 49 is 2049, 50 is 1950).
// False, value untouched, for anything else or a day that does not exist.
bool ReadTypedDate(const UnicodeString& text, TDateOrder order, int twoDigitYearStart, TDateTime& value);

// The date order of the user's locale.
TDateOrder LocaleDateOrder();

class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* owner);

  // When set (before the window is made), the user may type a whole date,
  // read by ReadTypedDate in the locale's order with two-digit years from
  // this year on; 0 leaves the reading to the system's control.
  int TwoDigitYearStart = 0;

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
