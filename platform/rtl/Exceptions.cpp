/*
 * Builds exception messages: each Exception keeps its text with a UTF-8 copy for what(), and
 * Windows error codes become the system's wording.
 */
#include "rtl/Exceptions.h"

#include <windows.h>

// utf8_ reads message_, not the moved-from parameter; this works because message_ is declared
// before utf8_.
Exception::Exception(UnicodeString message)
    : message_(std::move(message)), utf8_(UnicodeToUtf8(message_)) {}

UnicodeString ExceptionMessage(const std::exception& error) {
  if (auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return Utf8ToUnicode(error.what());
}

UnicodeString SysErrorMessage(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  UnicodeString text = size ? UnicodeString(buffer, size) : L"Error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  // Strips the line breaks and trailing period that system texts end with.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
    text.pop_back();
  return text;
}
