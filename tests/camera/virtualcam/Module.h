#pragma once
// The DLL's count of live objects and server locks (DllCanUnloadNow).

#include <windows.h>

namespace virtualcam {
void ModuleAddRef();
void ModuleRelease();
HMODULE ModuleHandle();
}  // namespace virtualcam
