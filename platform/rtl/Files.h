#pragma once
// Files, folders and paths. Includes <windows.h> on purpose: TPath's
// GetTempPath shares its name with a Win32 macro, which must then apply to
// every use alike.

#include <windows.h>

#include "rtl/UnicodeString.h"

bool FileExists(const UnicodeString& path);

// The path with its extension replaced by extension (appended when the
// file name has none). extension includes its dot.
UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& extension);

// The folder part of path, with its final backslash ("" when none).
UnicodeString ExtractFilePath(const UnicodeString& path);

// path made full and normalised ("." and ".." resolved, against the
// current folder when relative); "" when the system cannot make it full.
UnicodeString ExpandFileName(const UnicodeString& path);

struct TPath {
  // The system's temporary folder, with its final backslash.
  static UnicodeString GetTempPath();
};
