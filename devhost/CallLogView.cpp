/*
 * Draws the host model's call log as a child window of single-line entries with a thin position
 * bar, scrolled by mouse wheel and keys. Create registers the window class on first use, ties the
 * object to its window through GWLP_USERDATA and measures the line height from the font; Proc
 * passes messages to Handle. The first shown call is kept in top_. While follow_ is set, Update
 * moves top_ to the last page so new calls stay in sight. Any scroll away from the end clears
 * follow_, and scrolling back to the end sets it again.
 */
#include "devhost/CallLogView.h"

#include <algorithm>
#include <string>

#include "devhost/model/HostCallText.h"

namespace devhost {

namespace {

const wchar_t kClass[] = L"VelkaroDevHostCallLog";
constexpr int kMargin = 3;
constexpr int kBarWidth = 4;

}  // namespace

HWND CallLogView::Create(HINSTANCE instance, HWND parent, int id, HFONT font) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  // Registers the class only when no earlier view in this instance has, so several views can share
  // it.
  if (!GetClassInfoExW(instance, kClass, &cls)) {
    cls.lpfnWndProc = Proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    cls.hbrBackground = nullptr;  // painted whole in WM_PAINT
    cls.lpszClassName = kClass;
    if (!RegisterClassExW(&cls)) return nullptr;
  }
  font_ = font;
  window_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
  if (window_) {
    HDC dc = GetDC(window_);
    if (dc) {
      HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
      TEXTMETRICW metrics{};
      // Line height comes from the font the view will paint with; it is at least 1 because
      // VisibleLines divides by it.
      if (GetTextMetricsW(dc, &metrics)) lineHeight_ = std::max<int>(1, metrics.tmHeight);
      if (old) SelectObject(dc, old);
      ReleaseDC(window_, dc);
    }
  }
  return window_;
}

void CallLogView::Update() {
  if (!window_) return;
  if (follow_) top_ = LastTop();
  InvalidateRect(window_, nullptr, FALSE);
}

LRESULT CALLBACK CallLogView::Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The object pointer is stored on the first message; messages before it reach DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<CallLogView*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<CallLogView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  try {
    return self->Handle(message, wparam, lparam);
  } catch (...) {
    return DefWindowProcW(window, message, wparam, lparam);  // a line that cannot be shown is left out
  }
}

LRESULT CallLogView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      Update();
      return 0;
    case WM_MOUSEWHEEL:
      // One notch of 120 moves three lines against the wheel's direction: +120 gives -3, up. The
      // division truncates first, so a partial delta such as 60 scrolls nothing.
      ScrollBy(-static_cast<long long>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA * 3);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      return 0;
    case WM_GETDLGCODE:
      // Without this, a dialog parent would take the arrow keys for focus moves and they would
      // never reach WM_KEYDOWN.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      // A page keeps one line of overlap: 12 visible lines page by 11, and a single visible line
      // still pages by 1.
      const auto page = static_cast<long long>(std::max<std::size_t>(1, VisibleLines() - 1));
      switch (wparam) {
        case VK_UP:
          ScrollBy(-1);
          break;
        case VK_DOWN:
          ScrollBy(1);
          break;
        case VK_PRIOR:
          ScrollBy(-page);
          break;
        case VK_NEXT:
          ScrollBy(page);
          break;
        case VK_HOME:
          // Scrolling by the whole count always reaches an end, because ScrollBy clamps.
          ScrollBy(-static_cast<long long>(Count()));
          break;
        case VK_END:
          ScrollBy(static_cast<long long>(Count()));
          break;
        default:
          return DefWindowProcW(window_, message, wparam, lparam);
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

std::size_t CallLogView::Count() const { return TheHostModel().Calls().size(); }

std::size_t CallLogView::VisibleLines() const {
  RECT area{};
  GetClientRect(window_, &area);
  // The margins come off the height first: a 206-pixel client with 16-pixel lines gives (206 - 6)
  // / 16 = 12.
  return static_cast<std::size_t>(std::max<LONG>(1, (area.bottom - 2 * kMargin) / lineHeight_));
}

std::size_t CallLogView::LastTop() const {
  const std::size_t count = Count();
  const std::size_t visible = VisibleLines();
  // For 50 calls and 12 visible lines the last page starts at 38; fewer calls than lines give 0.
  return count > visible ? count - visible : 0;
}

void CallLogView::ScrollBy(long long lines) {
  const long long last = static_cast<long long>(LastTop());
  top_ = static_cast<std::size_t>(std::clamp(static_cast<long long>(top_) + lines, 0LL, last));
  // Reaching the last top turns following back on, so the log tracks new calls again.
  follow_ = static_cast<long long>(top_) == last;
  InvalidateRect(window_, nullptr, FALSE);
}

void CallLogView::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  RECT area{};
  GetClientRect(window_, &area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const auto& calls = TheHostModel().Calls();
  const std::size_t visible = VisibleLines();
  const std::size_t first = std::min(top_, calls.size());
  // One line past the visible count is drawn, so a partly shown last line is filled in.
  const std::size_t end = std::min(calls.size(), first + visible + 1);
  RECT line{area.left + kMargin, area.top + kMargin, area.right - kMargin - kBarWidth, 0};
  for (std::size_t i = first; i < end; ++i) {
    line.bottom = line.top + lineHeight_;
    const std::wstring text = FormatHostCall(calls[i], TheHostModel());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &line,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    line.top = line.bottom;
  }
  if (calls.size() > visible) {
    // Where the lines in sight stand in the whole log.
    const LONG height = area.bottom - area.top;
    const auto size = static_cast<double>(calls.size());
    // The bar spans the shown share of the log over the full client height: 100 calls, first 38,
    // 12 visible and a height of 200 give pixels 76 to 100.
    RECT bar{area.right - kBarWidth - 1, area.top + static_cast<LONG>(height * (first / size)), area.right - 1,
             area.top + static_cast<LONG>(height * (std::min(size, static_cast<double>(first + visible)) / size))};
    // A minimum of 8 pixels keeps the bar visible in a very long log.
    bar.bottom = std::max(bar.bottom, bar.top + 8);
    FillRect(dc, &bar, GetSysColorBrush(COLOR_3DSHADOW));
  }
  if (old) SelectObject(dc, old);
  EndPaint(window_, &paint);
}

}  // namespace devhost
