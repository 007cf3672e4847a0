#pragma once
// The platform's text type: UTF-16 on Windows, as the host and Win32 use it.

#include <string>
#include <string_view>

using UnicodeString = std::wstring;
using AnsiString = std::string;

// UTF-8 <-> UTF-16. Invalid input is replaced, never rejected: an unpaired
// surrogate becomes U+FFFD in UTF-8, and so does a broken UTF-8 sequence in
// UTF-16.
UnicodeString Utf8ToUnicode(std::string_view utf8);
std::string UnicodeToUtf8(std::wstring_view text);

// Narrow text in the system's ANSI code page (characters it lacks become '?').
AnsiString UnicodeToAnsi(std::wstring_view text);

// Locale-aware case mapping of full UTF-16 text (the Windows CharUpperBuffW
// and CharLowerBuffW rules), not an ASCII-only mapping.
UnicodeString UpperCase(std::wstring_view text);
UnicodeString LowerCase(std::wstring_view text);

UnicodeString IntToStr(long long value);
