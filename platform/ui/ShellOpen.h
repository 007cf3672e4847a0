#pragma once
// Hands documents to the shell (ShellExecuteW), through one replaceable
// seam so that tests record the request and launch nothing.

#include <windows.h>

#include "rtl/UnicodeString.h"

// What ShellExecuteW gets; empty texts are passed as null.
struct TShellExecuteRequest {
  HWND Owner = nullptr;
  UnicodeString Operation;
  UnicodeString File;
  UnicodeString Parameters;
  UnicodeString Directory;
  int ShowCommand = SW_SHOWNORMAL;
};

class TShellSeam {
 public:
  virtual ~TShellSeam() = default;
  // Returns what ShellExecuteW returns (above 32 on success).
  virtual HINSTANCE Execute(const TShellExecuteRequest& request);
};

// Installs seam (null restores the default) and returns the previous one.
TShellSeam* SetShellSeam(TShellSeam* seam);
TShellSeam& ShellSeam();
