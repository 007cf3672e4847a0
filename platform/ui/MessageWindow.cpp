/*
 * Creates hidden message-only windows and routes every message sent to one of them to a TWndMethod
 * kept on the heap in the window's GWLP_USERDATA slot. AllocateHWnd registers the window class on
 * first use, creates the window and stores the method. The window procedure reads the method back,
 * wraps the message in a TMessage and returns the Result the method leaves. DeallocateHWnd clears
 * the slot, frees the method and destroys the window.
 */
#include "ui/MessageWindow.h"

#include <memory>

#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/Boundary.h"

// An entry of the library (ui/Boundary.h) around MessageWindowProcBody.
extern "C" LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

extern "C" LRESULT CALLBACK MessageWindowProcBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const TBoundary boundary;
  auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before AllocateHWnd stores the method, such as the creation messages, get
  // default handling.
  if (!method) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Result starts at 0, so a method that sets nothing answers 0.
  TMessage message{msg, wParam, lParam, 0};
  try {
    (*method)(message);
  } catch (...) {
    // The exception stops here instead of unwinding through the system's dispatch frames, and the
    // message answers the Result set so far.
    Application->HandleException(nullptr);
  }
  return message.Result;
}

namespace {

const wchar_t kClass[] = L"Velkaro.MessageWindow";

bool registered = false;

void RegisterOnce() {
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MessageWindowProc;
  wc.hInstance = ModuleInstance();
  wc.lpszClassName = kClass;
  ATOM atom = RegisterClassExW(&wc);
  // Left behind by an earlier copy of the library: its procedure is gone.
  if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS && UnregisterClassW(kClass, ModuleInstance()))
    atom = RegisterClassExW(&wc);
  // registered stays false, so the next AllocateHWnd tries again.
  if (!atom) throw Exception(L"Cannot register the message window class: " + SysErrorMessage(GetLastError()));
  registered = true;
}

}  // namespace

// A class that still has windows stays registered for the next one.
void UnregisterMessageWindowClass() {
  // If unregistering fails, registered stays true, so RegisterOnce will not register the class
  // twice.
  if (registered && UnregisterClassW(kClass, ModuleInstance())) registered = false;
}

HWND AllocateHWnd(TWndMethod method) {
  RegisterOnce();
  HWND hwnd = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(), nullptr);
  if (!hwnd) throw Exception(L"Cannot create a message window: " + SysErrorMessage(GetLastError()));
  // The method moves to the heap only after the window exists; release hands its ownership to the
  // window's slot.
  auto owned = std::make_unique<TWndMethod>(std::move(method));
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owned.release()));
  return hwnd;
}

void DeallocateHWnd(HWND window) {
  if (!window) return;
  std::unique_ptr<TWndMethod> method(reinterpret_cast<TWndMethod*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
  // The slot is cleared before DestroyWindow, so the messages sent while the window is destroyed
  // get default handling; the unique_ptr frees the method on return.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}
