#include "ui/WindowBatch.h"

namespace {

constexpr UINT kMoveFlags = SWP_NOZORDER | SWP_NOACTIVATE;

// Applies the placements in one deferred batch; false when the batch could
// not be made, grown or applied.
bool MoveInOneBatch(const std::vector<TWindowPlacement>& placements) {
  HDWP batch = BeginDeferWindowPos(static_cast<int>(placements.size()));
  for (const TWindowPlacement& p : placements) {
    if (!batch) return false;
    batch = DeferWindowPos(batch, p.Window, nullptr, p.X, p.Y, p.Width, p.Height, kMoveFlags);
  }
  return batch && EndDeferWindowPos(batch);
}

}  // namespace

void MoveWindowsTogether(const std::vector<TWindowPlacement>& placements) {
  if (placements.empty() || MoveInOneBatch(placements)) return;
  // A window that cannot be placed (destroyed meanwhile) keeps its place;
  // the others are placed all the same.
  for (const TWindowPlacement& p : placements)
    SetWindowPos(p.Window, nullptr, p.X, p.Y, p.Width, p.Height, kMoveFlags);
}
