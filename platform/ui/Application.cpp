/*
 * A single file-scope TApplication backs the Application pointer. HandleMessage and
 * ProcessMessages peek one message at a time through ProcessMessage. When the queue is empty,
 * HandleMessage calls Idle, and Idle reports handler exceptions through HandleException.
 */
#include "ui/Application.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "rtl/Exceptions.h"
#include "ui/AppEvents.h"
#include "ui/PaintBox.h"
#include "ui/Dialogs.h"

namespace {
TApplication application;
}

TApplication* const Application = &application;

UnicodeString TApplication::Title() const {
  wchar_t path[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  UnicodeString name(path, size);
  // With no separator, npos + 1 wraps to 0 and the whole name is kept. "C:\app\Tool.exe" yields
  // "Tool".
  name = name.substr(name.find_last_of(L"\\/") + 1);
  const size_t dot = name.find_last_of(L'.');
  return dot == UnicodeString::npos ? name : name.substr(0, dot);
}

void TApplication::HandleException(TObject*) noexcept {
  try {
    // This rethrows the exception in flight to choose the report, so the method must be called
    // from a catch block.
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    try {
      ModalSeam().RunMessageBox({Title(), L"Unknown error", mtError, mbOK});
    } catch (...) {
    }
  }
}

void TApplication::ShowException(const std::exception& error) noexcept {
  try {
    UnicodeString text = ExceptionMessage(error);
    // A period is added only when missing: "Disk full" is shown as "Disk full.".
    if (!text.empty() && text.back() != L'.') text += L'.';
    ModalSeam().RunMessageBox({Title(), text, mtError, mbOK});
  } catch (...) {
  }
}

bool TApplication::ProcessMessage(bool& quit) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    quit = true;
    // Reposting WM_QUIT lets an enclosing message loop see it too.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return true;
  }
  // Keyboard navigation between controls of the active window.
  HWND active = GetActiveWindow();
  // Only windows with WS_EX_CONTROLPARENT get IsDialogMessageW's Tab and arrow handling. A message
  // it consumes is not translated or dispatched again.
  if (active && (GetWindowLongPtrW(active, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) &&
      IsDialogMessageW(active, &msg))
    return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  bool quit = false;
  while (!quit && ProcessMessage(quit)) {
  }
}

bool TApplication::HandleMessage() {
  bool quit = false;
  if (!ProcessMessage(quit)) {
    // The thread sleeps only when every idle handler left done true.
    if (Idle()) WaitMessage();
  }
  return !quit;
}

bool TApplication::Idle() {
  bool done = true;
  TControlCanvas::FreeDeviceContexts();
  try {
    if (OnIdle) OnIdle(nullptr, done);
    // A handler may free its component: walk a copy, skip the departed.
    const std::vector<TApplicationEvents*> events = events_;
    for (TApplicationEvents* e : events) {
      // A component destroyed by an earlier handler in this pass is no longer in events_ and is
      // skipped.
      if (std::find(events_.begin(), events_.end(), e) == events_.end()) continue;
      if (e->OnIdle) e->OnIdle(e, done);
    }
  } catch (...) {
    // Exceptions end the pass without escaping. done keeps what the handlers had set before the
    // throw.
    HandleException(nullptr);
  }
  return done;
}
