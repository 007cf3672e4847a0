/*
 * File helpers for tests. ScratchFolder makes a uniquely named folder under the system temporary
 * folder and removes it with everything in it when destroyed. TempFolderOverride points TMP and
 * TEMP at a folder and puts back their earlier state afterwards. BaseTemp is read during static
 * initialization, so scratch folders stay under the real temporary folder even while an override
 * is in force. The remaining functions read, write and list files, find the executable's folder
 * and format the local date.
 */
#include "ScratchFolder.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Captured before any test changes TMP or TEMP.
const std::wstring& BaseTemp() {
  // The lambda runs once, on first use, and its result is kept for the life of the program.
  static const std::wstring base = [] {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD size = GetTempPathW(MAX_PATH + 1, buffer);
    // GetTempPathW returns the needed size when the buffer is too small, so a size above MAX_PATH
    // means the path did not fit.
    if (size == 0 || size > MAX_PATH) throw std::runtime_error("no temporary folder");
    // The path ends in a backslash, which is why names are appended to it without a separator.
    return std::wstring(buffer, size);
  }();
  return base;
}
// Initializing this global calls BaseTemp during static initialization, before any test runs.
const std::wstring& earlyBase = BaseTemp();

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // Clearing the attributes first lets read-only files be deleted; failures are ignored and
        // the folder is removed last.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    // The process id keeps parallel test programs apart; the shared atomic counter keeps folders
    // within one process apart.
    path_ = BaseTemp() + L"velkaro-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++);
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
    // A name that is already taken (for example left over from an earlier run with the same
    // process id) is retried with the next counter value; any other error throws.
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create a scratch folder");
  }
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::wstring ScratchFolder::MakeFolder(const std::wstring& name) const {
  const std::wstring path = *this / name;
  // It throws if the subfolder already exists.
  if (!CreateDirectoryW(path.c_str(), nullptr)) throw std::runtime_error("cannot create a scratch subfolder");
  return path;
}

bool FileExistsW(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A directory is reported as not existing.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read a test file");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so failures to open and to write both throw; an
  // existing file is truncated first.
  if (!out) throw std::runtime_error("cannot write a test file");
}

std::wstring ExecutableFolder() {
  wchar_t buffer[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  // A result of MAX_PATH means the path was truncated, so it is dropped and "." is returned
  // instead.
  std::wstring path(buffer, size < MAX_PATH ? size : 0);
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

namespace {

void Save(const wchar_t* name, bool& present, std::wstring& value) {
  // 32768 characters is the largest value an environment variable can hold, so a size below it
  // means the whole value was read.
  std::wstring buffer(32768, L'\0');
  const DWORD size = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
  present = size > 0 && size < buffer.size();
  value = present ? buffer.substr(0, size) : std::wstring();
}

}  // namespace

TempFolderOverride::TempFolderOverride(const std::wstring& folder) {
  Save(L"TMP", tmp_.Present, tmp_.Value);
  Save(L"TEMP", temp_.Present, temp_.Value);
  SetEnvironmentVariableW(L"TMP", folder.c_str());
  SetEnvironmentVariableW(L"TEMP", folder.c_str());
}

TempFolderOverride::~TempFolderOverride() {
  // Passing null deletes the variable, so one that was absent before is absent again afterwards.
  SetEnvironmentVariableW(L"TMP", tmp_.Present ? tmp_.Value.c_str() : nullptr);
  SetEnvironmentVariableW(L"TEMP", temp_.Present ? temp_.Value.c_str() : nullptr);
}

std::vector<std::wstring> FilesInFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // Only files are listed, sorted by name; a missing folder gives an empty list.
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveFolderAndFiles(const std::wstring& folder) {
  // Subfolders are not removed, and RemoveDirectoryW fails while any remain.
  for (const std::wstring& name : FilesInFolder(folder)) DeleteFileW((folder + L"\\" + name).c_str());
  RemoveDirectoryW(folder.c_str());
}

std::wstring TodayIso() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[16];
  // The year is zero-padded to four digits and the month and day to two, so the ten characters
  // plus the terminator fit in 16.
  swprintf(text, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}
