/*
 * Converts between calendar parts and day-count doubles by way of whole day numbers counted from
 * 0001-01-01, and reads and writes the ISO texts. EncodeDate and DecodeDateTime both shift by
 * kEpochDay, so a value's integer part is its day relative to 1899-12-30 and the magnitude of its
 * fraction is the time of day. The parser validates every part before encoding, so
 * TryIsoTextToDateTime never reaches the throwing paths of EncodeDateTime.
 */
#include "rtl/DateTime.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

#include "rtl/Exceptions.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Precondition: month is 1 to 12, or days[month - 1] reads outside the table; ValidDate's
  // short-circuit checks the month before this call is made.
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool ValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool ValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

// Days from 0001-01-01 to the given date (proleptic Gregorian calendar).
long long DayNumber(int year, int month, int day) {
  long long y = year - 1;
  // Whole years before this one at 365 days each, plus their leap days: every 4th year, less every
  // 100th, plus every 400th.
  long long days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  // Zero-based: 0001-01-01 is day 0, and 1899-12-31 gives 693594, one more than kEpochDay's
  // 693593, so EncodeDate makes it 1.
  return days + day - 1;
}

const long long kEpochDay = DayNumber(1899, 12, 30);

void DateFromDayNumber(long long number, int& year, int& month, int& day) {
  // 400-year cycles hold 146097 days; walk down from there.
  long long n = number;
  // Example: 693594 is 4 whole cycles (584388 days) with 109206 left, so the walk starts at 1601;
  // stripping 298 years (108842 days) leaves day 364 of 1899, which the month loop turns into 31
  // December.
  long long y = 1 + 400 * (n / 146097);
  n %= 146097;
  while (true) {
    const int length = IsLeapYear(static_cast<int>(y)) ? 366 : 365;
    if (n < length) break;
    n -= length;
    ++y;
  }
  year = static_cast<int>(y);
  month = 1;
  while (n >= DaysInMonth(year, month)) {
    n -= DaysInMonth(year, month);
    ++month;
  }
  day = static_cast<int>(n) + 1;
}

TDateTime FromSystemTime(const SYSTEMTIME& t) {
  return EncodeDateTime({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds});
}

// Reads exactly count digits at text[pos]; advances pos.
bool ReadDigits(const UnicodeString& text, size_t& pos, int count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    const wchar_t c = text[pos + i];
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  pos += count;
  return true;
}

bool ReadChar(const UnicodeString& text, size_t& pos, wchar_t expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  if (!ValidDate(year, month, day))
    throw EConvertError(L"Invalid date: " + std::to_wstring(year) + L"-" + std::to_wstring(month) +
                        L"-" + std::to_wstring(day));
  return static_cast<double>(DayNumber(year, month, day) - kEpochDay);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (!ValidTime(hour, minute, second, millisecond))
    throw EConvertError(L"Invalid time: " + std::to_wstring(hour) + L":" + std::to_wstring(minute) +
                        L":" + std::to_wstring(second));
  // Example: 06:00:00.000 is 21600 seconds, and 21600 / 86400 = 0.25.
  return ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  const TDateTime date = EncodeDate(p.Year, p.Month, p.Day);
  // Example: 1899-12-29 06:00 gives date -1 and time 0.25, so -1.25; DecodeDateTime takes the
  // fraction's magnitude and reads it back as 06:00 of that day.
  const TDateTime time = EncodeTime(p.Hour, p.Minute, p.Second, p.Millisecond);
  // Before the epoch the fraction still counts forward within the day.
  return date >= 0 ? date + time : date - time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  // Whole milliseconds since the epoch, the time part always positive.
  const double days = std::trunc(value);
  // fabs undoes the sign that EncodeDateTime gives pre-epoch fractions; llround rounds to the
  // nearest millisecond.
  long long ms = std::llround(std::fabs(value - days) * kMsPerDay);
  long long dayNumber = static_cast<long long>(days) + kEpochDay;
  // Rounding can reach a whole day, e.g. a fraction of 0.9999999999 rounds to 86400000 ms, which
  // becomes 00:00 of the next day.
  if (ms >= static_cast<long long>(kMsPerDay)) {
    ms -= static_cast<long long>(kMsPerDay);
    dayNumber += 1;  // the time of day overflowed into the next calendar day
  }
  TDateTimeParts parts;
  DateFromDayNumber(dayNumber, parts.Year, parts.Month, parts.Day);
  parts.Millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.Second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.Minute = static_cast<int>(ms % 60);
  parts.Hour = static_cast<int>(ms / 60);
  return parts;
}

