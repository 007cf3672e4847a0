#pragma once
// Data-aware date pickers: the date of a field (empty for a null value);
// a date the user picks goes into the field at once, putting the dataset
// into edit mode. TwwDBDateTimePicker and TAdvDBDateTimePicker are the
// same control under the names the forms use.

#include "ui/DBControl.h"
#include "ui/DateTimePicker.h"

class TDBDateTimePicker : public TDBControl<TDateTimePicker> {
 public:
  explicit TDBDateTimePicker(TComponent* owner);
  void PaintForRecord(HDC dc, int recNo) override;

 protected:
  void Change() override;

 private:
  void ShowField();
};

class TwwDBDateTimePicker : public TDBDateTimePicker {
 public:
  explicit TwwDBDateTimePicker(TComponent* owner) : TDBDateTimePicker(owner) {
    SetWidth(121);
    TwoDigitYearStart = 1950;
  }
};

class TAdvDBDateTimePicker : public TDBDateTimePicker {
 public:
  using TDBDateTimePicker::TDBDateTimePicker;
};
