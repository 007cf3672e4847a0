/*
 * Holds the two helpers that every data-aware control shares: turning a field value into text and
 * starting a field edit.
 */
#include "ui/DBControl.h"

#include <cstdlib>
#include <cwchar>

UnicodeString FieldValueText(const TFieldValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_wstring(*i);
  if (const auto* d = std::get_if<double>(&value)) {
    wchar_t text[40];
    // The first precision from 1 to 17 digits whose text reads back as the same double is kept;
    // for example, 0.1 stops at one digit.
    for (int digits = 1; digits <= 17; ++digits) {
      std::swprintf(text, 40, L"%.*g", digits, *d);
      if (std::wcstod(text, nullptr) == *d) break;
    }
    return text;
  }
  if (const auto* s = std::get_if<UnicodeString>(&value)) return *s;
  return {};
}

bool BeginFieldEdit(TFieldDataLink& link) {
  bool editing = false;
  try {
    editing = link.CanModify() && link.Edit();
  } catch (...) {
    // The shown value is restored before the error goes on.
    link.Reset();
    throw;
  }
  if (!editing) {
    link.Reset();
    MessageBeep(MB_OK);
  }
  return editing;
}
