#pragma once
// Runs devhost.exe (next to the test program) as its own process, for the
// end-to-end tests that drive the plug-in through a scripted walk.

#include <string>
#include <vector>

// text between double quotes, as one command-line argument.
std::wstring Quote(const std::wstring& text);

// Runs devhost.exe with args and returns its exit code, or -1 (after
// ending it) when it did not end within timeoutMs.
int RunDevHost(const std::wstring& args, unsigned long timeoutMs = 60000);

// The lines of a UTF-8 text file (devhost's call log).
std::vector<std::wstring> ReadLogLines(const std::wstring& path);
