#pragma once
// A string grid shown as a list view in report mode: row 0 is the header
// row (the column titles), rows 1 and on are the list's lines. Cells are
// kept in the object; the list view asks for them as it paints. The user
// selects a range of rows and resizes columns; nobody edits cells.

#include <vector>

#include "ui/Controls.h"

// Rectangle of selected cells: columns Left..Right, rows Top..Bottom.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class TAdvStringGrid : public TWinControl {
 public:
  explicit TAdvStringGrid(TComponent* owner);

  int ColCount() const { return static_cast<int>(cols_.size()); }
  void SetColCount(int count);
  // Rows including the header row (at least 1).
  int RowCount() const { return static_cast<int>(rows_.size()); }
  void SetRowCount(int count);
  int FixedRows() const { return 1; }
  int FixedCols() const { return 0; }

  // The text of cell (col, row); "" outside the grid.
  UnicodeString Cells(int col, int row) const;
  // Raises EInvalidOperation for a cell outside the grid.
  void SetCells(int col, int row, const UnicodeString& text);

  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int DefaultColWidth = 64;

  // The selected rows (all columns); Top = Bottom = 1 when none is selected.
  TGridRect Selection() const;
  // Selects rows top..bottom (1 and on).
  void SetSelection(const TGridRect& rect);

  bool GridLines = true;
  bool RangeSelect = true;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void LoadColumns();
  void LoadRowCount();
  std::vector<std::vector<UnicodeString>> rows_;  // rows_[row][col]
  struct Column {
    int width;
  };
  std::vector<Column> cols_;
  TGridRect selection_{0, 1, 0, 1};
};
