/*
 * Path and file helpers over Win32: names are split at the last backslash, slash or colon, and
 * full paths and the temporary folder are read into fixed or two-pass buffers.
 */
#include "rtl/Files.h"

#include "rtl/Exceptions.h"

bool FileExists(const UnicodeString& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

size_t FileNameStart(const UnicodeString& path) {
  const size_t separator = path.find_last_of(L"\\/:");
  return separator == UnicodeString::npos ? 0 : separator + 1;
}

}  // namespace

UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& extension) {
  const size_t dot = path.find_last_of(L'.');
  // A dot before the name's start belongs to a folder, so C:\a.b\file gets the extension appended
  // instead of being cut.
  if (dot == UnicodeString::npos || dot < FileNameStart(path)) return path + extension;
  return path.substr(0, dot) + extension;
}

UnicodeString ExtractFilePath(const UnicodeString& path) { return path.substr(0, FileNameStart(path)); }

UnicodeString ExpandFileName(const UnicodeString& path) {
  if (path.empty()) return {};
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  UnicodeString full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // The sizing call counts the terminator and the second call does not, so a length not below size
  // means the text did not fit.
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

UnicodeString TPath::GetTempPath() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD size = ::GetTempPathW(MAX_PATH + 1, buffer);
  // A result above MAX_PATH is the length the buffer would have needed.
  if (size == 0 || size > MAX_PATH) throw Exception(L"Cannot read the temporary folder: " + SysErrorMessage(GetLastError()));
  return UnicodeString(buffer, size);
}
