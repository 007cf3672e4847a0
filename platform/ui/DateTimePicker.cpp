/*
 * Wraps the system date-time picker. value_ holds the date and empty_ says whether a blank shows,
 * and ShowValue pushes both to the window whenever it exists, including right after the window is
 * created. Change notices reflected from the window update value_ and raise Change. When
 * TwoDigitYearStart is set, the user can type a date, which ReadTypedDate reads in the locale's
 * order of day, month and year with that year rule. While ShowValue sets the window, updating_
 * makes every notice go unhandled, so nothing it causes is taken as a user change.
 */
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

// Accepts only real Gregorian dates with years 1 to 9999, and 29 February only in leap years: 2000
// is one, 1900 is not.
bool DiaExiste(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

bool ReadTypedDate(const UnicodeString& text, TDateOrder order, int twoDigitYearStart, TDateTime& value) {
  int numbers[3] = {};
  int digits[3] = {};
  int count = 0;
  bool inNumber = false;
  // Each run of digits makes one number and any other character ends it. A fourth number or a run
  // longer than four digits fails. For example, "31.12.99" gives 31, 12 and 99, each two digits
  // long.
  for (const wchar_t ch : text) {
    if (ch >= L'0' && ch <= L'9') {
      if (!inNumber && ++count > 3) return false;
      inNumber = true;
      if (++digits[count - 1] > 4) return false;
      numbers[count - 1] = numbers[count - 1] * 10 + (ch - L'0');
    } else {
      inNumber = false;
    }
  }
  if (count != 3) return false;
  int year = 0, month = 0, day = 0, yearDigits = 0;
  switch (order) {
    case TDateOrder::MonthDayYear: month = numbers[0]; day = numbers[1]; year = numbers[2]; yearDigits = digits[2]; break;
    case TDateOrder::DayMonthYear: day = numbers[0]; month = numbers[1]; year = numbers[2]; yearDigits = digits[2]; break;
    case TDateOrder::YearMonthDay: year = numbers[0]; month = numbers[1]; day = numbers[2]; yearDigits = digits[0]; break;
  }
  // A year of one or two digits is placed in the hundred years that start at twoDigitYearStart.
  // With 1950, 99 becomes 1999 and 49 becomes 1949, which is below 1950 and so moves on to 2049.
  if (yearDigits <= 2) {
    year += twoDigitYearStart / 100 * 100;
    if (year < twoDigitYearStart) year += 100;
  }
  if (!DiaExiste(year, month, day)) return false;
  value = EncodeDate(year, month, day);
  return true;
}

TDateOrder LocaleDateOrder() {
  wchar_t order[4] = {};
  // LOCALE_IDATE is 0 for month-day-year, 1 for day-month-year and 2 for year-month-day; any other
  // answer, failure included, falls back to month-day-year.
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IDATE, order, 4);
  if (order[0] == L'1') return TDateOrder::DayMonthYear;
  if (order[0] == L'2') return TDateOrder::YearMonthDay;
  return TDateOrder::MonthDayYear;
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner), value_(Now()) {
  SetColor(clWindow);
  SetBounds(0, 0, 186, 21);
}

void TDateTimePicker::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = DATETIMEPICK_CLASSW;
  params.Style |= WS_TABSTOP | DTS_SHORTDATEFORMAT;
  // Typing a date is allowed only when TwoDigitYearStart is nonzero, because HandleReflected
  // answers the typed-text notice only in that case.
  if (TwoDigitYearStart) params.Style |= DTS_APPCANPARSE;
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
    // A null format puts the window back to the short-date format its style asks for.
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
  // A picker that is empty always shows the new value, even one equal to value_.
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
    // A change to no date (GDT_NONE) is consumed but leaves value_ as it was and raises no Change.
    if (change->dwFlags == GDT_VALID) {
      value_ = FromSystemTime(change->st);
      // The user's first pick on an empty picker brings back the normal format so that the date
      // becomes visible.
      if (empty_) {
        empty_ = false;
        ShowValue();
      }
      Change();
    }
    result = 0;
    return true;
  }
  // A date the user typed (DTS_APPCANPARSE): read with our year rule; what
  // cannot be read leaves the date as it was.
  if (header->code == DTN_USERSTRINGW && TwoDigitYearStart) {
    auto* typed = reinterpret_cast<NMDATETIMESTRINGW*>(lParam);
    TDateTime date = value_;
    const bool read = typed->pszUserString &&
                      ReadTypedDate(typed->pszUserString, LocaleDateOrder(), TwoDigitYearStart, date);
    // The typed text supplies only the day and the current time of day is kept; unreadable text
    // hands back value_ as it was, so the window shows no change.
    typed->st = ToSystemTime(read ? std::floor(date) + (value_ - std::floor(value_)) : value_);
    typed->dwFlags = GDT_VALID;
    result = 0;
    return true;
  }
  return false;
}
