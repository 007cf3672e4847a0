#pragma once
// The application object: its title, the message loop helpers (pending
// messages, the idle event) and the standard report of an exception that
// nobody handled (a message box with the error's text).

#include <windows.h>

#include <exception>
#include <functional>
#include <vector>

#include "rtl/UnicodeString.h"

class TObject;
class TApplicationEvents;

using TIdleEvent = std::function<void(TObject* sender, bool& done)>;

class TApplication {
 public:
  // The executable's file name without folder and extension.
  UnicodeString Title() const;

  // Reports the exception in flight (call from a catch block): a message
  // box with its message; nothing for EAbort. Never throws.
  void HandleException(TObject* sender) noexcept;
  // Reports one exception object the same way.
  void ShowException(const std::exception& error) noexcept;

  // Dispatches every message waiting in this thread's queue, then returns.
  // A WM_QUIT found there is put back and ends the processing.
  void ProcessMessages();
  // Dispatches one message; when the queue is empty, raises the idle event
  // and (unless a handler asked for more idle calls) waits for the next
  // message. Returns false when WM_QUIT was taken (it is put back).
  bool HandleMessage();
  // Raises the idle event: OnIdle, then every TApplicationEvents. Returns
  // true when all handlers are done (the loop may then wait).
  bool Idle();

  // Raised whenever a message loop of the library runs out of messages.
  TIdleEvent OnIdle;

  // The owner of a box or file dialog shown while no window of the thread
  // is active (a host's window, say), so that it stands in front of it and
  // the activation comes back there after it. Null, or null answered: none.
  std::function<HWND()> ModalOwner;

 private:
  friend class TApplicationEvents;
  bool ProcessMessage(bool& quit);
  std::vector<TApplicationEvents*> events_;
};

extern TApplication* const Application;

// Runs body; any exception that escapes it is reported by the application
// object instead of leaving the caller. For entry points the host calls.
template <typename Body>
void GuardBoundary(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}
