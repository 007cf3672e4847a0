#pragma once
// The window in front, for tests of what becomes active after a modal
// window of ours goes.
//  - OtherThreadWindow: a visible top-level window of a second thread of
//    this process, with its own message loop: it has an input queue of its
//    own, as another program's window has, so the system gives it the
//    activation and the foreground when a window of ours goes while none
//    of ours can take them.
//  - UseOwnDesktop: the foreground is kept per desktop, and test programs
//    run side by side: a program that looks at it moves to a desktop of
//    its own first, where the windows of the others never take it.
//  - DocumentedModal plays a modal box or dialog of the system as the
//    system documents it (Wine's dialogs bring their owner to the front as
//    they end, which would hide a fault).

#include <windows.h>

#include <functional>
#include <string>

// Moves the calling thread to a new desktop of this process, and the
// threads of OtherThreadWindow with it. Call it before the thread has made
// any window or hook (from a static initializer); false when the system
// refused.
bool UseOwnDesktop();

class OtherThreadWindow {
 public:
  // Returns once the window is up.
  OtherThreadWindow();
  // Closes the window and waits for its thread.
  ~OtherThreadWindow();
  OtherThreadWindow(const OtherThreadWindow&) = delete;
  OtherThreadWindow& operator=(const OtherThreadWindow&) = delete;

  HWND Handle() const { return window_; }

 private:
  static DWORD WINAPI Run(void* self);
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
};

// Brings window to the front of the desktop (active and foreground);
// false when the system refused.
bool BringToFront(HWND window);

// The window in front, by its title (or "none"), for failure messages.
std::string DescribeForeground();

// A modal box owned by owner, as the system runs one: it disables owner if
// owner is enabled, shows itself active, runs whileOpen, enables owner
// again only if it disabled it, and is destroyed then.
void DocumentedModal(HWND owner, const std::function<void()>& whileOpen = nullptr);
