#pragma once
// Modal means modal for the whole thread. While a message box, a file
// dialog or a modal form of this library is open, the thread's other
// windows (a host's included) take no input: a TModalScope disables every
// visible, enabled top-level window of the calling thread when it begins.
// When it ends (also when an exception passes) it enables exactly those
// again and gives the activation and the focus back to the windows that
// had them; a window that was disabled before stays disabled.
//
// Scopes nest. Depth tells code that runs meanwhile (a host's callback
// that the open box's message loop lets through) that it is inside one,
// so that it can wait until the outermost has ended.

#include <windows.h>

#include <functional>
#include <vector>

class TModalScope {
 public:
  TModalScope();
  ~TModalScope();
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

  // Ends the scope now (a modal form ends it before it hides itself); the
  // destructor then does nothing more.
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
