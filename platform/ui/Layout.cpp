// Layout: bounds as code sets them, the order of aligned siblings, anchor
// distances, and the pass that places a parent's children (aligned ones in
// the order alTop, alBottom, alLeft, alRight, alClient, then the anchored
// ones) and moves their windows in one batch.
#include "ui/Controls.h"

#include <algorithm>

#include "ui/WindowBatch.h"

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes are clamped to 0. For an aligned control, the edge that sets its place among
  // its siblings is compared before storing, so the order is worked out again only when that edge
  // moves.
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool orderChanged = false;
  switch (align_) {
    case alTop: orderChanged = top != top_; break;
    case alBottom: orderChanged = top + height != top_ + height_; break;
    case alLeft: orderChanged = left != left_; break;
    case alRight: orderChanged = left + width != left_ + width_; break;
    case alNone:
    case alClient: break;
  }
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // PlaceInAlignOrder reads the new fields, so it runs after they are stored.
  if (parent_ && orderChanged) parent_->PlaceInAlignOrder(this);
  CaptureAnchors();
  ApplyBoundsToWindow();
  if (resized) Resized();
  // An aligned control's bounds are only a request: the parent's realign places it again and keeps
  // only the size along its edge.
  if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::UpdateBounds(int left, int top, int width, int height) {
  // Unlike SetBounds, this neither moves a window, reorders siblings nor captures anchors.
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (resized) Resized();
}

void TControl::ApplyBoundsToWindow() {
  if (!handle_) return;
  // settingBounds_ stays true while SetWindowPos runs, including any messages it sends at once.
  settingBounds_ = true;
  SetWindowPos(handle_, nullptr, left_, top_, width_, WindowHeight(height_),
               SWP_NOZORDER | SWP_NOACTIVATE);
  settingBounds_ = false;
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) {
    parent_->PlaceInAlignOrder(this);
    CaptureAnchors();
    parent_->Realign();
  }
}

void TControl::SetAnchors(TAnchors anchors) {
  anchors_ = anchors;
  CaptureAnchors();
}

