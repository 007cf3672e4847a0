#pragma once
// Controls: TControl (a window with bounds, alignment, anchors, caption,
// font and colour) and TWinControl (a control that holds child controls
// and lays them out).
//
// Every visible control is a real window once its parent has one; until
// then it keeps its state in the object and makes its window when the
// parent's is made or when it is first shown (Handle() makes it at once).
// All windows go through one window procedure (see ui/WindowClasses.h).
// Parents hand WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR* and WM_DRAWITEM back to
// the child that sent them (HandleReflected), so each control handles its
// own notifications.
//
// Layout: a parent places its aligned children in its client area in the
// order alTop, alBottom, alLeft, alRight, alClient. Top-aligned children
// stack in the order of their Top as code set it (Top 10000 puts a new
// control last); layout itself keeps that order even when heights become
// 0. Children that are not aligned follow their Anchors: the distances to
// the anchored edges that they had when code last placed them are kept
// when the parent is resized.
//
// Where the code is: Control.cpp (TControl: parent, state, window,
// messages), WinControl.cpp (TWinControl: children, their windows, focus),
// Layout.cpp (bounds, alignment order, anchors, the layout pass),
// NotificationReflection.cpp (notifications back to their sender),
// WindowClasses.cpp (class registry, window procedure, FromHandle),
// WindowBatch.cpp (moving many windows at once).

#include <windows.h>

#include <memory>
#include <vector>

#include "graphics/Canvas.h"
#include "ui/Classes.h"
#include "ui/Types.h"
#include "ui/WindowClasses.h"

class TWinControl;

// What CreateWindowEx gets. Controls fill it in CreateParams; a derived
// form may change it (for example remove WS_CHILD).
struct TCreateParams {
  UnicodeString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  // The system class this control is built on ("BUTTON", "EDIT",
  // WC_TABCONTROLW...), or null for the library's own plain window class.
  const wchar_t* SystemClass = nullptr;
};

// One window message, for message handlers that take it whole.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

struct TMargins {
  int Left = 3;
  int Top = 3;
  int Right = 3;
  int Bottom = 3;
  void SetAll(int value) { Left = Top = Right = Bottom = value; }
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Moves the control into parent's child list (null takes it out); makes
  // its window when the parent has one.
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
  void SetTop(int value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // Places the control as code asks: the parent lays out again and the
  // anchor distances are taken anew.
  virtual void SetBounds(int left, int top, int width, int height);

  // The client area's size (the window's, or computed from the window
  // style while there is no window).
  virtual int ClientWidth() const;
  virtual int ClientHeight() const;
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
  void SetClientWidth(int value);
  void SetClientHeight(int value);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);
  TMargins& Margins() { return margins_; }
  bool AlignWithMargins() const { return alignWithMargins_; }
  void SetAlignWithMargins(bool value);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every parent too.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  UnicodeString Caption() const { return Text(); }
  void SetCaption(const UnicodeString& text) { SetText(text); }
  // The control's text (caption or edit text; the window's text once there is one).
  virtual UnicodeString Text() const;
  virtual void SetText(const UnicodeString& text);

