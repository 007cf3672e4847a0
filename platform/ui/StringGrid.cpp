/*
 * Every cell lives in rows_, and the list view is virtual: it gets only an item count and asks for
 * each text through the reflected LVN_GETDISPINFOW. Grid row r is item r - 1 of the view. While
 * the window exists, widths and selection are read from it. HandleDestroying copies them back, and
 * HandleCreated pushes columns, count and selection into a new window.
 */
#include "ui/StringGrid.h"

#include <commctrl.h>

#include <algorithm>

TAdvStringGrid::TAdvStringGrid(TComponent* owner) : TWinControl(owner) {
  SetColor(clWindow);
  SetBounds(0, 0, 400, 250);
  SetColCount(5);
  SetRowCount(10);
}

void TAdvStringGrid::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.SystemClass = WC_LISTVIEWW;
  // With LVS_OWNERDATA the view stores no text. RangeSelect is read only here, so changing it
  // takes effect when the window is next created.
  params.Style |= WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
  if (!RangeSelect) params.Style |= LVS_SINGLESEL;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TAdvStringGrid::HandleCreated() {
  DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
  if (GridLines) ex |= LVS_EX_GRIDLINES;
  SendMessageW(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
  LoadColumns();
  LoadRowCount();
  SetSelection(selection_);
}

void TAdvStringGrid::HandleDestroying() {
  // Read while the window still exists, so a recreated window gets the user's widths and selection
  // back.
  selection_ = Selection();
  for (int c = 0; c < ColCount(); ++c) cols_[static_cast<size_t>(c)].width = ColWidths(c);
}

void TAdvStringGrid::LoadColumns() {
  if (!handle_) return;
  // Deleting column 0 until that fails empties the header before it is rebuilt from row 0.
  while (SendMessageW(handle_, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (int c = 0; c < ColCount(); ++c) {
    UnicodeString title = Cells(c, 0);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = cols_[static_cast<size_t>(c)].width;
    // pszText needs a writable buffer, hence the local copy.
    column.pszText = title.data();
    column.iSubItem = c;
    SendMessageW(handle_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
}

void TAdvStringGrid::LoadRowCount() {
  if (!handle_) return;
  // The header row is not an item: 10 rows make 9 items.
  SendMessageW(handle_, LVM_SETITEMCOUNT, static_cast<WPARAM>(RowCount() - 1), LVSICF_NOSCROLL);
  InvalidateRect(handle_, nullptr, TRUE);
}

void TAdvStringGrid::SetColCount(int count) {
  count = std::max(count, 0);
  cols_.resize(static_cast<size_t>(count), Column{DefaultColWidth});
  for (auto& row : rows_) row.resize(static_cast<size_t>(count));
  LoadColumns();
}

void TAdvStringGrid::SetRowCount(int count) {
  // At least 1 so the header row always exists; new rows get one empty cell per column.
  count = std::max(count, 1);
  rows_.resize(static_cast<size_t>(count), std::vector<UnicodeString>(cols_.size()));
  LoadRowCount();
}

UnicodeString TAdvStringGrid::Cells(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TAdvStringGrid::SetCells(int col, int row, const UnicodeString& text) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
    throw EInvalidOperation(L"Grid index out of range");
  rows_[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
  if (!handle_) return;
  if (row == 0) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    UnicodeString title = text;
    column.pszText = title.data();
    SendMessageW(handle_, LVM_SETCOLUMNW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&column));
  } else {
    // Only item row - 1 is repainted, and the view then asks for its texts again.
    SendMessageW(handle_, LVM_REDRAWITEMS, static_cast<WPARAM>(row - 1), row - 1);
  }
}

int TAdvStringGrid::ColWidths(int col) const {
  if (col < 0 || col >= ColCount()) return 0;
  if (handle_) return static_cast<int>(SendMessageW(handle_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col), 0));
  return cols_[static_cast<size_t>(col)].width;
}

void TAdvStringGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= ColCount()) return;
  cols_[static_cast<size_t>(col)].width = width;
  if (handle_) SendMessageW(handle_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), width);
}

TGridRect TAdvStringGrid::Selection() const {
  if (!handle_) return selection_;
  int first = -1, last = -1;
  for (int i = static_cast<int>(SendMessageW(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       i >= 0; i = static_cast<int>(SendMessageW(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) {
    // Only the first and last selected items count: items 2 and 5 give rows 3 to 6, with the gap
    // included.
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return {0, 1, std::max(0, ColCount() - 1), 1};
  return {0, first + 1, std::max(0, ColCount() - 1), last + 1};
}

void TAdvStringGrid::SetSelection(const TGridRect& rect) {
  selection_ = rect;
  if (!handle_) return;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = 0;
  // Index -1 clears every item first. Left and Right of rect are ignored; row r selects item r -
  // 1.
  SendMessageW(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  for (int row = std::max(rect.Top, 1); row <= rect.Bottom && row < RowCount(); ++row) {
    item.state = LVIS_SELECTED;
    SendMessageW(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(row - 1), reinterpret_cast<LPARAM>(&item));
  }
}

bool TAdvStringGrid::HandleReflected(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  if (msg != WM_NOTIFY) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header->code == LVN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
    if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
      // iSubItem is the column and iItem + 1 the grid row; lstrcpynW cuts the text to cchTextMax,
      // terminator included.
      const UnicodeString text = Cells(info->item.iSubItem, info->item.iItem + 1);
      lstrcpynW(info->item.pszText, text.c_str(), info->item.cchTextMax);
    }
    result = 0;
    return true;
  }
  return false;
}
