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
//
// A host may take the library away from inside one of these loops (it
// closes, and unloads its plug-ins from the message the loop dispatched).
// EndModalLoops then ends them all: each modal window is cancelled, and the
// code that opened it gets EAbort from Close instead of an answer, so that
// it acts on nothing more; until the outermost call into the library has
// returned (ui/Boundary.h) no modal window and no window of the library is
// made.

#include <windows.h>

#include <functional>
#include <vector>

class TModalScope {
 public:
  // owner: left as it is (null: none). Raises EAbort while the modal loops
  // are being ended.
  explicit TModalScope(HWND owner = nullptr);
  ~TModalScope();
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

  // Ends the scope now (a modal form ends it before it hides itself, so
  // that its owner is enabled first); the destructor then does nothing
  // more.
  void End() noexcept;
  // Ends the scope once its modal window has gone, and raises EAbort when
  // EndModalLoops reached it meanwhile.
  void Close();
  // Whether EndModalLoops reached the scope.
  bool Cut() const { return cut_; }

  // How EndModalLoops ends this scope's modal window (called once, from
  // inside the window's loop). Without it: EndModalWindow of the first
  // top-level window made on the thread while this scope was the innermost
  // one (the box, the dialog or the form that the scope wraps).
  void OnCut(std::function<void()> end) { onCut_ = std::move(end); }

  // How many scopes are open on the calling thread.
  static int Depth();

 private:
  friend void EndModalLoops();
  friend LRESULT CALLBACK WatchWindowsMade(int code, WPARAM wParam, LPARAM lParam);
  std::vector<HWND> disabled_;
  HWND active_;
  HWND focus_;
  bool open_ = true;
  bool cut_ = false;
  HWND window_ = nullptr;
  std::function<void()> onCut_;
};

// handler is called on the thread each time its outermost scope has ended,
// inside the code that opened it (the box has closed, that code has not
// gone on yet): it should only schedule work, never do it. Null: nothing.
// What it throws is dropped.
void SetModalEndHandler(std::function<void()> handler);

// Ends every open scope of the thread, innermost first (see above). From
// now until the outermost boundary of the library ends, ModalLoopsEnding
// is true: a new scope raises EAbort, and no control makes its window.
void EndModalLoops();
bool ModalLoopsEnding();

// Ends one modal window: a form of a library built on these forms (this
// one or another) ends that library's modal loops; a system dialog (a
// message box, a file dialog, a property frame) is cancelled. Any other
// window is left alone.
void EndModalWindow(HWND window);

// The message by which EndModalWindow asks a form to end its library's
// modal loops, and the form's answer.
UINT ModalEndMessage();
constexpr LRESULT kModalLoopsEnded = 0x4D454E44;
