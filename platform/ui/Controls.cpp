/*
 * Binds the library's control objects to system windows and lays out the children of containers.
 * RegisterClassFor registers, on first use, one class per system class with ControlWindowProc as
 * its procedure, remembering the system's own procedure for unhandled messages. CreateHandle sends
 * the object as the creation parameter; ControlWindowProc binds it at WM_NCCREATE, routes messages
 * to WndProc and unbinds at WM_NCDESTROY unless DestroyHandle unbound first. TWinControl keeps the
 * child list and align order, and Realign runs AlignControls, which places aligned children edge
 * by edge, moves anchored ones by the change in client size and moves the windows in one deferred
 * batch.
 */
#include "ui/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <map>

#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/Screen.h"

// The linker places this symbol at the start of the module's image; its address is the module's
// handle, so ModuleInstance names this module even inside a library.
extern "C" IMAGE_DOS_HEADER __ImageBase;

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Declared ahead because RegisterClassFor installs it and FromHandle compares against it.
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// Class name for controls with no system class; superclasses get the same prefix before the system
// class name.
const wchar_t kPlainClass[] = L"Velkaro.Window";

// Window classes of this module: the plain one and one superclass per
// system class, each remembering the system class's own procedure.
struct ClassEntry {
  UnicodeString name;
  WNDPROC baseProc;
};
// Keyed by system class name, the empty key standing for the plain class; a function-local static,
// so the map exists at its first use.
std::map<UnicodeString, ClassEntry>& Classes() {
  static std::map<UnicodeString, ClassEntry> classes;
  return classes;
}
// Maps a registered class atom to its base procedure, for windows whose messages arrive with no
// object bound.
std::map<ATOM, WNDPROC>& BaseProcs() {
  static std::map<ATOM, WNDPROC> procs;
  return procs;
}

// Runs InitCommonControlsEx on the first call only; it registers the common control classes that
// GetClassInfoExW looks up below.
void InitCommonControlsOnce() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                              ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES |
                                              ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  done = true;
}

// Registers (once) the class a control of systemClass uses; returns its
// name and the procedure unhandled messages go to.
const ClassEntry& RegisterClassFor(const wchar_t* systemClass) {
  // A null system class means the plain class and shares the empty key.
  const UnicodeString key = systemClass ? systemClass : L"";
  auto& classes = Classes();
  if (auto it = classes.find(key); it != classes.end()) return it->second;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  WNDPROC base = DefWindowProcW;
  UnicodeString name = kPlainClass;
  if (systemClass) {
    InitCommonControlsOnce();
    // GetClassInfoExW with a null instance reads the system's class into wc, so the new class
    // copies its styles, cursor and extra bytes and differs in name, module and procedure.
    if (!GetClassInfoExW(nullptr, systemClass, &wc))
      throw Exception(L"Window class " + key + L" is not available");
    wc.cbSize = sizeof(wc);
    base = wc.lpfnWndProc;
    name = L"Velkaro." + key;
  } else {
    wc.style = CS_DBLCLKS;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  }
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = ModuleInstance();
  wc.lpszClassName = name.c_str();
  ATOM atom = RegisterClassExW(&wc);
  // A class of this name and module handle left behind by an earlier copy
  // of the library, freed without unregistering it: replaced, since its
  // procedure and base procedure belonged to that copy.
  if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS && UnregisterClassW(name.c_str(), ModuleInstance()))
    atom = RegisterClassExW(&wc);
  if (!atom) throw Exception(L"Cannot register window class " + name + L": " + SysErrorMessage(GetLastError()));
  // Both maps are filled only after registration succeeds, so a throw above leaves no entry.
  BaseProcs()[atom] = base;
  return classes.emplace(key, ClassEntry{name, base}).first->second;
}

WNDPROC BaseProcOf(HWND hwnd) {
  // Reads the window's class atom; an atom not in the map gets DefWindowProcW.
  const ATOM atom = static_cast<ATOM>(GetClassWord(hwnd, GCW_ATOM));
  auto it = BaseProcs().find(atom);
  return it == BaseProcs().end() ? DefWindowProcW : it->second;
}

