#pragma once
// devhost's view of the host call log: the lines of the model's log, drawn
// from memory (only those in sight are formatted), following the log's end
// until the user scrolls back with the mouse wheel or the arrow, page, Home
// and End keys. It marks its position with a thin bar of its own drawing:
// under Wine, updating a window scroll bar costs several milliseconds, and
// the log grows by dozens of lines per selection.

#include <windows.h>

#include <cstddef>

namespace devhost {

class CallLogView {
 public:
  CallLogView() = default;
  CallLogView(const CallLogView&) = delete;
  CallLogView& operator=(const CallLogView&) = delete;

  // Creates the view as a child of parent (its class registered on first
  // use); null on failure.
  HWND Create(HINSTANCE instance, HWND parent, int id, HFONT font);
  // The log changed: shows its end when following it, and repaints.
  void Update();

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();
  void ScrollBy(long long lines);
  std::size_t Count() const;
  std::size_t VisibleLines() const;
  std::size_t LastTop() const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  int lineHeight_ = 16;
  std::size_t top_ = 0;   // the first line in sight
  bool follow_ = true;    // keep the log's end in sight
};

}  // namespace devhost
