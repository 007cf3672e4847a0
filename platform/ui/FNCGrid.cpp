/*
 * A grid of text cells painted by the control itself: cells are kept row by row in one vector,
 * with a width per column and one row height, and fixed rows and columns stay in place while
 * topRow_ and leftColumn_ scroll the rest. RowTop, ColumnLeft and CellRect turn indexes into
 * client pixels, and painting, button hit tests and invalidation all go through them. Every change
 * of counts, sizes or fixed parts re-clamps the scroll positions and refreshes the scroll bars.
 * Cell buttons live in a map keyed by (row, column); they are pressed under mouse capture and
 * reported through OnCellButtonClick.
 */
#include "ui/FNCGrid.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// Returned by reference for cells outside the grid, so it must live for the whole program.
const UnicodeString kNoText;
constexpr COLORREF kGridLineColour = RGB(212, 212, 212);
// Rows moved per wheel notch.
constexpr int kWheelRows = 3;

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

TTMSFNCGrid::TTMSFNCGrid(TComponent* owner) : TPaintedControl<TWinControl>(owner) {
  doubleBuffered_ = true;  // drawn off screen first: scrolling does not flicker
  SetColor(clWindow);
  SetBounds(0, 0, 400, 250);
  Resize(5, 10);
}

void TTMSFNCGrid::CreateParams(TCreateParams& params) {
  TPaintedControl<TWinControl>::CreateParams(params);
  params.Style |= WS_TABSTOP | WS_HSCROLL | WS_VSCROLL;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTMSFNCGrid::HandleCreated() { UpdateScrollBars(); }

void TTMSFNCGrid::Resized() {
  TPaintedControl<TWinControl>::Resized();
  // A new size moves the last allowed top row and left column, so both are clamped again.
  SetTopRow(topRow_);
  SetLeftColumn(leftColumn_);
  UpdateScrollBars();
}

// ------------------------------------------------------------------ cells

void TTMSFNCGrid::Resize(int columns, int rows) {
  // Negative counts become 0.
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  // A new column count changes the row stride, so the overlapping cells are moved. For example,
  // going from 3 to 2 columns moves cell (1,1) from index 4 to index 3. A change of rows alone
  // keeps the stride, so resize keeps the prefix.
  if (columns != columns_) {
    std::vector<UnicodeString> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int r = 0; r < std::min(rows, rows_); ++r)
      for (int c = 0; c < std::min(columns, columns_); ++c)
        cells[static_cast<size_t>(r) * columns + c] = std::move(cells_[static_cast<size_t>(r) * columns_ + c]);
    cells_ = std::move(cells);
  } else {
    cells_.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  }
  // Added columns get DefaultColumnWidth, and existing columns keep their widths.
  widths_.resize(static_cast<size_t>(columns), DefaultColumnWidth);
  columns_ = columns;
  rows_ = rows;
  // Buttons that fall outside the new size are dropped; keys are (row, col), hence second, first.
  std::erase_if(buttons_, [&](const auto& entry) { return !Inside(entry.first.second, entry.first.first); });
  topRow_ = std::max(topRow_, fixedRows_);
  leftColumn_ = std::max(leftColumn_, fixedColumns_);
  SetTopRow(topRow_);
  SetLeftColumn(leftColumn_);
  UpdateScrollBars();
  Invalidate();
}

void TTMSFNCGrid::SetColumnCount(int count) { Resize(count, rows_); }
void TTMSFNCGrid::SetRowCount(int count) { Resize(columns_, count); }

void TTMSFNCGrid::SetFixedRows(int count) {
  fixedRows_ = std::max(count, 0);
  // Scrolling restarts at the first row that is not fixed.
  topRow_ = fixedRows_;
  UpdateScrollBars();
  Invalidate();
}

void TTMSFNCGrid::SetFixedColumns(int count) {
  fixedColumns_ = std::max(count, 0);
  leftColumn_ = fixedColumns_;
  UpdateScrollBars();
  Invalidate();
}

const UnicodeString& TTMSFNCGrid::Cells(int col, int row) const {
  // Out of range gives empty text, whereas SetCells throws.
  if (!Inside(col, row)) return kNoText;
  return cells_[static_cast<size_t>(row) * columns_ + col];
}