// Ids for child windows start at 100 and grow by one per child made.
int nextControlId = 100;

}  // namespace

// A class that still has windows stays registered, and known, so that the
// next control of its kind uses it as before.
void UnregisterControlClasses() {
  auto& classes = Classes();
  for (auto it = classes.begin(); it != classes.end();) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    // The atom is read before unregistering, since afterwards the class can no longer be looked
    // up; GetClassInfoExW returns it on success.
    const ATOM atom = static_cast<ATOM>(GetClassInfoExW(ModuleInstance(), it->second.name.c_str(), &info));
    if (UnregisterClassW(it->second.name.c_str(), ModuleInstance())) {
      BaseProcs().erase(atom);
      it = classes.erase(it);
    } else {
      ++it;
    }
  }
}

// The one window procedure of the library's windows.
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The object bound to the window, or null before WM_NCCREATE and after unbinding.
  auto* self = reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // WM_NCCREATE carries the creation parameter that CreateHandle filled with the object; binding
  // here lets WndProc handle the creation messages that follow.
  if (!self && msg == WM_NCCREATE) {
    self = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (self) {
      // handle_ is set now, before CreateWindowExW returns, so code run during creation finds the
      // window.
      self->handle_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  }
  // Messages with no object, such as those that come before WM_NCCREATE or after DestroyHandle
  // unbinds, go to the class's base procedure.
  if (!self) return CallWindowProcW(BaseProcOf(hwnd), hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  // An exception must not cross back into the system's message dispatch: it is reported through
  // Application and the message returns 0.
  try {
    result = self->WndProc(msg, wParam, lParam);
  } catch (...) {
    Application->HandleException(self);
  }
  // WM_NCDESTROY is a window's last message; unbinding here clears handle_ even when the window
  // went along with its parent rather than through DestroyHandle.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
  }
  return result;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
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

TControl* TControl::FromHandle(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  // Only windows whose class procedure is ControlWindowProc carry an object pointer; any other
  // window, such as a plain system control, yields null.
  if (reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd, GCLP_WNDPROC)) != ControlWindowProc)
    return nullptr;
  return reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void TControl::SetParent(TWinControl* parent) {
  if (parent) parent = parent->ChildHost();
  if (parent == parent_) return;
  // Walks up from the new parent; meeting this control would make a loop, so putting a panel into
  // its own child throws.
  for (TWinControl* p = parent; p; p = p->parent_)
    if (p == this) throw EInvalidOperation(L"A control cannot be its own parent");
  if (parent_) {
    parent_->RemoveControl(this);
    parent_ = nullptr;
  }
  // A control with no parent cannot keep a child window, so its window goes.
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
  // Anchor distances are measured afresh against the new parent's client size.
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

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool orderChanged = false;
  // An aligned control is sorted by the edge it sticks to, so moving that edge may change its
  // place: Top for alTop, the bottom edge for alBottom.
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
  if (parent_ && orderChanged) parent_->PlaceInAlignOrder(this);
  // Anchor distances are recaptured so that a later parent resize counts from the new bounds.
  CaptureAnchors();
  ApplyBoundsToWindow();
  if (resized) Resized();
  // The layout then decides an aligned control's bounds, keeping only the height of a top- or
  // bottom-aligned one and the width of a left- or right-aligned one.
  if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::UpdateBounds(int left, int top, int width, int height) {
  // Takes bounds the window already has: neither the window nor the align order is touched, only
  // Resized runs on a change of size.
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (resized) Resized();
}

void TControl::ApplyBoundsToWindow() {
  if (!handle_) return;
  // settingBounds_ tells WndProc that the coming WM_WINDOWPOSCHANGED comes from here and need not
  // be copied back.
  settingBounds_ = true;
  // WindowHeight lets a control ask for a window taller than its recorded height.
  SetWindowPos(handle_, nullptr, left_, top_, width_, WindowHeight(height_),
               SWP_NOZORDER | SWP_NOACTIVATE);
  settingBounds_ = false;
}

void TControl::Resized() {
  if (OnResize) OnResize(this);
}

SIZE TControl::NonClientSize() const {
  TCreateParams params;
  const_cast<TControl*>(this)->CreateParams(params);
  // Adjusting a 100 by 100 client rectangle gives the frame: a 2 pixel border on each side makes
  // it 104 wide, so cx is 4.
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
  // Without a window the frame comes from the create parameters and the result is never below 0.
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

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) {
    // The control is sorted into the group of its new alignment before the layout runs.
    parent_->PlaceInAlignOrder(this);
    CaptureAnchors();
    parent_->Realign();
  }
}

