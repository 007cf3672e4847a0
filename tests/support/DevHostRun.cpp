/*
 * Starts devhost.exe from the test program's folder as a child process and waits for it within a
 * time limit, turning a hang into the exit code -1. It also reads back the UTF-8 call log that
 * devhost writes, split into wide lines.
 */
#include "DevHostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

#include "ScratchFolder.h"

std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

int RunDevHost(const std::wstring& args, unsigned long timeoutMs) {
  std::wstring command = Quote(ExecutableFolder() + L"\\devhost.exe") + L" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The command line is passed through a writable buffer because CreateProcessW may change it in
  // place.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start devhost.exe (error " << GetLastError() << ")";
    return -1;
  }
  // Only the process handle is needed to wait, so the thread handle is closed at once.
  CloseHandle(process.hThread);
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    // After a timeout the process is ended and given up to 5 s to go before its handle is closed.
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
    code = static_cast<DWORD>(-1);
  } else {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::vector<std::wstring> ReadLogLines(const std::wstring& path) {
  const std::string text = ReadFileBytes(path);
  // A first call measures the wide length; an empty or unconvertible file gives 0, and the result
  // is then an empty list.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  std::vector<std::wstring> lines;
  std::wistringstream in(wide);
  // Lines are split at '\n' only, so a '\r' in front of it stays in the line.
  for (std::wstring line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
