#pragma once
// Where the plug-in finds its own files.

#include <windows.h>

#include "rtl/UnicodeString.h"

// The folder of module's file, without a final backslash. A name without
// any backslash is returned whole; an unreadable name gives "".
UnicodeString get_dll_path(HMODULE module);

// The ribbon icon "velkaro.png": next to the library when there, else in
// the temporary folder, written there from the ICONO_TESSAL resource of
// module when missing. Raises when it cannot be written.
UnicodeString LocateButtonIcon(HMODULE module);