void TControl::SetAnchors(TAnchors anchors) {
  anchors_ = anchors;
  // Distances to the parent's edges count from the bounds and parent size at this call.
  CaptureAnchors();
}

void TControl::SetAlignWithMargins(bool value) {
  if (value == alignWithMargins_) return;
  alignWithMargins_ = value;
  if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::CaptureAnchors() {
  // AlignControls compares the parent's client size against the size stored here to find how far
  // anchored controls move; with no parent only the bounds are stored.
  anchorBounds_ = BoundsRect();
  if (parent_) {
    anchorParentWidth_ = parent_->ClientWidth();
    anchorParentHeight_ = parent_->ClientHeight();
  }
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // SW_SHOWNA shows without activating; a control hidden when its parent got a window gets its own
  // only now.
  if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  else if (visible && parent_ && parent_->handle_) CreateHandle();
  // Visibility changes the space aligned siblings get, since hidden controls take none.
  if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
  if (!visible_) return false;
  // Showing needs the whole chain visible; a control without a parent also needs its window
  // visible.
  if (parent_) return parent_->Showing();
  return handle_ && IsWindowVisible(handle_);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (handle_) EnableWindow(handle_, enabled ? TRUE : FALSE);
}

UnicodeString TControl::Text() const {
  // With a window the text is read back from it, since user edits reach only the window.
  if (!handle_) return text_;
  const int length = GetWindowTextLengthW(handle_);
  // One extra character for the terminator; the string is then cut to the count actually copied.
  UnicodeString text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(handle_, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

void TControl::SetText(const UnicodeString& text) {
  // text_ is the caption CreateParams gives a window made later.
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
  // One brush is kept and made anew only when the colour differs from the one it was made for; the
  // destructor frees the last.
  if (!brush_ || brushColor_ != color_) {
    if (brush_) DeleteObject(brush_);
    brush_ = CreateSolidBrush(ColorToRGB(color_));
    brushColor_ = color_;
  }
  return brush_;
}

HWND TControl::Handle() {
  if (!handle_) {
    // Windows are made from the top down, since a child window needs its parent's.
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
  return handle_ ? SendMessageW(handle_, msg, wParam, lParam) : WndProc(msg, wParam, lParam);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::PaintForRecord(HDC dc, int) {
  // WM_PRINT draws the window and its children into dc; a hidden window draws nothing, and the
  // second parameter is unused.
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
  TCreateParams params;
  CreateParams(params);
  const ClassEntry& cls = RegisterClassFor(params.SystemClass);
  baseProc_ = cls.baseProc;
  HWND parentWindow = parent_ ? parent_->handle_ : params.WndParent;
  // Only child windows get an id; the mask keeps it within 15 bits, so a counter of 32768 gives 0.
  HMENU id = (params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++ & 0x7FFF)) : nullptr;
  HWND hwnd = CreateWindowExW(params.ExStyle, cls.name.c_str(), params.Caption.c_str(), params.Style,
                              params.X, params.Y, params.Width, WindowHeight(params.Height),
                              parentWindow, id, ModuleInstance(), this);
  if (!hwnd) {
    handle_ = nullptr;
    throw Exception(L"Cannot create the window of '" + Name() + L"': " + SysErrorMessage(GetLastError()));
  }
  handle_ = hwnd;
  // The font is set without redrawing, before HandleCreated lets subclasses fill the window.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), FALSE);
  HandleCreated();
}

void TControl::DestroyHandle() {
  if (!handle_) return;
  // HandleDestroying runs while the window still exists, so subclasses can read back state only it
  // holds.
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
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  InvalidateRect(handle_, nullptr, TRUE);
}

LRESULT TControl::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!handle_) return 0;
  return CallWindowProcW(baseProc_ ? baseProc_ : DefWindowProcW, handle_, msg, wParam, lParam);
}

// By default a control handles none of the notifications its parent offers it.
bool TControl::HandleReflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT TControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Notifications a child sends to its parent are first offered to that child through
  // HandleReflected, so a combo box handles its own selection change; the child != this test keeps
  // a window from reflecting to itself.
  switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this) {
        LRESULT result = 0;
        if (child->HandleReflected(msg, wParam, lParam, result)) return result;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (TControl* child = FromHandle(header->hwndFrom); child && child != this) {
        LRESULT result = 0;
        if (child->HandleReflected(msg, wParam, lParam, result)) return result;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (TControl* child = FromHandle(item->hwndItem); child && child != this) {
        LRESULT result = 0;
        if (child->HandleReflected(msg, wParam, lParam, result)) return result;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORDLG: {
      // A child may colour itself; if not, static texts and buttons take this control's colour and
      // brush.
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this) {
        LRESULT result = 0;
        if (child->HandleReflected(msg, wParam, lParam, result)) return result;
      }
      if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, ColorToRGB(color_));
        return reinterpret_cast<LRESULT>(BackgroundBrush());
      }
      break;
    }
    case WM_ERASEBKGND:
      // Only windows of the plain class fill their own background; system controls erase their
      // own.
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
      // Moves made by this code are skipped through settingBounds_, as are changes of z-order
      // alone; moves from outside, such as the user or the system resizing the window, are copied
      // into the fields.
      if (!settingBounds_ && !(pos->flags & SWP_NOSIZE && pos->flags & SWP_NOMOVE)) {
        RECT r;
        GetWindowRect(handle_, &r);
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

// ------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // One DestroyWindow takes the whole window tree; then the children go.
  DestroyHandle();
  // Alignment stays off so freeing the children does not lay out again after each one; each
  // child's destructor takes it out of controls_ through RemoveControl.
  ++alignDisabled_;
  while (!controls_.empty()) controls_.back()->Free();
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  TControl::CreateHandle();
  // Nothing is made while this control's parent has no window.
  if (!handle_) return;
  // Hidden children (pages not on show, say) get their windows when they
  // are first shown, or when code asks for their handle.
  DisableAlign();
  // A copy of the list is walked so that creating a child cannot disturb the loop; layout waits
  // until all children have windows, then runs once.
  for (TControl* child : std::vector<TControl*>(controls_))
    if (child->visible_) child->CreateHandle();
  EnableAlign();
  Realign();
}

// One DestroyWindow takes the whole window tree; every control in it
// reads back the state its window kept first.
void TWinControl::DestroyHandle() {
  if (!handle_) return;
  NotifyHandleDestroying(*this);
  // Children keep their bindings, so their handle_ is cleared by ControlWindowProc at their
  // WM_NCDESTROY.
  TControl::DestroyHandle();
}

// Depth first: grandchildren read back before their parent; children without a window are skipped.
void TWinControl::NotifyHandleDestroying(TWinControl& control) {
  for (TControl* child : control.controls_) {
    if (!child->handle_) continue;
    if (auto* container = dynamic_cast<TWinControl*>(child)) NotifyHandleDestroying(*container);
    child->HandleDestroying();
  }
}

void TWinControl::Resized() {
  // Own children are laid out to the new size before OnResize runs.
  Realign();
  TControl::Resized();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* child : controls_)
    if (child->parentFont_) child->ParentChanged();
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  // Handle makes the window if needed, so focus can go to a control whose window does not yet
  // exist.
  if (Handle()) ::SetFocus(handle_);
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  // The new child is sorted among siblings of the same alignment by its current position.
  PlaceInAlignOrder(control);
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  control->parent_ = nullptr;
  // Only an aligned, visible child took space that the others can now use.
  if (control->align_ != alNone && control->visible_) Realign();
}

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
  // Orders are renumbered 0 to n-1: with top-aligned A at Top 0 and B at 30, a new C at Top 10
  // goes before B, giving A 0, C 1, B 2.
  for (size_t i = 0; i < order.size(); ++i) order[i]->alignOrder_ = static_cast<double>(i);
}

