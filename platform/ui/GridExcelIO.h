#pragma once
// Exports a TTMSFNCGrid to an Excel 97-2003 file (.xls): one sheet whose
// cell (col, r) is the grid's cell (col, GridStartRow + r), every column.
// The file is written under a scratch name beside its target and moved over
// it in one step, so a failed export leaves an existing file as it was.

#include "ui/Classes.h"
#include "ui/FNCGrid.h"

// How the export treats an existing workbook: the file is replaced whole.
enum TInsertInSheet { InsertInSheet_Clear };

class TTMSFNCGridExcelIO : public TComponent {
 public:
  explicit TTMSFNCGridExcelIO(TComponent* owner) : TComponent(owner) {}

  // The grid to export; it must outlive the export.
  TTMSFNCGrid* Grid = nullptr;
  int GridStartRow = 0;

  // Writes the grid to fileName. sheetName names the sheet ("Sheet1" when
  // empty); with the file replaced whole, the sheet is the workbook's only
  // one, shown and selected, whatever sheetPosition and selectSheet say.
  // Raises EXlsError when the grid passes the format's limits (no file is
  // written), EInvalidOperation without a grid, and the stream errors of
  // writing or replacing the file.
  void XLSExport(const UnicodeString& fileName, const UnicodeString& sheetName = L"", int sheetPosition = -1,
                 int selectSheet = 1, TInsertInSheet mode = InsertInSheet_Clear);
};