void TControl::SetAlignWithMargins(bool value) {
  if (value == alignWithMargins_) return;
  alignWithMargins_ = value;
  if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::CaptureAnchors() {
  // The anchor distances are held as these bounds and the parent's client size now; AlignControls
  // later adds the parent's growth to them.
  anchorBounds_ = BoundsRect();
  if (parent_) {
    anchorParentWidth_ = parent_->ClientWidth();
    anchorParentHeight_ = parent_->ClientHeight();
  }
}

// Rebuilds the order of the control's align group: the other members sorted by their current
// order, the control inserted before the first one it precedes by position, then all renumbered
// from 0. Example: top-aligned siblings at Top 0 and 50 and a control moved to Top 30 give the
// orders 0, 1 for the control, and 2.
void TWinControl::PlaceInAlignOrder(TControl* control) {
  const TAlign align = control->align_;
  if (align == alNone || align == alClient) return;
  std::vector<TControl*> order;
  for (TControl* c : controls_)
    if (c != control && c->align_ == align) order.push_back(c);
  std::stable_sort(order.begin(), order.end(),
                   [](TControl* a, TControl* b) { return a->alignOrder_ < b->alignOrder_; });
  // The first sibling that the control goes before, by its position as
  // code set it: top-aligned by Top, bottom-aligned by bottom edge
  // (the lowest first), and likewise across.
  auto before = [align, control](TControl* other) {
    switch (align) {
      case alTop: return control->top_ < other->top_;
      // A tie goes to the control being placed, so it sorts first; bottom-aligned controls stack
      // upward from the bottom, so the first in order is the lowest.
      case alBottom: return control->top_ + control->height_ >= other->top_ + other->height_;
      case alLeft: return control->left_ < other->left_;
      case alRight: return control->left_ + control->width_ >= other->left_ + other->width_;
      case alNone:
      case alClient: break;
    }
    return false;
  };
  auto at = std::find_if(order.begin(), order.end(), before);
  order.insert(at, control);
  for (size_t i = 0; i < order.size(); ++i) order[i]->alignOrder_ = static_cast<double>(i);
}

void TWinControl::MoveChildField(TControl* control, int left, int top) {
  // The anchor rectangle moves with the control, so a later anchor pass keeps the new position
  // instead of pulling the control back.
  control->anchorBounds_.Top += top - control->top_;
  control->anchorBounds_.Bottom += top - control->top_;
  control->anchorBounds_.Left += left - control->left_;
  control->anchorBounds_.Right += left - control->left_;
  control->left_ = left;
  control->top_ = top;
}

TRect TWinControl::AlignRect() const {
  return Rect(padding_.Left, padding_.Top, ClientWidth() - padding_.Right,
              ClientHeight() - padding_.Bottom);
}

void TWinControl::EnableAlign() {
  if (alignDisabled_ > 0) --alignDisabled_;
  // Only the last EnableAlign of nested disables runs a pending realign.
  if (alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() {
  // While alignment is disabled or a pass is running, a request only marks itself pending; the
  // running pass loops again so requests made during it are not lost, and a disabled control
  // catches up in EnableAlign.
  if (alignDisabled_ > 0 || aligning_) {
    alignPending_ = true;
    return;
  }
  aligning_ = true;
  try {
    do {
      alignPending_ = false;
      AlignControls();
    } while (alignPending_);
  } catch (...) {
    // aligning_ is cleared on an exception; otherwise every later realign would only mark itself
    // pending.
    aligning_ = false;
    throw;
  }
  aligning_ = false;
  AlignDone();
}

// Works out every child's bounds first and applies them afterwards; each aligned group takes space
// from what the earlier groups left in area. Example: a 400 by 300 client, no padding, a top child
// 30 high and a left child 100 wide: top gets (0,0)-(400,30), left gets (0,30)-(100,300), and a
// client child (100,30)-(400,300).
void TWinControl::AlignControls() {
  TRect area = AlignRect();
  const int clientWidth = ClientWidth();
  const int clientHeight = ClientHeight();

  struct Placement {
    TControl* control;
    TRect bounds;
  };
  std::vector<Placement> placements;

  auto ofAlign = [this](TAlign align) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->align_ == align && c->visible_) list.push_back(c);
    std::stable_sort(list.begin(), list.end(),
                     [](TControl* a, TControl* b) { return a->alignOrder_ < b->alignOrder_; });
    return list;
  };
  auto margins = [](TControl* c) {
    return c->alignWithMargins_ ? c->margins_ : TMargins{0, 0, 0, 0};
  };

  for (TControl* c : ofAlign(alTop)) {
    const TMargins m = margins(c);
    placements.push_back({c, Bounds(area.Left + m.Left, area.Top + m.Top,
                                    area.Width() - m.Left - m.Right, c->height_)});
    // Margins add to the space a control takes but not to its size; the control is placed inside
    // them.
    area.Top += c->height_ + m.Top + m.Bottom;
  }
  for (TControl* c : ofAlign(alBottom)) {
    const TMargins m = margins(c);
    placements.push_back({c, Bounds(area.Left + m.Left, area.Bottom - m.Bottom - c->height_,
                                    area.Width() - m.Left - m.Right, c->height_)});
    area.Bottom -= c->height_ + m.Top + m.Bottom;
  }
  for (TControl* c : ofAlign(alLeft)) {
    const TMargins m = margins(c);
    placements.push_back({c, Bounds(area.Left + m.Left, area.Top + m.Top, c->width_,
                                    area.Height() - m.Top - m.Bottom)});
    area.Left += c->width_ + m.Left + m.Right;
  }
  for (TControl* c : ofAlign(alRight)) {
    const TMargins m = margins(c);
    placements.push_back({c, Bounds(area.Right - m.Right - c->width_, area.Top + m.Top, c->width_,
                                    area.Height() - m.Top - m.Bottom)});
    area.Right -= c->width_ + m.Left + m.Right;
  }
  for (TControl* c : ofAlign(alClient)) {
    const TMargins m = margins(c);
    placements.push_back({c, Rect(area.Left + m.Left, area.Top + m.Top, area.Right - m.Right,
                                  area.Bottom - m.Bottom)});
  }
  for (TControl* c : controls_) {
    if (c->align_ != alNone) continue;
    if (c->anchorParentWidth_ == 0 && c->anchorParentHeight_ == 0) {
      // Placed while this control had no size yet: the distances count
      // from the first real size.
      c->anchorBounds_ = c->BoundsRect();
      c->anchorParentWidth_ = clientWidth;
      c->anchorParentHeight_ = clientHeight;
      continue;
    }
    // Distances count from the captured bounds, not the current ones, so repeated passes do not
    // add up.
    const TRect& a = c->anchorBounds_;
    TRect b = c->BoundsRect();
    const int dx = clientWidth - c->anchorParentWidth_;
    const int dy = clientHeight - c->anchorParentHeight_;
    // akRight alone moves the control by the parent's growth dx; with akLeft it stretches instead.
    // Example: captured at 20..120 in a 300-wide parent that is now 400 wide, akRight gives
    // 120..220 and akLeft with akRight gives 20..220; with neither, left and width stay.
    if (c->anchors_ & akRight) {
      if (c->anchors_ & akLeft) b = Bounds(a.Left, b.Top, a.Width() + dx, b.Height());
      else b = Bounds(a.Left + dx, b.Top, a.Width(), b.Height());
    }
    if (c->anchors_ & akBottom) {
      if (c->anchors_ & akTop) b = Bounds(b.Left, a.Top, b.Width(), a.Height() + dy);
      else b = Bounds(b.Left, a.Top + dy, b.Width(), a.Height());
    }
    placements.push_back({c, b});
  }

  // Move every window that changed in one batch, then let resized
  // children lay out their own children.
  std::vector<TControl*> moved;
  std::vector<TControl*> resized;
  for (Placement& p : placements) {
    TRect& b = p.bounds;
    // Bounds turned inside out by a crowded area are clamped to zero width or height.
    b.Right = std::max(b.Right, b.Left);
    b.Bottom = std::max(b.Bottom, b.Top);
    // Unchanged controls are skipped, so their windows are not moved.
    if (b == p.control->BoundsRect()) continue;
    if (b.Width() != p.control->width_ || b.Height() != p.control->height_) resized.push_back(p.control);
    p.control->left_ = b.Left;
    p.control->top_ = b.Top;
    p.control->width_ = b.Width();
    p.control->height_ = b.Height();
    if (p.control->handle_) moved.push_back(p.control);
  }
  std::vector<TWindowPlacement> windows;
  for (TControl* c : moved) {
    // settingBounds_ stays true for every moved control until the whole batch has been applied.
    c->settingBounds_ = true;
    windows.push_back({c->handle_, c->left_, c->top_, c->width_, c->WindowHeight(c->height_)});
  }
  MoveWindowsTogether(windows);
  for (TControl* c : moved) c->settingBounds_ = false;
  for (TControl* c : resized) c->Resized();
}
