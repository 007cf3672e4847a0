// Notifications reflected to the control that sent them: a parent window
// receives WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM and the scroll
// bars' WM_HSCROLL/WM_VSCROLL for its children; each goes back to the
// child's object, so every control handles its own notifications.
#include "ui/Controls.h"

namespace {

// The child window a notification comes from, or null when msg is not a
// notification of a child.
HWND NotificationSender(UINT msg, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORDLG:
      return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      return header ? header->hwndFrom : nullptr;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      return item ? item->hwndItem : nullptr;
    }
    default:
      break;
  }
  return nullptr;
}

}  // namespace

bool TControl::HandleReflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool TControl::ReflectToSender(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  TControl* child = FromHandle(NotificationSender(msg, lParam));
  if (!child || child == this) return false;
  result = 0;
  return child->HandleReflected(msg, wParam, lParam, result);
}
