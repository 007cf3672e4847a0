#pragma once
// A grid of text cells that paints itself: fixed rows at the top and fixed
// columns at the left stay in place while the rest scrolls (scroll bars and
// the mouse wheel). A cell may carry a button at its right edge; a click on
// it raises OnCellButtonClick with the cell. Nobody edits cells on screen.

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "ui/PaintedControl.h"

// One cell's button: its caption and its size, in pixels.
struct TGridCellButton {
  UnicodeString Text;
  int Width = 0;
  int Height = 0;
};

class TTMSFNCGrid : public TPaintedControl<TWinControl> {
 public:
  explicit TTMSFNCGrid(TComponent* owner);

  int ColumnCount() const { return columns_; }
  void SetColumnCount(int count);
  int RowCount() const { return rows_; }
  void SetRowCount(int count);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int count);
  int FixedColumns() const { return fixedColumns_; }
  void SetFixedColumns(int count);

  // The text of cell (col, row); an empty text outside the grid. The
  // reference holds until the grid's size changes.
  const UnicodeString& Cells(int col, int row) const;
  // Raises EInvalidOperation for a cell outside the grid.
  void SetCells(int col, int row, const UnicodeString& text);

  // Column widths in pixels; 0 outside the grid. A new column gets
  // DefaultColumnWidth.
  int ColumnWidths(int col) const;
  void SetColumnWidths(int col, int width);
  int DefaultColumnWidth = 68;
  int DefaultRowHeight = 24;

  bool IsButton(int col, int row) const;
  // Puts a button on the cell (replacing one it had). Raises
  // EInvalidOperation for a cell outside the grid.
  void AddButton(int col, int row, const UnicodeString& text, int width, int height);
  // The cell's button, or null.
  const TGridCellButton* CellButton(int col, int row) const;

  // The first scrolling row and column shown (after the fixed ones).
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  int LeftColumn() const { return leftColumn_; }
  void SetLeftColumn(int col);

  // The cell's rectangle in the client area as shown now (empty when it is
  // scrolled out of view), and the rectangle of its button within it.
  TRect CellRect(int col, int row) const;
  TRect ButtonRect(int col, int row) const;

  std::function<void(TObject* sender, int col, int row)> OnCellButtonClick;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void Resized() override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The cells that meet clip, on the window's colour.
  void Paint(HDC dc, const RECT& clip) override;

 private:
  using CellKey = std::pair<int, int>;  // (row, col)
  bool Inside(int col, int row) const { return col >= 0 && col < columns_ && row >= 0 && row < rows_; }
  // The left edge of a column on screen, or -1 when it is scrolled away.
  int ColumnLeft(int col) const;
  int RowTop(int row) const;
  // The cell whose button is at (x, y), if any.
  bool ButtonAt(int x, int y, CellKey& cell) const;
  void PaintCell(HDC dc, int col, int row, const TRect& rect);
  void UpdateScrollBars();
  void Scroll(int bar, int code);
  int VisibleRows() const;
  int VisibleColumns() const;
  void Resize(int columns, int rows);

  int columns_ = 0;
  int rows_ = 0;
  int fixedRows_ = 1;
  int fixedColumns_ = 1;
  std::vector<UnicodeString> cells_;  // row by row
  std::vector<int> widths_;
  std::map<CellKey, TGridCellButton> buttons_;
  int topRow_ = 0;     // counted from the first scrolling row
  int leftColumn_ = 0; // counted from the first scrolling column
  bool pressing_ = false;
  bool pressedShown_ = false;
  CellKey pressed_{-1, -1};
};
