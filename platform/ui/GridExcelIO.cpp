/*
 * Adapts a grid to the workbook writer's cell interface and writes one workbook stream into a
 * compound file under a scratch name, which Commit moves over the target only after everything is
 * written.
 */
#include "ui/GridExcelIO.h"

#include <algorithm>

#include "rtl/ScratchFile.h"
#include "xls/CompoundFile.h"
#include "xls/XlsWorkbook.h"

namespace {

// The grid's rows from a start row on, as the workbook writer reads them.
class TGridCells : public TXlsCells {
 public:
  // A negative start row counts as 0, and a start past the last row gives zero rows, not a
  // negative count.
  TGridCells(const TTMSFNCGrid& grid, int startRow) : grid_(grid), startRow_(std::max(startRow, 0)) {}
  int Rows() const override { return std::max(grid_.RowCount() - startRow_, 0); }
  int Columns() const override { return grid_.ColumnCount(); }
  // The view points into the grid's own string and holds while the grid keeps its size.
  std::wstring_view Cell(int row, int col) const override { return grid_.Cells(col, startRow_ + row); }

 private:
  const TTMSFNCGrid& grid_;
  int startRow_;
};

}  // namespace

void TTMSFNCGridExcelIO::XLSExport(const UnicodeString& fileName, const UnicodeString& sheetName, int, int,
                                   TInsertInSheet) {
  if (!Grid) throw EInvalidOperation(L"No grid to export");
  const TGridCells cells(*Grid, GridStartRow);
  const TXlsWorkbookWriter workbook(cells, sheetName);
  TScratchFile file(fileName);
  TCompoundFileWriter compound(file.Stream(), L"Workbook");
  workbook.WriteTo(compound);
  compound.Finish();
  file.Commit();
}
