/*
 * Builds the navigator as one owner-drawn child button for each TNavigateBtn, kept in buttons_ in
 * enum order, so that a button kind indexes buttons_, the caption names and the enabled table
 * alike. A private data link calls UpdateButtons whenever the dataset is activated, changes or
 * starts or stops editing, and UpdateButtons enables each button from the dataset's state. A
 * button's click goes to BtnClick, which runs BeforeAction, then the dataset action, then
 * OnNavClick. Arrange spreads the visible buttons over the width at construction, on every resize
 * and whenever VisibleButtons changes.
 */
#include "ui/DBNavigator.h"

#include "ui/Dialogs.h"

// Tells the navigator of every change of its dataset, so its buttons are
// enabled as the state allows.
class TDBNavigator::Link : public TDataLink {
 public:
  explicit Link(TDBNavigator& owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { owner_.UpdateButtons(); }
  void DataSetChanged() override { owner_.UpdateButtons(); }
  void EditingChanged() override { owner_.UpdateButtons(); }

 private:
  TDBNavigator& owner_;
};

// A button drawn with its symbol.
class TDBNavigator::NavButton : public TButton {
 public:
  // The caption is not drawn: it names the button to tools that read
  // window texts (screen readers, scripted walks).
  NavButton(TDBNavigator& owner, TNavigateBtn kind) : TButton(&owner), kind_(kind) {
    // Indexed by the button kind, so the order must follow TNavigateBtn.
    static const wchar_t* const names[] = {L"First", L"Prior", L"Next", L"Last", L"Insert",
                                           L"Delete", L"Edit", L"Post", L"Cancel", L"Refresh"};
    SetCaption(names[kind]);
  }
  TNavigateBtn kind() const { return kind_; }

 protected:
  void CreateParams(TCreateParams& params) override {
    TButton::CreateParams(params);
    // Owner drawing makes the button ask for WM_DRAWITEM, which HandleReflected answers with Draw.
    // Clearing WS_TABSTOP makes Tab skip the buttons.
    params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    params.Style &= ~WS_TABSTOP;
  }
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (msg == WM_DRAWITEM) {
      Draw(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    }
    return TButton::HandleReflected(msg, wParam, lParam, result);
  }
  // The cast holds because the navigator's constructor makes itself the parent of every button.
  void Click() override { static_cast<TDBNavigator*>(Parent())->BtnClick(kind_); }

