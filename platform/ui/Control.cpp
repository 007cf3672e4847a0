// TControl: parent, visibility, text, font and colour, client size, the
// control's window (made, destroyed) and its default message handling.
// Bounds and alignment are in Layout.cpp.
#include "ui/Controls.h"

#include <algorithm>

#include "rtl/Exceptions.h"
#include "ui/ModalScope.h"
#include "ui/Screen.h"
#include "ui/WindowClasses.h"

namespace {

// Counter for the ids of child windows, starting at 100.
int nextControlId = 100;

}  // namespace

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  // A change made through the control's own font object ends inheritance of the parent's font.
  font_->OnChange = [this] {
    parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  DestroyHandle();
  if (parent_) parent_->RemoveControl(this);
  if (brush_) DeleteObject(brush_);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent) parent = parent->ChildHost();
  if (parent == parent_) return;
  // Walks up from the new parent; meeting this control would make a loop, as when a panel is put
  // into its own child.
  for (TWinControl* p = parent; p; p = p->parent_)
    if (p == this) throw EInvalidOperation(L"A control cannot be its own parent");
  if (parent_) {
    parent_->RemoveControl(this);
    parent_ = nullptr;
  }
  if (!parent) {
    DestroyHandle();
    return;
  }
  parent_ = parent;
  parent->InsertControl(this);
  ParentChanged();
  // Both windows exist: the window moves; only this one: it is destroyed and made again with the
  // new parent's; only the parent's: a visible control gets its window now.
  if (handle_ && parent->handle_) {
    ::SetParent(handle_, parent->handle_);
  } else if (handle_) {
    DestroyHandle();
  } else if (parent->handle_ && visible_) {
    CreateHandle();
  }
  CaptureAnchors();
  parent->Realign();
}

void TControl::ParentChanged() {
  if (parentFont_ && parent_) {
    // The handler is off during the copy, so the inherited font is not taken as the control's own
    // and parentFont_ stays true.
    auto handler = std::move(font_->OnChange);
    font_->OnChange = nullptr;
    font_->Assign(parent_->Font());
    font_->OnChange = std::move(handler);
    FontChanged();
  }
}

void TControl::Resized() {
  if (OnResize) OnResize(this);
}

SIZE TControl::NonClientSize() const {
  TCreateParams params;
  const_cast<TControl*>(this)->CreateParams(params);
  // Adjusting a 100 by 100 client rectangle gives the frame size: a 2 pixel border on each side
  // makes it 104 wide, so cx is 4.
  RECT r{0, 0, 100, 100};
  AdjustWindowRectEx(&r, params.Style & ~WS_VSCROLL & ~WS_HSCROLL, FALSE, params.ExStyle);
  return {r.right - r.left - 100, r.bottom - r.top - 100};
}

int TControl::ClientWidth() const {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return r.right;
  }
  // Without a window the client width is the width less the frame from the create parameters,
  // never below 0.
  return std::max(0, width_ - static_cast<int>(NonClientSize().cx));
}

int TControl::ClientHeight() const {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return r.bottom;
  }
  return std::max(0, height_ - static_cast<int>(NonClientSize().cy));
}

// Keeps the current frame: width 100 with client 96 and value 200 calls SetWidth(204).
void TControl::SetClientWidth(int value) { SetWidth(value + (width_ - ClientWidth())); }

void TControl::SetClientHeight(int value) { SetHeight(value + (height_ - ClientHeight())); }

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // SW_SHOWNA shows without activating; a control hidden when its parent got a window gets its own
  // only when first shown.
  if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  else if (visible && parent_ && parent_->handle_) CreateHandle();
  if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
  if (!visible_) return false;
  if (parent_) return parent_->Showing();
  return handle_ && IsWindowVisible(handle_);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (handle_) EnableWindow(handle_, enabled ? TRUE : FALSE);
}

UnicodeString TControl::Text() const {
  if (!handle_) return text_;
  const int length = GetWindowTextLengthW(handle_);
  // One extra character for the terminator; the string is then cut to the count actually copied.
  UnicodeString text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(handle_, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

void TControl::SetText(const UnicodeString& text) {
  text_ = text;
  if (handle_) SetWindowTextW(handle_, text.c_str());
}

TFont& TControl::Font() { return *font_; }

void TControl::SetParentFont(bool value) {
  parentFont_ = value;
  if (value) ParentChanged();
}

void TControl::FontChanged() {
  if (handle_) {
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), TRUE);
  }
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Invalidate();
}

HBRUSH TControl::BackgroundBrush() {
  // One brush is kept and made anew only when the colour differs from the one it was made for.
  if (!brush_ || brushColor_ != color_) {
    if (brush_) DeleteObject(brush_);
    brush_ = CreateSolidBrush(ColorToRGB(color_));
    brushColor_ = color_;
  }
  return brush_;
}

HWND TControl::Handle() {
  if (!handle_) {
    if (parent_) parent_->HandleNeeded();
    CreateHandle();
    if (!handle_) throw EInvalidOperation(L"Control '" + Name() + L"' has no parent window");
  }
  return handle_;
}

void TControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Repaint() {
  if (handle_) {
    InvalidateRect(handle_, nullptr, TRUE);
    UpdateWindow(handle_);
  }
}

