#pragma once
// Modal means modal for the whole thread. While a message box, a file
// dialog or a modal form of this library is open, the thread's other
// windows (a host's included) take no input: a TModalScope disables every
// visible, enabled top-level window of the calling thread when it begins,
// but the owner it is given. When it ends (also when an exception passes)
// it enables exactly those again and gives the activation and the focus
// back to the windows that had them; a window that was disabled before
// stays disabled.
//
// The owner is the window that the modal window wrapped by the scope
// disables and enables itself, as the system's boxes and dialogs do with
// theirs: it must be enabled again before the modal window goes, or the
// system gives the activation (and the foreground) to another program's
// window meanwhile, which SetActiveWindow cannot take back. A box enables
// only an owner that it disabled itself, so the scope must leave it alone.
//
// Scopes nest. Depth tells code that runs meanwhile (a host's callback
// that the open box's message loop lets through) that it is inside one,
// so that it can wait until the outermost has ended.

#include <windows.h>

#include <functional>
#include <vector>

class TModalScope {
 public:
  // owner: left as it is (null: none).
  explicit TModalScope(HWND owner = nullptr);
  ~TModalScope();
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

  // Ends the scope now (a modal form ends it before it hides itself, so
  // that its owner is enabled first); the destructor then does nothing
  // more.
  void End() noexcept;

  // How many scopes are open on the calling thread.
  static int Depth();

 private:
  std::vector<HWND> disabled_;
  HWND active_;
  HWND focus_;
  bool open_ = true;
};

// handler is called on the thread each time its outermost scope has ended,
// inside the code that opened it (the box has closed, that code has not
// gone on yet): it should only schedule work, never do it. Null: nothing.
// What it throws is dropped.
void SetModalEndHandler(std::function<void()> handler);