TDateTime Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return FromSystemTime(t);
}

TDateTime Date() { return std::trunc(Now()); }

UnicodeString DateTimeToIsoText(TDateTime value) {
  // Seconds are rounded, so 23:59:59.7 shows as the next day's 00:00:00.
  const TDateTimeParts p = DecodeDateTime(value + (value >= 0 ? 0.5 : -0.5) / 86400.0);
  // The half second is pushed in the value's own direction because pre-epoch fractions add time as
  // they grow more negative, so both signs round the time upward.
  wchar_t text[32];
  std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                p.Second);
  return text;
}

UnicodeString DateToIsoText(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  wchar_t text[16];
  std::swprintf(text, 16, L"%04d-%02d-%02d", p.Year, p.Month, p.Day);
  return text;
}

bool TryIsoTextToDateTime(const UnicodeString& input, TDateTime& value) {
  const size_t first = input.find_first_not_of(L" \t");
  if (first == UnicodeString::npos) return false;
  const UnicodeString text = input.substr(first, input.find_last_not_of(L" \t") - first + 1);
  TDateTimeParts p;
  size_t pos = 0;
  // Fixed widths: the year needs exactly four digits and month and day two each, so a one-digit
  // month fails; year 0000 passes here and ValidDate rejects it.
  if (!ReadDigits(text, pos, 4, p.Year) || !ReadChar(text, pos, L'-') ||
      !ReadDigits(text, pos, 2, p.Month) || !ReadChar(text, pos, L'-') ||
      !ReadDigits(text, pos, 2, p.Day))
    return false;
  // Anything after the date must be a blank or T followed by at least hours and minutes; parts
  // never read keep TDateTimeParts' zero defaults.
  if (pos < text.size()) {
    if (text[pos] != L' ' && text[pos] != L'T') return false;
    ++pos;
    if (!ReadDigits(text, pos, 2, p.Hour) || !ReadChar(text, pos, L':') ||
        !ReadDigits(text, pos, 2, p.Minute))
      return false;
    if (pos < text.size()) {
      if (!ReadChar(text, pos, L':') || !ReadDigits(text, pos, 2, p.Second)) return false;
      if (pos < text.size()) {
        if (!ReadChar(text, pos, L'.')) return false;
        // One to three digits of fraction.
        int digits = 0;
        int fraction = 0;
        // Reading stops after three digits, so a fourth digit leaves pos short of the end and the
        // check below rejects the text.
        while (pos < text.size() && digits < 3 && text[pos] >= L'0' && text[pos] <= L'9') {
          fraction = fraction * 10 + (text[pos++] - L'0');
          ++digits;
        }
        if (digits == 0 || pos != text.size()) return false;
        while (digits++ < 3) fraction *= 10;
        // Example: ".5" reads fraction 5 with one digit, and the scaling loop above makes it 500
        // ms.
        p.Millisecond = fraction;
      }
    }
  }
  // Checked here so that EncodeDateTime cannot throw and value is assigned only on success; hour
  // 24, second 60 or 30 February end as false.
  if (!ValidDate(p.Year, p.Month, p.Day) || !ValidTime(p.Hour, p.Minute, p.Second, p.Millisecond))
    return false;
  value = EncodeDateTime(p);
  return true;
}

TDateTime IsoTextToDateTime(const UnicodeString& text) {
  TDateTime value = 0;
  if (!TryIsoTextToDateTime(text, value))
    throw EConvertError(L"'" + text + L"' is not a valid date and time");
  return value;
}
