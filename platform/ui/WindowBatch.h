#pragma once
// Moving several sibling windows at once (a layout pass).

#include <windows.h>

#include <vector>

// Where one window goes, in its parent's client coordinates.
struct TWindowPlacement {
  HWND Window = nullptr;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// Moves and sizes every window (no z-order change, no activation) in one
// deferred batch, so that the parent repaints once. When the system cannot
// make or grow the batch (BeginDeferWindowPos or DeferWindowPos returns
// null: a failed DeferWindowPos has freed the batch, whose moves are then
// lost) or cannot apply it, each window is placed on its own with
// SetWindowPos, those deferred before the failure too.
void MoveWindowsTogether(const std::vector<TWindowPlacement>& placements);
