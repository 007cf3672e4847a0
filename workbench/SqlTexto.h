#pragma once
// SQL texts are built as text: a text value goes in between single quotes
// with its inner single quotes doubled.

#include "rtl/UnicodeString.h"

inline UnicodeString QuotedStr(const UnicodeString& text) {
  UnicodeString quoted = L"'";
  for (const wchar_t c : text) {
    quoted += c;
    if (c == L'\'') quoted += L'\'';
  }
  return quoted + L"'";
}