// Sets a child's position in the fields only, without moving its window or laying out; the anchor
// bounds move by the same offset so anchoring keeps its distances.
void TWinControl::MoveChildField(TControl* control, int left, int top) {
  control->anchorBounds_.Top += top - control->top_;
  control->anchorBounds_.Bottom += top - control->top_;
  control->anchorBounds_.Left += left - control->left_;
  control->anchorBounds_.Right += left - control->left_;
  control->left_ = left;
  control->top_ = top;
}

TRect TWinControl::AlignRect() const {
  // The client area less the padding; aligned children fill it.
  return Rect(padding_.Left, padding_.Top, ClientWidth() - padding_.Right,
              ClientHeight() - padding_.Bottom);
}

void TWinControl::EnableAlign() {
  // The counter never drops below 0; a layout asked for while disabled runs when it reaches 0.
  if (alignDisabled_ > 0) --alignDisabled_;
  if (alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() {
  // While disabled, or when called from inside a layout, a request is only recorded.
  if (alignDisabled_ > 0 || aligning_) {
    alignPending_ = true;
    return;
  }
  aligning_ = true;
  try {
    // A layout can ask for another, as when a resized child's OnResize moves siblings; the loop
    // repeats until none is pending.
    do {
      alignPending_ = false;
      AlignControls();
    } while (alignPending_);
  } catch (...) {
    // aligning_ is reset before rethrowing, so later requests are not held back for good.
    aligning_ = false;
    throw;
  }
  aligning_ = false;
  AlignDone();
}

// Edges are taken in order top, bottom, left, right, each group shrinking the free area, and
// client-aligned controls fill what is left: in a 300 by 200 client with no padding, a top control
// 30 high gets (0,0)-(300,30), a left one 50 wide (0,30)-(50,200), a client one (50,30)-(300,200).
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
    const TRect& a = c->anchorBounds_;
    TRect b = c->BoundsRect();
    // dx and dy are how far the client has grown since the anchors were captured.
    const int dx = clientWidth - c->anchorParentWidth_;
    const int dy = clientHeight - c->anchorParentHeight_;
    // Right anchoring stretches with left anchoring and moves without it: captured at client width
    // 300, now 400, a box 80 wide becomes 180 wide, or moves 100 to the right.
    if (c->anchors_ & akRight) {
      if (c->anchors_ & akLeft) b = Bounds(a.Left, b.Top, a.Width() + dx, b.Height());
      else b = Bounds(a.Left + dx, b.Top, a.Width(), b.Height());
    }
    // Bottom anchoring works likewise down the client; without right or bottom anchoring the
    // current bounds stay.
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
    // A rectangle turned inside out by a small client becomes zero wide or high.
    b.Right = std::max(b.Right, b.Left);
    b.Bottom = std::max(b.Bottom, b.Top);
    if (b == p.control->BoundsRect()) continue;
    if (b.Width() != p.control->width_ || b.Height() != p.control->height_) resized.push_back(p.control);
    // Fields are updated even for controls without a window, which take them when the window is
    // made.
    p.control->left_ = b.Left;
    p.control->top_ = b.Top;
    p.control->width_ = b.Width();
    p.control->height_ = b.Height();
    if (p.control->handle_) moved.push_back(p.control);
  }
  if (!moved.empty()) {
    // DeferWindowPos returns the batch handle for the next call, so it is reassigned each time.
    HDWP batch = BeginDeferWindowPos(static_cast<int>(moved.size()));
    for (TControl* c : moved) {
      // settingBounds_ stays set until EndDeferWindowPos has moved every window, so WndProc does
      // not copy the moves back.
      c->settingBounds_ = true;
      if (batch)
        batch = DeferWindowPos(batch, c->handle_, nullptr, c->left_, c->top_, c->width_,
                               c->WindowHeight(c->height_), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (batch) EndDeferWindowPos(batch);
    for (TControl* c : moved) c->settingBounds_ = false;
  }
  // Resized runs after all moves, so a container child lays out its own children at its new size.
  for (TControl* c : resized) c->Resized();
}
