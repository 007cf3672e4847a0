#pragma once
// Dates and times as the platform counts them: a TDateTime is a number of
// days since 1899-12-30 00:00, the fraction being the time of day. Texts in
// ISO 8601 form ("YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" for a date alone)
// are how dates travel to and from the database.

#include "rtl/UnicodeString.h"

using TDateTime = double;

struct TDateTimeParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Raises EConvertError when a part is out of range (month 13, 30 February,
// hour 24...).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const TDateTimeParts& parts);
// The parts of value, rounded to the nearest millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);

// The local date and time now; the local date at midnight.
TDateTime Now();
TDateTime Date();

// "YYYY-MM-DD HH:MM:SS" (seconds rounded to the nearest) and "YYYY-MM-DD".
UnicodeString DateTimeToIsoText(TDateTime value);
UnicodeString DateToIsoText(TDateTime value);

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" and
// "YYYY-MM-DD HH:MM:SS.fff", with a blank or a "T" between date and time,
// surrounding blanks ignored. False (value untouched) for anything else,
// invalid dates included.
bool TryIsoTextToDateTime(const UnicodeString& text, TDateTime& value);
// The same, raising EConvertError with the text in the message.
TDateTime IsoTextToDateTime(const UnicodeString& text);
