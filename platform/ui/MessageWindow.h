#pragma once
// Hidden windows that deliver their messages to a function: the way a
// plain object receives messages posted to it from another thread.

#include <windows.h>

#include <functional>

#include "ui/Controls.h"

using TWndMethod = std::function<void(TMessage& message)>;

// Makes a hidden message-only window of the calling thread whose messages
// go to method. The method sets Result (0 unless it does) and calls
// DefWindowProc itself for what it does not handle. An exception that
// leaves the method is reported by the application object.
HWND AllocateHWnd(TWndMethod method);
// Destroys a window made by AllocateHWnd (null is ignored).
void DeallocateHWnd(HWND window);
// Unregisters the class of those windows (none may be left); the next
// AllocateHWnd registers it anew.
void UnregisterMessageWindowClass();
