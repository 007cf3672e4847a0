/*
 * Shows rowCount_ records as stacked panels, though only one real panel exists: it holds the child
 * controls of the current record. Each change the link reports calls Sync, which scrolls the
 * window of records starting at topRecord_ and moves the panel to the current record's row. Paint
 * draws every other row by asking each of the panel's children to paint itself for that row's
 * record. Clicks and arrow keys move the dataset, and the move comes back through the link as
 * Sync.
 */
#include "ui/DBCtrlGrid.h"

#include <algorithm>

class TDBCtrlGrid::Link : public TDataLink {
 public:
  explicit Link(TDBCtrlGrid& owner) : owner_(owner) {}

 protected:
  void ActiveChanged() override { owner_.Sync(); }
  void DataSetChanged() override { owner_.Sync(); }
  void DataSetScrolled() override { owner_.Sync(); }
  void RecordChanged(TField*) override {}

 private:
  TDBCtrlGrid& owner_;
};

TDBCtrlGrid::TDBCtrlGrid(TComponent* owner)
    : TPaintedControl<TWinControl>(owner), link_(std::make_unique<Link>(*this)) {
  auto* panel = new TPanel(this);
  panel->SetParent(this);  // before panel_ is set, children still go to the grid
  panel_ = panel;
  SetBounds(0, 0, panelWidth_, panelHeight_ * rowCount_);
  panel_->SetBounds(0, 0, panelWidth_, panelHeight_);
}

TDBCtrlGrid::~TDBCtrlGrid() { link_->SetDataSource(nullptr); }

// Children given to the grid go onto the record panel, so they move with the current record.
TWinControl* TDBCtrlGrid::ChildHost() { return panel_ ? static_cast<TWinControl*>(panel_) : this; }

TDataSource* TDBCtrlGrid::DataSource() const { return link_->DataSource(); }

void TDBCtrlGrid::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

void TDBCtrlGrid::SetRowCount(int rows) {
  // Sizes below 1 become 1, which keeps the row division in WndProc and the record window from
  // being zero.
  rowCount_ = std::max(rows, 1);
  SetHeight(rowCount_ * panelHeight_);
  Sync();
}

void TDBCtrlGrid::SetPanelHeight(int height) {
  panelHeight_ = std::max(height, 1);
  SetHeight(rowCount_ * panelHeight_);
  Sync();
}

void TDBCtrlGrid::SetPanelWidth(int width) {
  panelWidth_ = std::max(width, 1);
  SetWidth(panelWidth_);
  Sync();
}

// Keeps the current record in view and moves the record panel to its row.
void TDBCtrlGrid::Sync() {
  TDataSet* data = link_->Active() ? link_->DataSet() : nullptr;
  const int count = data ? data->RecordCount() : 0;
  const int recNo = data ? data->RecNo() : 0;
  // With no active dataset or no current record, the window starts at record 1 with the panel in
  // row 0.
  if (recNo < 1) {
    topRecord_ = 1;
    panelIndex_ = 0;
  } else {
    // The window scrolls just enough to hold recNo and never starts past the last full page. With
    // rowCount_ 3 and 10 records, moving from top 1 to record 5 gives topRecord_ 3 and panel row
    // 2; record 10 gives top 8, row 2.
    if (recNo < topRecord_) topRecord_ = recNo;
    if (recNo >= topRecord_ + rowCount_) topRecord_ = recNo - rowCount_ + 1;
    topRecord_ = std::max(1, std::min(topRecord_, std::max(1, count - rowCount_ + 1)));
    panelIndex_ = recNo - topRecord_;
  }
  if (panel_) panel_->SetBounds(0, panelIndex_ * panelHeight_, panelWidth_, panelHeight_);
  Invalidate();
}

void TDBCtrlGrid::PaintPanel(HDC dc, int row, int recNo) {
  RECT r{0, row * panelHeight_, panelWidth_, (row + 1) * panelHeight_};
  FillRect(dc, &r, BackgroundBrush());
  DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  for (int i = 0; i < panel_->ControlCount(); ++i) {
    TControl* c = panel_->Controls(i);
    if (!c->Visible()) continue;
    // The viewport is moved to the child's place in the row and the clip is cut to its size, so
    // the child draws at (0, 0). RestoreDC undoes both before the next child.
    const int saved = SaveDC(dc);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    SetViewportOrgEx(dc, origin.x + c->Left(), origin.y + r.top + c->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    c->PaintForRecord(dc, recNo);
    RestoreDC(dc, saved);
  }
  // The canvas is bound to dc only for the event; row is the grid row, not the record number.
  if (OnPaintPanel) {
    canvas_.SetHandle(dc);
    OnPaintPanel(this, row);
    canvas_.SetHandle(nullptr);
  }
}

void TDBCtrlGrid::Paint(HDC dc, const RECT&) {
  RECT all;
  GetClientRect(handle_, &all);
  FillRect(dc, &all, BackgroundBrush());
  TDataSet* data = link_->Active() ? link_->DataSet() : nullptr;
  const int count = data ? data->RecordCount() : 0;
  for (int row = 0; row < rowCount_; ++row) {
    const int recNo = topRecord_ + row;
    // The current record's row is left to the real panel. Rows past the last record stay as
    // background.
    if (row == panelIndex_ || recNo > count) continue;
    PaintPanel(dc, row, recNo);
  }
}

LRESULT TDBCtrlGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      SetFocus();
      TDataSet* data = link_->Active() ? link_->DataSet() : nullptr;
      // The signed y divided by the panel height gives the row. A click below the last record
      // changes nothing.
      const int row = static_cast<short>(HIWORD(lParam)) / panelHeight_;
      if (data && topRecord_ + row <= data->RecordCount()) data->SetRecNo(topRecord_ + row);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      TDataSet* data = link_->Active() ? link_->DataSet() : nullptr;
      if (!data) break;
      const bool ctrl = GetKeyState(VK_CONTROL) < 0;
      switch (wParam) {
        case VK_DELETE:
          // Delete works only with Ctrl held and a non-empty dataset; plain Delete is still
          // swallowed.
          if (ctrl && !data->IsEmpty()) data->Delete();
          return 0;
        case VK_INSERT:
          data->Insert();
          return 0;
        case VK_UP:
          data->Prior();
          return 0;
        case VK_DOWN:
          data->Next();
          return 0;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return TPaintedControl<TWinControl>::WndProc(msg, wParam, lParam);
}
