#pragma once
// The workbook stream of an Excel 97-2003 file (BIFF8) holding one sheet of
// texts: the workbook globals (code page 1200, fonts, cell formats, the
// sheet's entry, the shared string table with its CONTINUE records and its
// index), then the sheet (its used range, one record per non-empty cell,
// its window). Every text is kept as it is, in UTF-16 (or in the one-byte
// form when all its characters are below 256); a text that is a plain
// decimal number (see IsXlsNumberText) becomes a number cell of the same
// value, so that a spreadsheet can compute with it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl/Exceptions.h"
#include "xls/CompoundFile.h"
#include "xls/SharedStrings.h"

// The format's limits.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
constexpr size_t kXlsMaxCellLength = 32767;

// A sheet that the format cannot hold, or a sheet name it does not accept.
class EXlsError : public Exception {
 public:
  using Exception::Exception;
};

// The cells to write: Cell(row, col) for 0 <= row < Rows(), 0 <= col < Columns().
class TXlsCells {
 public:
  virtual ~TXlsCells() = default;
  virtual int Rows() const = 0;
  virtual int Columns() const = 0;
  virtual std::wstring_view Cell(int row, int col) const = 0;
};

// True when text is written as a number: an optional "-", an integer part
// without leading zeros, an optional "." with digits not ending in 0, at
// most 15 significant digits (so the number reads back as the same text)
// and 24 characters; never "-0".
bool IsXlsNumberText(std::wstring_view text);

class TRecordWriter;

class TXlsWorkbookWriter {
 public:
  // Reads every cell once: checks the format's limits and collects the
  // shared strings. Raises EXlsError (naming the limit and where the grid
  // passes it) before anything is written. The cells must stay as they are
  // until WriteTo returns. An empty sheetName gives "Sheet1".
  TXlsWorkbookWriter(const TXlsCells& cells, const UnicodeString& sheetName);

  // Writes the whole workbook stream to out.
  void WriteTo(TByteSink& out) const;

 private:
  // The workbook globals; sheetOffset is where the sheet's records start.
  void PutGlobals(TRecordWriter& out, std::uint32_t sheetOffset) const;
  void WriteSheet(TByteSink& out) const;

  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr std::uint32_t kNumber = 0xFFFFFFFE;

  const TXlsCells& cells_;
  UnicodeString sheetName_;
  int rows_ = 0;
  int columns_ = 0;
  // Per cell, row by row: kEmpty, kNumber or the text's shared string index.
  std::vector<std::uint32_t> codes_;
  TSharedStrings strings_;
  std::uint32_t textCells_ = 0;
  // The used range: first row and column, last row and column + 1.
  int firstRow_ = 0, endRow_ = 0, firstColumn_ = 0, endColumn_ = 0;
};