  // The font in use: the control's own, or its parent's while ParentFont.
  TFont& Font();
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const UnicodeString& Hint() const { return hint_; }
  void SetHint(const UnicodeString& hint) { hint_ = hint; }

  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  void Invalidate();
  void Repaint();
  void BringToFront();
  LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);

  // The control whose window handle is hwnd (one of this module's), or null.
  static TControl* FromHandle(HWND hwnd);

  TNotifyEvent OnClick;
  TNotifyEvent OnResize;

  // Raises OnClick (what a click on the control does).
  virtual void Click();

  // Paints how the control would look for record recNo of the dataset it
  // shows, at (0, 0) of dc (control grids paint their other rows so). The
  // default prints the window as it is.
  virtual void PaintForRecord(HDC dc, int recNo);

 protected:
  friend class TWinControl;
  friend LRESULT CALLBACK ::ControlWindowProcBody(HWND, UINT, WPARAM, LPARAM);

  virtual void CreateParams(TCreateParams& params);
  virtual void CreateHandle();
  // Destroys the window (children first); the object keeps its state.
  virtual void DestroyHandle();
  // After the window was made: fonts, texts and state that the window
  // keeps itself are given to it here.
  virtual void HandleCreated() {}
  // Before the window is destroyed: state the window keeps is read back.
  virtual void HandleDestroying() {}

  // The message handler. Unhandled messages go to DefaultHandler.
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);
  // A notification of this control's own window that its parent received
  // (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM). Return true when
  // handled, with the parent's answer in result.
  virtual bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // Size changes made by layout or by the user (not by code): no new
  // anchor distances, no new alignment order.
  void UpdateBounds(int left, int top, int width, int height);
  // Called when the control's size changed.
  virtual void Resized();
  // Adjusts a height before it reaches the window (combo boxes add the
  // drop-down list's height).
  virtual int WindowHeight(int height) const { return height; }
  // Colours a child's WM_CTLCOLOR* answer with this control's colour.
  HBRUSH BackgroundBrush();
  // The size the window's borders take (from the style CreateParams gives).
  SIZE NonClientSize() const;
  virtual void FontChanged();
  void SetWindowStyleBit(DWORD bit, bool on);

  // Takes the anchor distances from the present bounds and parent size.
  void CaptureAnchors();
  // Records visibility without touching the window (forms show themselves).
  void SetVisibleFlag(bool visible) { visible_ = visible; }

 private:
  void ApplyBoundsToWindow();
  void ParentChanged();
  // Hands a notification from a child window (WM_COMMAND, WM_NOTIFY,
  // WM_CTLCOLOR*, WM_DRAWITEM, scroll bars) to that child's
  // HandleReflected; false when msg is none, or the child did not handle it.
  bool ReflectToSender(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  TMargins margins_;
  bool alignWithMargins_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  UnicodeString text_;
  UnicodeString hint_;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  TColor color_ = clBtnFace;
  HBRUSH brush_ = nullptr;
  TColor brushColor_ = clNone;

  // Layout state: the order among siblings of the same alignment, and the
  // anchor reference (the bounds and the parent's client size when code
  // last placed the control).
  double alignOrder_ = 0;
  TRect anchorBounds_;
  int anchorParentWidth_ = 0;
  int anchorParentHeight_ = 0;

 protected:
  HWND handle_ = nullptr;
  WNDPROC baseProc_ = nullptr;
  bool settingBounds_ = false;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

  // Lays the children out again (alignment, then anchors).
  void Realign();
  // Holds layout back while many children change (nests); EnableAlign
  // lays out once at the end.
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();

  TMargins& Padding() { return padding_; }

  // The control that children given to this one really go into (a control
  // grid puts them on its record panel).
  virtual TWinControl* ChildHost() { return this; }

  bool Focused() const;
  void SetFocus();

 protected:
  friend class TControl;
  void CreateHandle() override;
  void DestroyHandle() override;
  void Resized() override;
  void FontChanged() override;

  // The rectangle in which aligned children are placed (the client area
  // less the padding; panels also leave their bevel out).
  virtual TRect AlignRect() const;
  // After every layout pass (scroll boxes update their range here).
  virtual void AlignDone() {}

  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // Gives control its place in the alignment order, from its Top (or Left).
  void PlaceInAlignOrder(TControl* control);
  // Records a child's new position when its window was moved already
  // (scrolling moves the child windows itself).
  static void MoveChildField(TControl* control, int left, int top);

 private:
  void AlignControls();
  static void NotifyHandleDestroying(TWinControl& control);
  std::vector<TControl*> controls_;
  TMargins padding_{0, 0, 0, 0};
  int alignDisabled_ = 0;
  bool alignPending_ = false;
  bool aligning_ = false;
};