void TControl::BringToFront() {
  if (handle_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes straight to WndProc, where DefaultHandler answers 0.
  return handle_ ? SendMessageW(handle_, msg, wParam, lParam) : WndProc(msg, wParam, lParam);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::PaintForRecord(HDC dc, int) {
  if (handle_ && IsWindowVisible(handle_))
    SendMessageW(handle_, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
}

void TControl::CreateParams(TCreateParams& params) {
  params.Caption = text_;
  params.X = left_;
  params.Y = top_;
  params.Width = width_;
  params.Height = height_;
  // Each child starts a group of its own for the dialog manager's arrow
  // keys (buttons side by side join one, see TButton).
  params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_GROUP;
  if (visible_) params.Style |= WS_VISIBLE;
  if (!enabled_) params.Style |= WS_DISABLED;
}

void TControl::CreateHandle() {
  if (handle_) return;
  if (parent_ && !parent_->handle_) return;  // made with the parent's window
  // Code that runs on while the library is taken away makes nothing new.
  if (ModalLoopsEnding()) throw EAbort();
  TCreateParams params;
  CreateParams(params);
  const TControlClass& cls = RegisterControlClass(params.SystemClass);
  baseProc_ = cls.BaseProc;
  HWND parentWindow = parent_ ? parent_->handle_ : params.WndParent;
  // Only child windows get an id; the mask keeps it within 15 bits, so a counter of 32768 gives 0.
  HMENU id = (params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++ & 0x7FFF)) : nullptr;
  HWND hwnd = CreateWindowExW(params.ExStyle, cls.Name.c_str(), params.Caption.c_str(), params.Style,
                              params.X, params.Y, params.Width, WindowHeight(params.Height),
                              parentWindow, id, ModuleInstance(), this);
  if (!hwnd) {
    handle_ = nullptr;
    throw Exception(L"Cannot create the window of '" + Name() + L"': " + SysErrorMessage(GetLastError()));
  }
  handle_ = hwnd;
  // The font goes in without redrawing, before HandleCreated lets subclasses fill the window.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), FALSE);
  HandleCreated();
}

void TControl::DestroyHandle() {
  if (!handle_) return;
  // HandleDestroying runs while the window still exists, so subclasses can read back state that
  // only the window holds.
  HandleDestroying();
  HWND hwnd = handle_;
  // Unbind first: the messages of the destruction go to the class's own
  // procedure, never to an object that may be half destroyed.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  handle_ = nullptr;
  DestroyWindow(hwnd);
}

void TControl::SetWindowStyleBit(DWORD bit, bool on) {
  if (!handle_) return;
  LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
  style = on ? (style | static_cast<LONG_PTR>(bit)) : (style & ~static_cast<LONG_PTR>(bit));
  SetWindowLongPtrW(handle_, GWL_STYLE, style);
  // SWP_FRAMECHANGED makes the system apply style bits that change the frame.
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  InvalidateRect(handle_, nullptr, TRUE);
}

LRESULT TControl::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!handle_) return 0;
  return CallWindowProcW(baseProc_ ? baseProc_ : DefWindowProcW, handle_, msg, wParam, lParam);
}

LRESULT TControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT reflected = 0;
  // A message that ReflectToSender reports as handled returns its result at once, before any
  // handling here.
  if (ReflectToSender(msg, wParam, lParam, reflected)) return reflected;
  switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Static texts and buttons that do not colour themselves take the
      // parent's colour.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, ColorToRGB(color_));
      return reinterpret_cast<LRESULT>(BackgroundBrush());
    }
    case WM_ERASEBKGND:
      // Only windows without a system class paint their own background; system controls erase
      // theirs.
      if (baseProc_ == DefWindowProcW || !baseProc_) {
        RECT r;
        GetClientRect(handle_, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, BackgroundBrush());
        return 1;
      }
      break;
    case WM_SETCURSOR:
      // In the client area a cursor that Screen applies wins, and TRUE keeps the system from
      // setting its own.
      if (LOWORD(lParam) == HTCLIENT && Screen->ApplyCursor()) return TRUE;
      break;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // Moves made by code are skipped through settingBounds_, as are changes of z-order alone;
      // moves from outside, such as the user or the system resizing the window, are copied into
      // the fields.
      if (!settingBounds_ && !(pos->flags & SWP_NOSIZE && pos->flags & SWP_NOMOVE)) {
        RECT r;
        GetWindowRect(handle_, &r);
        // Screen coordinates become the parent's client coordinates.
        if (parent_ && parent_->handle_) MapWindowPoints(HWND_DESKTOP, parent_->handle_, reinterpret_cast<POINT*>(&r), 2);
        // A window exactly WindowHeight(height_) high keeps the recorded height: a combo box
        // window 151 high stays 21.
        const int h = (r.bottom - r.top) == WindowHeight(height_) ? height_ : r.bottom - r.top;
        if (r.left != left_ || r.top != top_ || r.right - r.left != width_ || h != height_) {
          UpdateBounds(r.left, r.top, r.right - r.left, h);
          // An aligned control moved from outside is put back by its parent's layout.
          if (parent_ && align_ != alNone) parent_->Realign();
        }
      }
      break;
    }
    default:
      break;
  }
  return DefaultHandler(msg, wParam, lParam);
}
