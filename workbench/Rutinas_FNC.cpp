/*
 * Helpers over a TTMSFNCGrid. ExportaExcel wraps ExportaExcelNombre with a save dialog and then
 * opens the written file through the shell, so cancelling the dialog skips both steps.
 */
#include "workbench/Rutinas_FNC.h"

#include <algorithm>

#include "ui/FNCGrid.h"
#include "ui/GridExcelIO.h"
#include "ui/SaveDialog.h"
#include "ui/ShellOpen.h"

void PonBoton(int col, int row, TTMSFNCGrid* grid) {
  // The check keeps a repeated call on one cell from adding a second button.
  if (!grid->IsButton(col, row)) grid->AddButton(col, row, L"...", 30, 20);
}

void ModificaAnchuras(TTMSFNCGrid* grid) {
  // A width of 0 or less becomes 1 (0 gives 1, and 80 stays 80).
  for (int col = 0; col < grid->ColumnCount(); ++col)
    grid->SetColumnWidths(col, std::max(1, grid->ColumnWidths(col)));
}

void ExportaExcelNombre(const UnicodeString& path, TTMSFNCGrid* grid) {
  TTMSFNCGridExcelIO writer(nullptr);
  writer.Grid = grid;
  writer.GridStartRow = 0;
  writer.XLSExport(path, L"", -1, 1, InsertInSheet_Clear);
}

void ExportaExcel(TTMSFNCGrid* grid) {
  TSaveDialog dialog(nullptr);
  dialog.DefaultExt = L"xls";
  dialog.Filter = L"Archivos excel|*.xls|Todos los archivos|*.*";
  dialog.Options |= ofOverwritePrompt;
  if (!dialog.Execute()) return;
  // No deletion first: the export replaces the file only once it is whole.
  ExportaExcelNombre(dialog.FileName, grid);
  ShellSeam().Execute({nullptr, L"open", dialog.FileName, L"", L"", SW_SHOWNORMAL});
}

void AjustaAnchoMinimo(TTMSFNCGrid*) {}
