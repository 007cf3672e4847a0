// The grid helpers and the spreadsheet export. The routines' edge cases run
// here; every exported file is also left in the folder "grid_export" of the
// working directory with a "<name>.json" beside it that lists the cells it
// must hold, for check_grid_exports.py (run by CTest after this program) to
// read back with independent readers: xlrd for every file, LibreOffice for
// the files marked so.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "ui/Dialogs.h"
#include "ui/FNCGrid.h"
#include "ui/GridExcelIO.h"
#include "ui/ShellOpen.h"
#include "workbench/Rutinas_FNC.h"
#include "xls/CompoundFile.h"
#include "xls/XlsWorkbook.h"

namespace {

const UnicodeString kFolder = L"grid_export\\";

UnicodeString PathOf(const UnicodeString& name) { return kFolder + name; }

// Deletes the folder's files whose names start with prefix (the folder is
// made when missing).
void ClearFolder(const UnicodeString& prefix) {
  CreateDirectoryW(kFolder.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((kFolder + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((kFolder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::vector<UnicodeString> FilesInFolder(const UnicodeString& prefix) {
  std::vector<UnicodeString> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((kFolder + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::vector<std::uint8_t> FileBytes(const UnicodeString& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  return stream.Bytes();
}

void WriteFileBytes(const UnicodeString& path, const std::string& bytes) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.SaveToFile(path);
}

std::string JsonText(const UnicodeString& text) {
  std::string out = "\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

// A grid's expected contents as the checker reads them.
struct Expected {
  int Columns = 0;
  int Rows = 0;
  std::function<UnicodeString(int col, int row)> Text;
  // Cells that must come back as number cells (all other non-empty ones as texts).
  std::function<bool(int col, int row)> Number = [](int, int) { return false; };
  bool LibreOffice = false;
};

void WriteExpectations(const UnicodeString& name, const Expected& e) {
  std::string json = "{\"columns\": " + std::to_string(e.Columns) + ", \"rows\": " + std::to_string(e.Rows) +
                     ", \"libreoffice\": " + (e.LibreOffice ? "true" : "false") + ",\n\"cells\": [";
  std::string numbers;
  for (int r = 0; r < e.Rows; ++r) {
    json += r ? ",\n[" : "\n[";
    for (int c = 0; c < e.Columns; ++c) {
      json += (c ? ", " : "") + JsonText(e.Text(c, r));
      if (e.Number(c, r)) numbers += (numbers.empty() ? "[" : ", [") + std::to_string(r) + ", " + std::to_string(c) + "]";
    }
    json += "]";
  }
  json += "],\n\"number_cells\": [" + numbers + "]}\n";
  WriteFileBytes(PathOf(name + L".json"), json);
}

std::unique_ptr<TTMSFNCGrid, TFreeDeleter> MakeGrid(const Expected& e) {
  std::unique_ptr<TTMSFNCGrid, TFreeDeleter> grid(new TTMSFNCGrid(nullptr));
  grid->SetColumnCount(e.Columns);
  grid->SetRowCount(e.Rows);
  for (int r = 0; r < e.Rows; ++r)
    for (int c = 0; c < e.Columns; ++c) grid->SetCells(c, r, e.Text(c, r));
  return grid;
}

UnicodeString Repeated(const UnicodeString& piece, size_t length) {
  UnicodeString text;
  while (text.size() < length) text += piece;
  text.resize(length);
  // Never half a surrogate pair at the end: that is no text in any reader.
  if (length && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = L'.';
  return text;
}

// ------------------------------------------------------------ PonBoton

TEST(PonBoton, PutsOneButtonOfThirtyByTwentyAndLeavesAnExistingOne) {
  TTMSFNCGrid grid(nullptr);
  PonBoton(2, 3, &grid);
  ASSERT_TRUE(grid.IsButton(2, 3));
  const TGridCellButton* button = grid.CellButton(2, 3);
  EXPECT_EQ(button->Text, L"...");
  EXPECT_EQ(button->Width, 30);
  EXPECT_EQ(button->Height, 20);
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColumnCount(); ++c) EXPECT_EQ(grid.IsButton(c, r), c == 2 && r == 3) << c << "," << r;

  grid.AddButton(1, 1, L"Ver", 50, 18);
  PonBoton(1, 1, &grid);
  PonBoton(2, 3, &grid);
  EXPECT_EQ(grid.CellButton(1, 1)->Text, L"Ver");
  EXPECT_EQ(grid.CellButton(1, 1)->Width, 50);
  EXPECT_EQ(grid.CellButton(2, 3)->Text, L"...");
}

// ---------------------------------------------------- ModificaAnchuras

TEST(ModificaAnchuras, GivesZeroWidthColumnsOnePixelAndKeepsWiderOnes) {
  const struct {
    std::vector<int> Widths;
    std::vector<int> Expected;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}},
      {{64, 1, 200}, {64, 1, 200}},
      {{0, 80, 0, 5}, {1, 80, 1, 5}},
      {{}, {}},
  };
  for (const auto& test : cases) {
    TTMSFNCGrid grid(nullptr);
    grid.SetColumnCount(static_cast<int>(test.Widths.size()));
    for (size_t c = 0; c < test.Widths.size(); ++c) grid.SetColumnWidths(static_cast<int>(c), test.Widths[c]);
    ModificaAnchuras(&grid);
    AjustaAnchoMinimo(&grid);
    ASSERT_EQ(grid.ColumnCount(), static_cast<int>(test.Expected.size()));
    for (size_t c = 0; c < test.Expected.size(); ++c)
      EXPECT_EQ(grid.ColumnWidths(static_cast<int>(c)), test.Expected[c]) << "column " << c;
  }
}

// ------------------------------------------------- the export's roads

// Answers the save dialog from a script and records what it asked.
struct SaveDialogScript : TModalSeam {
  SaveDialogScript() : previous(SetModalSeam(this)) {}
  ~SaveDialogScript() override { SetModalSeam(previous); }
  bool SaveFile(TSaveFileRequest& request) override {
    requests.push_back(request);
    if (answer.empty()) return false;
    request.FileName = answer;
    return true;
  }
  UnicodeString answer;  // "" cancels
  std::vector<TSaveFileRequest> requests;
  TModalSeam* previous;
};

// Records the shell requests instead of launching anything.
struct ShellRecorder : TShellSeam {
  ShellRecorder() : previous(SetShellSeam(this)) {}
  ~ShellRecorder() override { SetShellSeam(previous); }
  HINSTANCE Execute(const TShellExecuteRequest& request) override {
    requests.push_back(request);
    fileExisted.push_back(FileExists(request.File));
    return reinterpret_cast<HINSTANCE>(42);
  }
  std::vector<TShellExecuteRequest> requests;
  std::vector<bool> fileExisted;
  TShellSeam* previous;
};

struct ExportRoads : ::testing::Test {
  static void SetUpTestSuite() { ClearFolder(L"ruta_"); }
  SaveDialogScript dialog;
  ShellRecorder shell;
};

TEST_F(ExportRoads, ExportaExcelAsksThenWritesThenOpensTheFile) {
  const Expected e{2, 2, [](int c, int r) { return r == 0 ? (c == 0 ? L"GUID" : L"Nombre") : (c == 0 ? L"2O2Fr$t4X7Zf8NOew3FL9r" : L"Pilar P-1"); }};
  auto grid = MakeGrid(e);
  dialog.answer = PathOf(L"ruta_dialogo.xls");
  ExportaExcel(grid.get());
  WriteExpectations(L"ruta_dialogo", e);

  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0].DefaultExt, L"xls");
  EXPECT_EQ(dialog.requests[0].Filter, L"Archivos excel|*.xls|Todos los archivos|*.*");
  EXPECT_TRUE(dialog.requests[0].OverwritePrompt);
  ASSERT_EQ(shell.requests.size(), 1u);
  const TShellExecuteRequest& open = shell.requests[0];
  EXPECT_EQ(open.Owner, nullptr);
  EXPECT_EQ(open.Operation, L"open");
  EXPECT_EQ(open.File, PathOf(L"ruta_dialogo.xls"));
  EXPECT_EQ(open.Parameters, L"");
  EXPECT_EQ(open.Directory, L"");
  EXPECT_EQ(open.ShowCommand, SW_SHOWNORMAL);
  EXPECT_TRUE(shell.fileExisted[0]);
}

TEST_F(ExportRoads, CancellingTheDialogWritesAndOpensNothing) {
  TTMSFNCGrid grid(nullptr);
  grid.SetCells(0, 0, L"x");
  const auto before = FilesInFolder(L"");
  ExportaExcel(&grid);
  EXPECT_EQ(dialog.requests.size(), 1u);
  EXPECT_TRUE(shell.requests.empty());
  EXPECT_EQ(FilesInFolder(L""), before);
}

TEST_F(ExportRoads, AFailedExportLeavesTheOldFileAsItWasAndOpensNothing) {
  const std::string old = "the user's old workbook, byte for byte";
  const UnicodeString path = PathOf(L"ruta_antiguo.xls");
  WriteFileBytes(path, old);
  const auto before = FilesInFolder(L"");

  // Over the row limit, through the dialog (the user confirmed the overwrite).
  TTMSFNCGrid tooLong(nullptr);
  tooLong.SetRowCount(kXlsMaxRows + 1);
  dialog.answer = path;
  EXPECT_THROW(ExportaExcel(&tooLong), EXlsError);
  EXPECT_TRUE(shell.requests.empty());

  // The file cannot be replaced (another program holds it open) after the
  // whole workbook was written.
  TTMSFNCGrid grid(nullptr);
  grid.SetCells(1, 1, L"nuevo");
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(ExportaExcelNombre(path, &grid), EFCreateError);
  EXPECT_THROW(ExportaExcel(&grid), EFCreateError);
  CloseHandle(held);
  EXPECT_TRUE(shell.requests.empty());

  const auto bytes = FileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
  // No scratch file is left behind.
  EXPECT_EQ(FilesInFolder(L""), before);
}

TEST_F(ExportRoads, ExportaExcelNombreReplacesAnExistingFileWhole) {
  const Expected big{20, 300, [](int c, int r) { return L"viejo " + IntToStr(r) + L"/" + IntToStr(c); }};
  ExportaExcelNombre(PathOf(L"ruta_reemplazo.xls"), MakeGrid(big).get());
  const Expected small{1, 1, [](int, int) { return UnicodeString(L"nuevo"); }};
  ExportaExcelNombre(PathOf(L"ruta_reemplazo.xls"), MakeGrid(small).get());
  WriteExpectations(L"ruta_reemplazo", small);
  // Byte for byte the file a fresh export makes: nothing of the old one is
  // left behind the new workbook.
  ExportaExcelNombre(PathOf(L"ruta_reemplazo_fresco.xls"), MakeGrid(small).get());
  const auto replaced = FileBytes(PathOf(L"ruta_reemplazo.xls"));
  const auto fresh = FileBytes(PathOf(L"ruta_reemplazo_fresco.xls"));
  EXPECT_TRUE(replaced == fresh) << replaced.size() << " bytes; a fresh export has " << fresh.size();
}

TEST(ExportLimits, AGridBeyondTheFormatRaisesAndWritesNoFile) {
  ClearFolder(L"limite_");
  const struct {
    const wchar_t* Name;
    int Columns;
    int Rows;
    int LongCellLength;  // the length of cell (0, 0), when set
    const wchar_t* Words;
  } cases[] = {
      {L"limite_filas_mas_una.xls", 1, kXlsMaxRows + 1, 0, L"65537 rows"},
      {L"limite_columnas_mas_una.xls", kXlsMaxColumns + 1, 1, 0, L"257 columns"},
      {L"limite_celda_mas_una.xls", 2, 2, 32768, L"32768 characters"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(UnicodeToUtf8(test.Name));
    TTMSFNCGrid grid(nullptr);
    grid.SetColumnCount(test.Columns);
    grid.SetRowCount(test.Rows);
    if (test.LongCellLength) grid.SetCells(0, 0, UnicodeString(static_cast<size_t>(test.LongCellLength), L'x'));
    try {
      ExportaExcelNombre(PathOf(test.Name), &grid);
      ADD_FAILURE() << "no error";
    } catch (const EXlsError& error) {
      EXPECT_NE(error.Message().find(test.Words), UnicodeString::npos) << UnicodeToUtf8(error.Message());
    }
  }
  EXPECT_EQ(FilesInFolder(L"limite_"), std::vector<UnicodeString>{});
  EXPECT_EQ(FilesInFolder(L"~"), std::vector<UnicodeString>{});
}

// ------------------------------------------------ grids read back whole

// Texts and whether each is to become a number cell.
struct Sample {
  const wchar_t* Text;
  bool Number;
};
const Sample kMixed[] = {
    {L"42", true},         {L"-7", true},           {L"3.5", true},
    {L"0", true},          {L"-0.25", true},        {L"536870911", true},
    {L"536870912", true},  {L"-536870912", true},   {L"-536870913", true},
    {L"123456789012345", true}, {L"0.000001", true}, {L"99999999999999.9", true},
    {L"-0", false},        {L"007", false},         {L"1e5", false},
    {L"3,5", false},       {L"0.10", false},        {L"1.", false},
    {L".5", false},        {L"+5", false},          {L" 5", false},
    {L"5 ", false},        {L"1234567890123456", false}, {L"12.3456789012345678", false},
    {L"Hormigón", false},  {L"Трещина", false},     {L"裂缝", false},
    {L"\"50%\"", false},   {L"l'élément", false},   {L"", false},
};
constexpr int kMixedCount = static_cast<int>(sizeof kMixed / sizeof kMixed[0]);

const wchar_t* const kScripts[] = {
    L"Hormigón armado", L"Análisis genérico", L"Ñandú, año, pingüino", L"Çà et là: naïve façade",
    L"Трещина в колонне", L"Ширина трещины (мм)", L"混凝土柱的裂缝", L"ひび割れの幅",
    L"균열 폭", L"Ελληνικά", L"עברית", L"العربية",
    L"📷 foto 🏗️", L"\"comillas dobles\"", L"l'apostrophe", L"'",
    L"\"", L"He said \"it's\"", L"  dos espacios  ", L"línea 1\nlínea 2\ttab",
};

TEST(GridExport, EveryGridReadsBackCellForCell) {
  ClearFolder(L"rejilla_");
  const UnicodeString wide = L"裂缝宽度 Ширина 📷 ñ ";
  const struct {
    const wchar_t* Name;
    Expected Grid;
  } cases[] = {
      {L"rejilla_sin_celdas", {0, 0, [](int, int) { return UnicodeString(); }}},
      {L"rejilla_celdas_vacias", {5, 10, [](int, int) { return UnicodeString(); }}},
      {L"rejilla_una_celda", {1, 1, [](int, int) { return UnicodeString(L"Pilar"); }}},
      {L"rejilla_una_celda_lejos", {8, 12, [](int c, int r) { return c == 6 && r == 10 ? UnicodeString(L"Viga") : UnicodeString(); }}},
      {L"rejilla_acentos", {4, 1, [](int c, int) { return UnicodeString(kScripts[c]); }}},
      {L"rejilla_cirilico_cjk", {8, 1, [](int c, int) { return UnicodeString(kScripts[4 + c]); }}},
      {L"rejilla_comillas", {5, 1, [](int c, int) { return UnicodeString(kScripts[13 + c]); }}},
      {L"rejilla_todas_las_escrituras",
       {4, 5, [](int c, int r) { return UnicodeString(kScripts[r * 4 + c]); }}},
      {L"rejilla_celda_3000",
       {2, 2, [](int c, int r) { return c == 1 && r == 1 ? Repeated(L"Fisura en pilar ñ Ж 裂 ", 3000) : UnicodeString(L"corta"); }}},
      // Wide texts longer than a record, split at every sort of place, and
      // one cell at the format's 32767 characters.
      {L"rejilla_textos_largos",
       {3, 5, [wide](int c, int r) {
          if (r == 4) return c == 0 ? Repeated(L"límite ", kXlsMaxCellLength) : UnicodeString();
          return Repeated(IntToStr(r * 3 + c) + wide, 3000 + static_cast<size_t>(r * 3 + c) * 7);
        }}},
      {L"rejilla_numeros_y_textos",
       {3, (kMixedCount + 2) / 3,
        [](int c, int r) { return r * 3 + c < kMixedCount ? UnicodeString(kMixed[r * 3 + c].Text) : UnicodeString(); },
        [](int c, int r) { return r * 3 + c < kMixedCount && kMixed[r * 3 + c].Number; }, true}},
      {L"rejilla_repetidos",
       {4, 50, [](int c, int r) { return UnicodeString(kScripts[(r + c) % 3]) + (c == 3 ? L"" : L"!"); }}},
      {L"rejilla_300x20",
       {20, 300,
        [](int c, int r) { return (r + c) % 7 == 0 ? IntToStr(r * 20 + c) : L"F" + IntToStr(r) + L" C" + IntToStr(c) + L" ñ"; },
        [](int c, int r) { return (r + c) % 7 == 0; }, true}},
      // The SST record's 8,224 bytes end inside the emoji's surrogate pair:
      // 8 bytes of counts, 3 of the string's header, 4,105 x 2 of "Ж" and
      // the pair's first half.
      {L"rejilla_par_sustituto_partido",
       {2, 1, [](int c, int) { return c == 0 ? UnicodeString(4105, L'Ж') + L"📷fin" : UnicodeString(L"después"); }}},
      // The ninth shared string, the first of the second bucket of eight,
      // starts a CONTINUE record: the SST's 8,224 bytes hold 8 of counts and
      // eight strings of 3 + 8,190 bytes, and 2 are left, too few for a header.
      {L"rejilla_cubo_en_continue",
       {9, 1, [](int c, int) {
          if (c < 7) return UnicodeString(1000, static_cast<wchar_t>(L'a' + c));
          return c == 7 ? UnicodeString(1190, L'h') : UnicodeString(L"fin");
        }}},
      {L"rejilla_256_columnas",
       {256, 3,
        [](int c, int r) {
          if (r == 0) return L"C" + IntToStr(c);
          if (r == 1) return IntToStr(c * 3);
          return c == 255 ? UnicodeString(L"última") : UnicodeString();
        },
        [](int, int r) { return r == 1; }, true}},
      {L"rejilla_limite_filas",
       {2, kXlsMaxRows, [](int c, int r) { return c == 0 ? IntToStr(r) : L"fila " + IntToStr(r); },
        [](int c, int) { return c == 0; }}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(UnicodeToUtf8(test.Name));
    auto grid = MakeGrid(test.Grid);
    ExportaExcelNombre(PathOf(UnicodeString(test.Name) + L".xls"), grid.get());
    EXPECT_TRUE(FileExists(PathOf(UnicodeString(test.Name) + L".xls")));
    WriteExpectations(test.Name, test.Grid);
  }
}

// The export component on its own: rows before GridStartRow are left out.
TEST(GridExport, StartsAtTheGridStartRow) {
  const Expected whole{2, 4, [](int c, int r) { return L"r" + IntToStr(r) + L"c" + IntToStr(c); }};
  ClearFolder(L"desde_");
  auto grid = MakeGrid(whole);
  TTMSFNCGridExcelIO writer(nullptr);
  writer.Grid = grid.get();
  writer.GridStartRow = 2;
  writer.XLSExport(PathOf(L"desde_fila_2.xls"));
  WriteExpectations(L"desde_fila_2", {2, 2, [](int c, int r) { return L"r" + IntToStr(r + 2) + L"c" + IntToStr(c); }});
}

// ------------------------------------------ the container on its own

// A compound file with one stream of size bytes, byte i being i % 251, for
// the checker to read back; sizes around the mini stream's cutoff and past
// the header's 109 FAT sectors (one and two DIFAT sectors).
TEST(CompoundFile, StreamsOfEverySizeReadBack) {
  ClearFolder(L"contenedor_");
  for (size_t size : {1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 70000u, 8000000u, 16000000u}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    const UnicodeString name = L"contenedor_" + IntToStr(static_cast<long long>(size));
    {
      TFileStream file(PathOf(name + L".cfb"), fmCreate);
      TCompoundFileWriter writer(file, L"Workbook");
      // In uneven pieces, as a writer appends records.
      for (size_t at = 0; at < size;) {
        const size_t piece = std::min<size_t>(size - at, 1 + (at * 7919) % 9000);
        writer.Append(bytes.data() + at, piece);
        at += piece;
      }
      writer.Finish();
    }
    WriteFileBytes(PathOf(name + L".json"), "{\"stream_size\": " + std::to_string(size) + "}\n");
  }
}

}  // namespace
