#include "ui/DateTimePicker.h"

#include <commctrl.h>

#include <cmath>

namespace {

SYSTEMTIME ToSystemTime(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(p.Year);
  st.wMonth = static_cast<WORD>(p.Month);
  st.wDay = static_cast<WORD>(p.Day);
  st.wHour = static_cast<WORD>(p.Hour);
  st.wMinute = static_cast<WORD>(p.Minute);
  st.wSecond = static_cast<WORD>(p.Second);
  return st;
}

TDateTime FromSystemTime(const SYSTEMTIME& st) {
  TDateTimeParts p;
  p.Year = st.wYear;
  p.Month = st.wMonth;
  p.Day = st.wDay;
  p.Hour = st.wHour;
  p.Minute = st.wMinute;
  p.Second = st.wSecond;
  return EncodeDateTime(p);
}

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner), value_(Now()) {
  SetColor(clWindow);
  SetBounds(0, 0, 186, 21);
}

void TDateTimePicker::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = DATETIMEPICK_CLASSW;
  params.Style |= WS_TABSTOP | DTS_SHORTDATEFORMAT;
}

void TDateTimePicker::HandleCreated() { ShowValue(); }

// An empty picker shows a blank in place of the date: a format made of
// one quoted blank.
void TDateTimePicker::ShowValue() {
  if (!handle_) return;
  updating_ = true;
  if (empty_) {
    SendMessageW(handle_, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"' '"));
  } else {
    SendMessageW(handle_, DTM_SETFORMATW, 0, 0);
    SYSTEMTIME st = ToSystemTime(value_);
    SendMessageW(handle_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }
  updating_ = false;
}

// The picker tells of every change (DTN_DATETIMECHANGE): value_ is
// always what it shows.
TDateTime TDateTimePicker::DateTime() const { return value_; }

// Both setters leave the box alone when it shows that already: the system
// picker is slow to set, and data-aware pickers set it on every reopen.
void TDateTimePicker::SetDateTime(TDateTime value) {
  if (!empty_ && value == value_) return;
  value_ = value;
  empty_ = false;
  ShowValue();
}

void TDateTimePicker::SetEmpty() {
  if (empty_) return;
  empty_ = true;
  ShowValue();
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

bool TDateTimePicker::HandleReflected(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  if (msg != WM_NOTIFY || updating_) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->code == DTN_DATETIMECHANGE) {
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
    if (change->dwFlags == GDT_VALID) {
      value_ = FromSystemTime(change->st);
      if (empty_) {
        empty_ = false;
        ShowValue();
      }
      Change();
    }
    result = 0;
    return true;
  }
  return false;
}
