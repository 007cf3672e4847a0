#include "rtl/UnicodeString.h"

#include <windows.h>

namespace {

std::string WideToCodePage(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

}  // namespace

UnicodeString Utf8ToUnicode(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  UnicodeString out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string UnicodeToUtf8(std::wstring_view text) { return WideToCodePage(text, CP_UTF8); }

AnsiString UnicodeToAnsi(std::wstring_view text) { return WideToCodePage(text, CP_ACP); }

UnicodeString UpperCase(std::wstring_view text) {
  UnicodeString out(text);
  if (!out.empty()) CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

UnicodeString LowerCase(std::wstring_view text) {
  UnicodeString out(text);
  if (!out.empty()) CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

UnicodeString IntToStr(long long value) { return std::to_wstring(value); }
