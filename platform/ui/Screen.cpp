/*
 * One static TScreen holds the cursor. Unlisted values and crDefault load the arrow, and
 * ApplyCursor shows the held cursor again only when it is not crDefault.
 */
#include "ui/Screen.h"

#include <windows.h>

namespace {
TScreen screen;

HCURSOR CursorHandle(TCursor cursor) {
  switch (cursor) {
    case crHourGlass: return LoadCursorW(nullptr, IDC_WAIT);
    case crArrow: return LoadCursorW(nullptr, IDC_ARROW);
    case crDefault: return LoadCursorW(nullptr, IDC_ARROW);
  }
  return LoadCursorW(nullptr, IDC_ARROW);
}
}  // namespace

TScreen* const Screen = &screen;

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  ::SetCursor(CursorHandle(cursor));
}

bool TScreen::ApplyCursor() const {
  if (cursor_ == crDefault) return false;
  ::SetCursor(CursorHandle(cursor_));
  return true;
}