void TTMSFNCGrid::SetCells(int col, int row, const UnicodeString& text) {
  if (!Inside(col, row)) throw EInvalidOperation(L"Grid index out of range");
  cells_[static_cast<size_t>(row) * columns_ + col] = text;
  if (handle_) {
    // Only the cell is repainted; a cell that is off screen gives an empty rectangle.
    const RECT r = ToRECT(CellRect(col, row));
    InvalidateRect(handle_, &r, FALSE);
  }
}

int TTMSFNCGrid::ColumnWidths(int col) const {
  // Out of range gives 0.
  return col >= 0 && col < columns_ ? widths_[static_cast<size_t>(col)] : 0;
}

void TTMSFNCGrid::SetColumnWidths(int col, int width) {
  if (col < 0 || col >= columns_) return;
  // Negative widths become 0; an unknown column is ignored.
  widths_[static_cast<size_t>(col)] = std::max(width, 0);
  UpdateScrollBars();
  Invalidate();
}

// The map key is (row, col), while the arguments are (col, row).
bool TTMSFNCGrid::IsButton(int col, int row) const { return buttons_.count({row, col}) != 0; }

const TGridCellButton* TTMSFNCGrid::CellButton(int col, int row) const {
  auto it = buttons_.find({row, col});
  return it == buttons_.end() ? nullptr : &it->second;
}

void TTMSFNCGrid::AddButton(int col, int row, const UnicodeString& text, int width, int height) {
  if (!Inside(col, row)) throw EInvalidOperation(L"Grid index out of range");
  // Adding again to the same cell replaces the text and the size.
  buttons_[{row, col}] = TGridCellButton{text, width, height};
  if (handle_) {
    const RECT r = ToRECT(CellRect(col, row));
    InvalidateRect(handle_, &r, FALSE);
  }
}

// -------------------------------------------------------------- geometry

int TTMSFNCGrid::RowTop(int row) const {
  // Fixed rows sit at the top, and scrolled-away rows give -1. With 1 fixed row, topRow_ 5 and
  // height h, row 7 starts at (1+7-5)*h = 3h. Rows below the window still get a top, which
  // CellRect filters out.
  if (row < fixedRows_) return row * DefaultRowHeight;
  if (row < topRow_) return -1;
  return (fixedRows_ + row - topRow_) * DefaultRowHeight;
}

// Adds the widths of fixed columns before col, then of the scrolled columns from leftColumn_ to
// col. With fixed 1, leftColumn_ 3 and widths of 64, column 4 starts at 128.
int TTMSFNCGrid::ColumnLeft(int col) const {
  int x = 0;
  for (int c = 0; c < std::min(col, fixedColumns_); ++c) x += widths_[static_cast<size_t>(c)];
  if (col < fixedColumns_) return x;
  if (col < leftColumn_) return -1;
  for (int c = leftColumn_; c < col; ++c) x += widths_[static_cast<size_t>(c)];
  return x;
}

TRect TTMSFNCGrid::CellRect(int col, int row) const {
  if (!Inside(col, row)) return {};
  const int left = ColumnLeft(col);
  const int top = RowTop(row);
  // A cell scrolled away or starting beyond the client area gives an empty rectangle, which
  // callers read as not visible. Cells cut at the edge keep their full size.
  if (left < 0 || top < 0 || left >= ClientWidth() || top >= ClientHeight()) return {};
  return Bounds(left, top, widths_[static_cast<size_t>(col)], DefaultRowHeight);
}

TRect TTMSFNCGrid::ButtonRect(int col, int row) const {
  const TGridCellButton* button = CellButton(col, row);
  const TRect cell = CellRect(col, row);
  if (!button || cell.Width() == 0) return {};
  // At the cell's right edge, centred in its height, inside the grid lines.
  const int width = std::clamp(button->Width, 0, std::max(cell.Width() - 2, 0));
  const int height = std::clamp(button->Height, 0, std::max(cell.Height() - 2, 0));
  const int top = cell.Top + (cell.Height() - 1 - height) / 2;
  return Bounds(cell.Right - 1 - width, top, width, height);
}

