#pragma once
// The control grid: one panel per record, stacked. The controls put on
// the grid (they land on its record panel) show the current record and
// can be edited; the other records' panels are painted with each
// control's look for that record. A click on a panel makes its record
// current. Setting RowCount makes the grid RowCount x PanelHeight high
// (at least one row). Ctrl+Delete deletes the current record and Insert
// inserts one, as the grid's own keys.

#include <functional>
#include <memory>

#include "ui/DBControl.h"
#include "ui/PaintedControl.h"
#include "ui/Panel.h"

class TDBCtrlGrid;
using TPaintPanelEvent = std::function<void(TDBCtrlGrid* grid, int index)>;

class TDBCtrlGrid : public TPaintedControl<TWinControl> {
 public:
  explicit TDBCtrlGrid(TComponent* owner);
  ~TDBCtrlGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);

  int RowCount() const { return rowCount_; }
  void SetRowCount(int rows);
  int PanelHeight() const { return panelHeight_; }
  void SetPanelHeight(int height);
  int PanelWidth() const { return panelWidth_; }
  void SetPanelWidth(int width);
  // The panel that holds the current record's controls.
  TPanel* Panel() const { return panel_; }
  // The row of the current record's panel (0 when there is no record).
  int PanelIndex() const { return panelIndex_; }
  // The record shown in row 0 (1-based).
  int TopRecord() const { return topRecord_; }

  TWinControl* ChildHost() override;

  // Raised after each record panel other than the current one is painted,
  // with Canvas() drawing on it.
  TPaintPanelEvent OnPaintPanel;
  TCanvas& Canvas() { return canvas_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The background and every record panel but the current record's.
  void Paint(HDC dc, const RECT& clip) override;

 private:
  class Link;
  void Sync();
  void PaintPanel(HDC dc, int row, int recNo);
  std::unique_ptr<Link> link_;
  TPanel* panel_ = nullptr;
  TCanvas canvas_;
  int rowCount_ = 3;
  int panelHeight_ = 72;
  int panelWidth_ = 200;
  int panelIndex_ = 0;
  int topRecord_ = 1;
};
