#pragma once
// Field data types and the value a field holds in a record buffer.

#include <cstdint>
#include <variant>
#include <vector>

#include "rtl/UnicodeString.h"

enum TFieldType {
  ftUnknown,
  ftString,    // text with a nominal Size (never enforced on stored text)
  ftMemo,      // text of any length
  ftInteger,   // whole number (held as 64 bits)
  ftLargeint,  // whole number, 64 bits
  ftFloat,     // double
  ftBoolean,   // stored as 0 or 1
  ftDate,      // a date, stored as "YYYY-MM-DD" text
  ftDateTime,  // a date and time, stored as "YYYY-MM-DD HH:MM:SS" text
  ftBlob,      // bytes
};

using TBytes = std::vector<std::uint8_t>;

// One value of a record as SQLite stores it: null, integer, real, text or
// bytes. Fields convert between this and their typed accessors.
using TFieldValue = std::variant<std::monostate, std::int64_t, double, UnicodeString, TBytes>;

inline bool IsNullValue(const TFieldValue& value) {
  return std::holds_alternative<std::monostate>(value);
}

// A readable name of the type ("String", "Integer"...), for messages.
const wchar_t* FieldTypeName(TFieldType type);