bool TTMSFNCGrid::ButtonAt(int x, int y, CellKey& cell) const {
  // Hidden buttons have empty rectangles, so they never match; the key is returned as (row, col).
  for (const auto& [key, button] : buttons_) {
    const TRect r = ButtonRect(key.second, key.first);
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
      cell = key;
      return true;
    }
  }
  return false;
}

int TTMSFNCGrid::VisibleRows() const {
  // Counts whole rows below the fixed ones, and never fewer than 1. For example, a height of 100,
  // 1 fixed row and a height of 20 give (100-20)/20 = 4.
  const int room = ClientHeight() - fixedRows_ * DefaultRowHeight;
  return std::max(1, DefaultRowHeight > 0 ? room / DefaultRowHeight : 1);
}

int TTMSFNCGrid::VisibleColumns() const {
  int room = ClientWidth();
  for (int c = 0; c < std::min(fixedColumns_, columns_); ++c) room -= widths_[static_cast<size_t>(c)];
  int count = 0;
  // Whole columns that fit from leftColumn_ on, and at least 1.
  for (int c = leftColumn_; c < columns_ && room >= widths_[static_cast<size_t>(c)]; ++c, ++count)
    room -= widths_[static_cast<size_t>(c)];
  return std::max(1, count);
}

// -------------------------------------------------------------- scrolling

void TTMSFNCGrid::SetTopRow(int row) {
  // The last top row that still leaves a full page, for example 10 rows with 4 visible gives 6. It
  // is never above the fixed rows.
  const int last = std::max(fixedRows_, rows_ - VisibleRows());
  row = std::clamp(row, fixedRows_, last);
  if (row == topRow_) return;
  topRow_ = row;
  UpdateScrollBars();
  Invalidate();
}

void TTMSFNCGrid::SetLeftColumn(int col) {
  // The last columns fill the room when scrolled to the end.
  int room = ClientWidth();
  for (int c = 0; c < std::min(fixedColumns_, columns_); ++c) room -= widths_[static_cast<size_t>(c)];
  int last = columns_;
  while (last > fixedColumns_ && room >= widths_[static_cast<size_t>(last - 1)]) room -= widths_[static_cast<size_t>(--last)];
  // When not even the last column fits, it stays reachable.
  last = std::max(fixedColumns_, std::min(last, columns_ - 1));
  col = std::clamp(col, fixedColumns_, last);
  if (col == leftColumn_) return;
  leftColumn_ = col;
  UpdateScrollBars();
  Invalidate();
}

void TTMSFNCGrid::UpdateScrollBars() {
  if (!handle_) return;
  // The range covers the scrollable rows and the page is the visible count, so the thumb's
  // furthest position, rows_ minus VisibleRows, matches SetTopRow's limit.
  SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  info.nMin = fixedRows_;
  info.nMax = std::max(fixedRows_, rows_ - 1);
  info.nPage = static_cast<UINT>(VisibleRows());
  info.nPos = topRow_;
  SetScrollInfo(handle_, SB_VERT, &info, TRUE);
  info.nMin = fixedColumns_;
  info.nMax = std::max(fixedColumns_, columns_ - 1);
  info.nPage = static_cast<UINT>(VisibleColumns());
  info.nPos = leftColumn_;
  SetScrollInfo(handle_, SB_HORZ, &info, TRUE);
}

void TTMSFNCGrid::Scroll(int bar, int code) {
  const bool vertical = bar == SB_VERT;
  const int position = vertical ? topRow_ : leftColumn_;
  const int page = vertical ? VisibleRows() : VisibleColumns();
  // Targets are not clamped here; SetTopRow and SetLeftColumn clamp them, so 0 and the count land
  // on the first and last scrollable positions.
  int to = position;
  switch (code) {
    case SB_LINEUP: to = position - 1; break;
    case SB_LINEDOWN: to = position + 1; break;
    case SB_PAGEUP: to = position - page; break;
    case SB_PAGEDOWN: to = position + page; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = vertical ? rows_ : columns_; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{sizeof(info), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      // The position the thumb is being dragged to.
      if (GetScrollInfo(handle_, bar, &info)) to = info.nTrackPos;
      break;
    }
    default: break;
  }
  if (vertical) SetTopRow(to);
  else SetLeftColumn(to);
}

