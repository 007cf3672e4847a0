#pragma once
// The window classes of the control library and its one window procedure.
//
// Every control window is of a class this module registers: a plain class
// for the library's own windows, and one superclass per system class
// ("BUTTON", "EDIT", WC_TABCONTROLW...) that remembers the system class's
// procedure. All of them run ControlWindowProc, which finds the control
// through GWLP_USERDATA: bound at WM_NCCREATE, unbound at WM_NCDESTROY
// (TControl::DestroyHandle unbinds before it destroys the window, so the
// messages of the destruction never reach a half-destroyed object).

#include <windows.h>

#include "rtl/UnicodeString.h"

// The module that holds this code: the DLL when built into one.
HINSTANCE ModuleInstance();

// Unregisters the window classes the controls of this module registered;
// the next control registers them anew. Call when no control window is
// left (before the library is freed: the system keeps a library's classes
// after it is gone, pointing at code that is no longer there).
void UnregisterControlClasses();

// A registered class: its name and the procedure that unhandled messages
// go to (the system class's own, or DefWindowProcW).
struct TControlClass {
  UnicodeString Name;
  WNDPROC BaseProc;
};

// Registers (once) the class for controls built on systemClass (null: the
// plain class). Raises Exception when the system class is unknown or the
// class cannot be registered.
const TControlClass& RegisterControlClass(const wchar_t* systemClass);

// The one window procedure of the library's windows: hands every message
// to the bound control's WndProc; no exception leaves it (the
// application's exception report takes them). An entry of the library
// (ui/Boundary.h) around ControlWindowProcBody.
extern "C" LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK ControlWindowProcBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
