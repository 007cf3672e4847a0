/*
 * Helpers that let tests check which window is active and in the foreground. UseOwnDesktop stores
 * a desktop in ownDesktop. OtherThreadWindow's thread reads it, so its window is created on that
 * same desktop. BringToFront and DescribeForeground act on the calling thread. DocumentedModal
 * disables an owner and enables it again around a callback.
 */
#include "Foreground.h"

namespace {

HDESK ownDesktop = nullptr;

}  // namespace

bool UseOwnDesktop() {
  // The process id in the name lets test programs that run side by side each make a desktop of
  // their own.
  const std::wstring name = L"velkaro-test-" + std::to_wstring(GetCurrentProcessId());
  ownDesktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  return ownDesktop && SetThreadDesktop(ownDesktop);
}

OtherThreadWindow::OtherThreadWindow() {
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &OtherThreadWindow::Run, this, 0, &threadId_);
  // The manual-reset event is set by Run once the window exists, so Handle() is ready when the
  // constructor returns (or after 10 s at most).
  if (thread_ && ready_) WaitForSingleObject(ready_, 10000);
}

OtherThreadWindow::~OtherThreadWindow() {
  if (thread_) {
    // WM_QUIT makes GetMessageW return 0, ending the loop so the thread destroys its own window.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
  }
  if (ready_) CloseHandle(ready_);
}

DWORD WINAPI OtherThreadWindow::Run(void* data) {
  auto* self = static_cast<OtherThreadWindow*>(data);
  // The thread moves to the test desktop before it makes any window there, as SetThreadDesktop
  // requires.
  if (ownDesktop) SetThreadDesktop(ownDesktop);
  HWND window = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                200, nullptr, nullptr, nullptr, nullptr);
  self->window_ = window;
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the owner may post to it
  SetEvent(self->ready_);
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (window) DestroyWindow(window);
  return 0;
}

bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  MSG message;
  // Pumping lets the activation messages be handled before the result is checked.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return GetForegroundWindow() == window && GetActiveWindow() == window;
}

std::string DescribeForeground() {
  HWND front = GetForegroundWindow();
  if (!front) return "none";
  wchar_t text[128] = {};
  GetWindowTextW(front, text, 128);
  std::string narrow = "\"";
  // Characters outside ASCII become '?', and titles are cut at 127 characters.
  for (const wchar_t* c = text; *c; ++c) narrow += *c < 128 ? static_cast<char>(*c) : '?';
  return narrow + "\"" + (GetWindowThreadProcessId(front, nullptr) == GetCurrentThreadId() ? "" : " of another thread");
}

void DocumentedModal(HWND owner, const std::function<void()>& whileOpen) {
  // EnableWindow returns zero when the window was enabled before, so disabledOwner is true only
  // when this call disabled it.
  const bool disabledOwner = owner && IsWindowEnabled(owner) && !EnableWindow(owner, FALSE);
  HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, L"STATIC", L"box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 200,
                             100, owner, nullptr, nullptr, nullptr);
  if (whileOpen) whileOpen();
  if (disabledOwner) EnableWindow(owner, TRUE);
  if (box) DestroyWindow(box);
}