// --------------------------------------------------------------- drawing

void TTMSFNCGrid::PaintCell(HDC dc, int col, int row, const TRect& rect) {
  const bool fixed = row < fixedRows_ || col < fixedColumns_;
  RECT r = ToRECT(rect);
  // Fixed cells get the button face colour.
  FillRect(dc, &r, GetSysColorBrush(fixed ? COLOR_BTNFACE : COLOR_WINDOW));
  const TRect button = ButtonRect(col, row);
  const UnicodeString& text = Cells(col, row);
  if (!text.empty()) {
    // Text starts 3 pixels in and stops 2 pixels before the button or the right edge, with an
    // ellipsis when cut.
    RECT textRect{rect.Left + 3, rect.Top, (button.Width() ? button.Left : rect.Right) - 2, rect.Bottom};
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (button.Width() > 0 && button.Height() > 0) {
    RECT b = ToRECT(button);
    // The button looks pushed only while the press lasts and the pointer is over it.
    const bool down = pressing_ && pressedShown_ && pressed_ == CellKey{row, col};
    DrawFrameControl(dc, &b, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    const UnicodeString& caption = CellButton(col, row)->Text;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &b,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
  // Grid lines on the right and bottom edges.
  HPEN pen = CreatePen(PS_SOLID, 1, kGridLineColour);
  // The pen is deselected before it is deleted, since a pen still selected in the DC must not be
  // deleted.
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, rect.Right - 1, rect.Top, nullptr);
  LineTo(dc, rect.Right - 1, rect.Bottom - 1);
  // LineTo leaves out its end point, so going to Left-1 draws the line up to Left.
  LineTo(dc, rect.Left - 1, rect.Bottom - 1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TTMSFNCGrid::Paint(HDC dc, const RECT& clip) {
  const int width = ClientWidth(), height = ClientHeight();
  if (width <= 0 || height <= 0) return;
  HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  RECT all{0, 0, width, height};
  // Filled first, so room beyond the last cell shows the window colour.
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  for (int row = 0; row < rows_; ++row) {
    const int top = RowTop(row);
    if (top < 0) continue;
    // Later rows lie lower still, so the loop stops.
    if (top >= height) break;
    // Rows outside the area to repaint are skipped.
    if (top + DefaultRowHeight <= clip.top || top >= clip.bottom) continue;
    for (int col = 0; col < columns_; ++col) {
      const TRect cell = CellRect(col, row);
      if (cell.Width() == 0 || cell.Right <= clip.left || cell.Left >= clip.right) continue;
      PaintCell(dc, col, row, cell);
    }
  }
  SelectObject(dc, oldFont);
}

// --------------------------------------------------------------- messages

LRESULT TTMSFNCGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
      // The low word is the scroll code.
      Scroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      // Each notch of 120 moves 3 rows, forward moving up. A delta of -240 moves topRow_ down by
      // 6.
      SetTopRow(topRow_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelRows);
      return 0;
    case WM_LBUTTONDOWN: {
      ::SetFocus(handle_);
      CellKey cell;
      if (ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), cell)) {
        // Capture makes moves and the release arrive even outside the grid.
        pressing_ = pressedShown_ = true;
        pressed_ = cell;
        SetCapture(handle_);
        Invalidate();
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!pressing_) break;
      CellKey cell;
      // The pushed look follows the pointer on and off the pressed button.
      const bool over = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), cell) && cell == pressed_;
      if (over != pressedShown_) {
        pressedShown_ = over;
        Invalidate();
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!pressing_) break;
      CellKey cell;
      // A click counts only when the release is over the same button.
      const bool click = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), cell) && cell == pressed_;
      // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED it sends finds no press. The
      // handler then sees the grid idle.
      pressing_ = false;
      ReleaseCapture();
      Invalidate();
      // The key is (row, col), and the event gets (col, row).
      if (click && OnCellButtonClick) OnCellButtonClick(this, cell.second, cell.first);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture taken away by something else cancels the press without a click.
      if (pressing_) {
        pressing_ = false;
        Invalidate();
      }
      break;
    default:
      break;
  }
  return TPaintedControl<TWinControl>::WndProc(msg, wParam, lParam);
}