 private:
  void Draw(const DRAWITEMSTRUCT& item);
  TNavigateBtn kind_;
};

namespace {

// A nonzero dx points the triangle left (-1) or right (+1), and dy is then ignored; otherwise dy
// points it up or down. The tip lies size/2 from the centre, and the base lies on the opposite
// side and spans 2*size. With size 4, dx=1 and centre (10,10), the corners are (12,10), (8,6) and
// (8,14).
void Triangle(HDC dc, int cx, int cy, int size, int dx, int dy) {
  POINT p[3];
  if (dx != 0) {
    p[0] = {cx + dx * size / 2, cy};
    p[1] = {cx - dx * size / 2, cy - size};
    p[2] = {cx - dx * size / 2, cy + size};
  } else {
    p[0] = {cx, cy + dy * size / 2};
    p[1] = {cx - size, cy - dy * size / 2};
    p[2] = {cx + size, cy - dy * size / 2};
  }
  Polygon(dc, p, 3);
}

}  // namespace

void TDBNavigator::NavButton::Draw(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  const COLORREF ink = disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
  // While pressed, the symbol moves one pixel down and right so that it follows the sunken face.
  const int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0);
  const int cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
  const int s = 4;
  HPEN pen = CreatePen(PS_SOLID, 2, ink);
  HBRUSH brush = CreateSolidBrush(ink);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  auto line = [dc](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  switch (kind_) {
    // First and Last move their triangle 2 pixels and add a bar on the side the triangle points
    // to.
    case nbFirst: Triangle(dc, cx + 2, cy, s, -1, 0); line(cx - 4, cy - s, cx - 4, cy + s + 1); break;
    case nbPrior: Triangle(dc, cx, cy, s, -1, 0); break;
    case nbNext: Triangle(dc, cx, cy, s, 1, 0); break;
    case nbLast: Triangle(dc, cx - 2, cy, s, 1, 0); line(cx + 4, cy - s, cx + 4, cy + s + 1); break;
    case nbInsert: line(cx - s - 1, cy, cx + s + 1, cy); line(cx, cy - s - 1, cx, cy + s + 1); break;
    case nbDelete: line(cx - s - 1, cy, cx + s + 1, cy); break;
    case nbEdit: Triangle(dc, cx, cy, s, 0, -1); break;
    case nbPost: line(cx - s, cy, cx - 1, cy + s - 1); line(cx - 1, cy + s - 1, cx + s + 1, cy - s); break;
    case nbCancel: line(cx - s, cy - s, cx + s, cy + s); line(cx - s, cy + s, cx + s, cy - s); break;
    case nbRefresh: {
      SelectObject(dc, GetStockObject(NULL_BRUSH));
      Arc(dc, cx - s - 1, cy - s - 1, cx + s + 2, cy + s + 2, cx + s, cy - s, cx + s, cy);
      break;
    }
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

TDBNavigator::TDBNavigator(TComponent* owner) : TWinControl(owner), link_(std::make_unique<Link>(*this)) {
  SetBounds(0, 0, 240, 25);
  for (int b = nbFirst; b <= nbRefresh; ++b) {
    auto* button = new NavButton(*this, static_cast<TNavigateBtn>(b));
    button->SetParent(this);
    buttons_.push_back(button);
  }
  Arrange();
  UpdateButtons();
}

// Detaches in the destructor body, while buttons_ and the navigator are still whole, so any notice
// raised by detaching still finds them.
TDBNavigator::~TDBNavigator() { link_->SetDataSource(nullptr); }

TDataSource* TDBNavigator::DataSource() const { return link_->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet buttons) {
  visible_ = buttons;
  Arrange();
}

TButton* TDBNavigator::Button(TNavigateBtn button) const {
  // A hidden button's window still exists, but null is returned for it; ButtonEnabled reads hidden
  // buttons as well.
  return (visible_ & NavBit(button)) ? buttons_[static_cast<size_t>(button)] : nullptr;
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const {
  return buttons_[static_cast<size_t>(button)]->Enabled();
}

void TDBNavigator::Resized() {
  Arrange();
  TWinControl::Resized();
}

// The visible buttons share the width equally; the remainder goes to the
// first ones, one pixel each.
void TDBNavigator::Arrange() {
  int count = 0;
  for (NavButton* b : buttons_)
    if (visible_ & NavBit(b->kind())) ++count;
  if (count == 0) return;
  // The remainder is handed out one pixel per button from the left: 245 pixels over 10 buttons
  // gives 24 each with 5 over, so the first five buttons are 25 wide.
  const int width = Width() / count;
  int extra = Width() - width * count;
  int x = 0;
  for (NavButton* b : buttons_) {
    const bool shown = visible_ & NavBit(b->kind());
    b->SetVisible(shown);
    if (!shown) continue;
    const int w = width + (extra-- > 0 ? 1 : 0);
    b->SetBounds(x, 0, w, Height());
    x += w;
  }
}

void TDBNavigator::UpdateButtons() {
  // An inactive link counts as no dataset, which disables every button.
  TDataSet* data = link_->Active() ? link_->DataSet() : nullptr;
  const bool browsing = data && data->State() == dsBrowse;
  const bool editing = link_->Editing();
  const bool canModify = data && data->CanModify();
  const bool notBof = data && !data->Bof();
  const bool notEof = data && !data->Eof();
  const bool any = data && !data->IsEmpty();
  // Listed in TNavigateBtn order. The move buttons need browse state and must not already be at
  // that end. Insert needs a modifiable dataset that is not editing, and Delete and Edit also need
  // at least one record. Post and Cancel work only while editing, and Refresh whenever an active
  // dataset exists.
  const bool enabled[] = {
      browsing && notBof, browsing && notBof, browsing && notEof, browsing && notEof,
      canModify && !editing, canModify && any && !editing, canModify && any && !editing,
      editing, editing, data != nullptr,
  };
  for (NavButton* b : buttons_) b->SetEnabled(enabled[b->kind()]);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  // An exception from BeforeAction, such as EAbort, is not caught here, so it skips both the
  // action and OnNavClick.
  if (BeforeAction) BeforeAction(this, button);
  TDataSet* data = link_->Active() ? link_->DataSet() : nullptr;
  if (data) {
    switch (button) {
      case nbFirst: data->First(); break;
      case nbPrior: data->Prior(); break;
      case nbNext: data->Next(); break;
      case nbLast: data->Last(); break;
      case nbInsert: data->Insert(); break;
      case nbDelete:
        // With ConfirmDelete off, the record is deleted without asking; any answer other than OK
        // keeps it.
        if (!ConfirmDelete || MessageDlg(L"Delete record?", mtConfirmation, mbOK | mbCancel) == mrOk)
          data->Delete();
        break;
      case nbEdit: data->Edit(); break;
      case nbPost: data->Post(); break;
      case nbCancel: data->Cancel(); break;
      case nbRefresh: data->Refresh(); break;
    }
  }
  // Raised after every click that gets this far, even when there is no active dataset and no
  // action ran.
  if (OnNavClick) OnNavClick(this, button);
}
