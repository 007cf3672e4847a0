#pragma once
// Helpers for the plug-in's own grids (TTMSFNCGrid): a "..." button in a
// cell, column widths of at least one pixel, and the export of a grid to
// an Excel 97-2003 file, with or without a save dialog.

#include "rtl/UnicodeString.h"

class TTMSFNCGrid;

// Puts a "..." button of 30 x 20 on cell (col, row) unless it has a button.
void PonBoton(int col, int row, TTMSFNCGrid* grid);

// Gives every column at least width 1, column 0 first.
void ModificaAnchuras(TTMSFNCGrid* grid);

// Writes the grid, from row 0, to the XLS file at path, replacing the file
// whole if it exists. The file is written under a scratch name and moved
// into place, so on failure (raised to the caller) an existing file is left
// as it was.
void ExportaExcelNombre(const UnicodeString& path, TTMSFNCGrid* grid);

// Asks for a file in a save dialog (".xls" by default, confirming before an
// existing file is chosen), exports the grid there and opens the file in
// the program the system associates with it. Cancelling does nothing; a
// failed export raises to the caller and opens nothing.
void ExportaExcel(TTMSFNCGrid* grid);

// Does nothing.
void AjustaAnchoMinimo(TTMSFNCGrid* grid);
