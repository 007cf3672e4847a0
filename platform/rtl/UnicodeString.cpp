/*
 * Converts between UTF-16 and narrow text. UTF-8 input and ANSI output go through the Win32
 * conversion calls, and UTF-8 output is encoded by hand. Case mapping works on a copy with
 * CharUpperBuffW or CharLowerBuffW.
 */
#include "rtl/UnicodeString.h"

#include <windows.h>

#include <cstdint>

namespace {

std::string WideToCodePage(std::wstring_view text, UINT codePage) {
  // A zero-length input never reaches the two-pass size query.
  if (text.empty()) return {};
  // The first call, with a null buffer, returns the byte count needed. The second call fills a
  // string of exactly that size.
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

std::string UnicodeToUtf8(std::wstring_view text) {
  // Written out here rather than left to the system, so that an unpaired
  // surrogate becomes U+FFFD on every system alike: a text stored under it
  // is found again by the same text.
  std::string out;
  // Every UTF-16 unit yields at least one byte, so the input length is a lower bound for the
  // output.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // A high surrogate followed by a low one forms one code point, and ++i consumes the low half.
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

AnsiString UnicodeToAnsi(std::wstring_view text) { return WideToCodePage(text, CP_ACP); }

UnicodeString UpperCase(std::wstring_view text) {
  UnicodeString out(text);
  // The call is skipped for empty text and given the length explicitly, so embedded nulls are
  // mapped too.
  if (!out.empty()) CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

UnicodeString LowerCase(std::wstring_view text) {
  UnicodeString out(text);
  if (!out.empty()) CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

UnicodeString IntToStr(long long value) { return std::to_wstring(value); }
