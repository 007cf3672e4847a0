#pragma once
// The screen object: the cursor shown over every window of the library
// (the hourglass while a long step runs).

#include "ui/Types.h"

class TScreen {
 public:
  TCursor Cursor() const { return cursor_; }
  // Shows the cursor at once and keeps it over our windows until reset.
  void SetCursor(TCursor cursor);
  // True (and the cursor set) when a cursor other than crDefault is in force.
  bool ApplyCursor() const;

 private:
  TCursor cursor_ = crDefault;
};

extern TScreen* const Screen;
