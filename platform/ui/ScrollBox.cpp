/*
 * Children are laid out in content coordinates shifted up by position_: AlignRect moves the layout
 * rectangle up, and every finished layout pass ends in UpdateScrollBar. That method measures the
 * content, clamps the position and shows or hides the bar. ScrollTo is the only place position_
 * changes, and scroll messages and the wheel reach it through SetVertScrollPosition.
 */
#include "ui/ScrollBox.h"

#include <algorithm>

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 41); }

void TScrollBox::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  if (HandleAllocated()) {
    LONG_PTR ex = GetWindowLongPtrW(handle_, GWL_EXSTYLE);
    ex = style == bsNone ? (ex & ~WS_EX_CLIENTEDGE) : (ex | WS_EX_CLIENTEDGE);
    SetWindowLongPtrW(handle_, GWL_EXSTYLE, ex);
    // SWP_FRAMECHANGED makes the system recompute the non-client area so the edge appears or goes.
    // That changes the client area, hence Realign.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    Realign();
  }
}

void TScrollBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.ExStyle |= WS_EX_CONTROLPARENT;  // Tab walks into the box
  if (borderStyle_ != bsNone) params.ExStyle |= WS_EX_CLIENTEDGE;
}

TRect TScrollBox::AlignRect() const {
  TRect r = TWinControl::AlignRect();
  r.Top -= position_;
  r.Bottom -= position_;
  return r;
}

void TScrollBox::AlignDone() { UpdateScrollBar(); }

// Takes the content height from the children, then shows or hides the
// bar; a bar that appears or goes changes the client width, so the
// children are laid out again.
void TScrollBox::UpdateScrollBar() {
  if (updating_) return;
  int bottom = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Top is in scrolled coordinates, so position_ is added back: at position 30, a child with Top
    // -10 and Height 50 ends at 70.
    if (c->Visible()) bottom = std::max(bottom, c->Top() + c->Height() + position_);
  }
  if (bottom > 0) bottom += Padding().Bottom;
  range_ = bottom;
  const int page = ClientHeight();
  // Content that shrank under the scrolled part scrolls back: range 300, page 200 and position 150
  // become 100.
  if (position_ > std::max(0, range_ - page)) {
    ScrollTo(std::max(0, range_ - page));
  }
  if (!handle_) return;
  // updating_ stops reentry: showing or hiding the bar resizes the client area, which realigns and
  // calls this method again.
  updating_ = true;
  const int widthBefore = ClientWidth();
  SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  const bool needBar = range_ > page;
  if (needBar) {
    info.nMax = range_ - 1;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position_;
    info.fMask &= ~SIF_DISABLENOSCROLL;
  }
  if (needBar != barShown_) {
    ShowScrollBar(handle_, SB_VERT, needBar ? TRUE : FALSE);
    barShown_ = needBar;
  }
  if (needBar) {
    // Drawn with the next paint, not at once: layout passes come in bursts.
    SetScrollInfo(handle_, SB_VERT, &info, FALSE);
    RedrawWindow(handle_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  }
  updating_ = false;
  if (ClientWidth() != widthBefore) Realign();
}

void TScrollBox::SetVertScrollPosition(int position) {
  ScrollTo(position);
  if (handle_ && barShown_) SetScrollPos(handle_, SB_VERT, position_, TRUE);
}

void TScrollBox::ScrollTo(int position) {
  // delta is positive when scrolling toward the top, which moves the children down.
  position = std::clamp(position, 0, std::max(0, range_ - ClientHeight()));
  const int delta = position_ - position;
  if (delta == 0) return;
  position_ = position;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    MoveChildField(c, c->Left(), c->Top() + delta);
  }
  if (handle_) {
    // SW_SCROLLCHILDREN moves the child windows with the pixels, and UpdateWindow paints the
    // uncovered strip at once.
    ScrollWindowEx(handle_, 0, delta, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    UpdateWindow(handle_);
  }
}

LRESULT TScrollBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL:
      // lParam 0 means the window's own scroll bar sent the message, not a scroll bar control.
      if (lParam == 0) {
        const int page = ClientHeight();
        int target = position_;
        switch (LOWORD(wParam)) {
          case SB_LINEUP: target -= LineSize; break;
          case SB_LINEDOWN: target += LineSize; break;
          case SB_PAGEUP: target -= page; break;
          case SB_PAGEDOWN: target += page; break;
          case SB_TOP: target = 0; break;
          // range_ lies past the end; ScrollTo clamps it to range_ - page.
          case SB_BOTTOM: target = range_; break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: {
            // Drag steps move the content only with Tracking; the final thumb position always
            // does.
            if (LOWORD(wParam) == SB_THUMBTRACK && !tracking_) return 0;
            SCROLLINFO info{sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(handle_, SB_VERT, &info);
            target = info.nTrackPos;
            break;
          }
          default: return 0;
        }
        SetVertScrollPosition(target);
        return 0;
      }
      break;
    case WM_MOUSEWHEEL: {
      const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      if (range_ > ClientHeight()) {
        // Each notch is six line steps, 48 pixels with LineSize 8; a negative wheel delta
        // increases the position.
        SetVertScrollPosition(position_ - steps * 3 * LineSize * 2);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam);
}
