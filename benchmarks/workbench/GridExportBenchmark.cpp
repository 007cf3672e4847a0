// Measures the spreadsheet export of a large grid: 65,536 rows (a header row
// and 65,535 data rows) by 10 columns of mixed texts and numbers, exported
// with ExportaExcelNombre (scratch file, workbook, move into place: all a
// user waits on). Prints the median time of nine exports, the file's size,
// the peak of heap memory the export takes on top of the grid, and the
// floor: the median time of writing the finished file's bytes with one
// WriteFile into a new file.
//
// It also leaves in the folder, for the peer (xlwt_peer.py): grid.txt, the
// grid's cells as UTF-8 (a line per row, cells separated by tabs), and
// ours.txt, the figures above as "name value" lines.
//
// Usage: grid_export_benchmark FOLDER   (run by grid_export_benchmark.sh)

#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "ui/FNCGrid.h"
#include "workbench/Rutinas_FNC.h"
#include "Stopwatch.h"

// ---- Heap accounting: every C++ allocation of the program goes through here.
namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void* Allocate(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const long long live = liveBytes += static_cast<long long>(_msize(p));
  long long peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void Release(void* p) noexcept {
  if (!p) return;
  liveBytes -= static_cast<long long>(_msize(p));
  std::free(p);
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

constexpr int kRows = 65536;
constexpr int kColumns = 10;
constexpr int kRuns = 9;

const wchar_t* const kTitles[kColumns] = {L"Número",  L"Elemento", L"Longitud (m)", L"GUID",        L"Material",
                                          L"Código",  L"Fisura",   L"Desnivel",     L"Fecha texto", L"Notas"};
const wchar_t* const kMaterials[] = {L"Hormigón", L"Acero", L"Madera", L"Fábrica de ladrillo"};

// Cell (col, row) of the data rows: integers (small and large), decimals,
// unique and repeated texts, accents, Cyrillic and CJK.
UnicodeString CellText(int col, int row) {
  switch (col) {
    case 0: return std::to_wstring(row);
    case 1: return L"Elemento " + std::to_wstring(row);
    case 2: {
      static const wchar_t* const quarters[] = {L"", L".25", L".5", L".75"};
      return std::to_wstring(row / 4) + quarters[row % 4];
    }
    case 3: {
      wchar_t guid[32];
      std::swprintf(guid, 32, L"2O2Fr$t4X7Zf8N%08X", static_cast<unsigned>(row) * 2654435761u);
      return guid;
    }
    case 4: return kMaterials[row % 4];
    case 5: return std::to_wstring(static_cast<long long>(row) * 1000003);
    case 6: return L"Трещина 裂缝 " + std::to_wstring(row % 997);
    case 7: return L"-" + std::to_wstring(row % 1000) + L"." + std::to_wstring(row % 9 + 1);
    case 8: return L"2024-05-" + std::to_wstring(row % 28 + 1);
    default: return L"Revisar el apoyo " + std::to_wstring(row % 500) + L", sin humedades visibles";
  }
}

std::vector<std::uint8_t> ReadAll(const UnicodeString& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  return stream.Bytes();
}

// Writes bytes into a new file with one WriteFile; raises on failure.
void WriteAtOnce(const UnicodeString& path, const std::vector<std::uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the floor's file");
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write the floor's file");
}

void SaveText(const UnicodeString& path, const std::string& text) {
  TMemoryStream stream;
  stream.Write(text.data(), text.size());
  stream.SaveToFile(path);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    if (argc < 2) {
      std::fprintf(stderr, "usage: grid_export_benchmark FOLDER\n");
      return 2;
    }
    UnicodeString folder = argv[1];
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    CreateDirectoryW(folder.c_str(), nullptr);
    const UnicodeString ours = folder + L"ours.xls";

    TTMSFNCGrid grid(nullptr);
    grid.SetColumnCount(kColumns);
    grid.SetRowCount(kRows);
    std::string dump;
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        const UnicodeString text = row == 0 ? UnicodeString(kTitles[col]) : CellText(col, row);
        grid.SetCells(col, row, text);
        dump += (col ? "\t" : "") + UnicodeToUtf8(text);
      }
      dump += '\n';
    }
    SaveText(folder + L"grid.txt", dump);
    dump.clear();
    dump.shrink_to_fit();

    std::vector<double> times;
    long long peakExtra = 0;
    for (int run = 0; run < kRuns; ++run) {
      const long long before = liveBytes.load();
      peakBytes = before;
      const double start = Seconds();
      ExportaExcelNombre(ours, &grid);
      times.push_back(Seconds() - start);
      peakExtra = std::max(peakExtra, peakBytes.load() - before);
    }
    const std::vector<std::uint8_t> bytes = ReadAll(ours);
    std::vector<double> floors;
    for (int run = 0; run < kRuns; ++run) {
      const double start = Seconds();
      WriteAtOnce(folder + L"floor.xls", bytes);
      floors.push_back(Seconds() - start);
    }
    DeleteFileW((folder + L"floor.xls").c_str());

    const double time = Median(times), floor = Median(floors);
    std::printf("grid: %d rows x %d columns\n", kRows, kColumns);
    std::printf("ours:  export %.1f ms (median of %d), file %zu bytes, peak heap %.1f MB (%.2f x the file)\n",
                time * 1e3, kRuns, bytes.size(), static_cast<double>(peakExtra) / 1e6,
                static_cast<double>(peakExtra) / static_cast<double>(bytes.size()));
    std::printf("floor: one WriteFile of the same bytes %.1f ms; export / floor = %.2f\n", floor * 1e3, time / floor);
    char figures[256];
    std::snprintf(figures, sizeof figures, "time_s %.6f\nfloor_s %.6f\nsize_bytes %zu\npeak_heap_bytes %lld\n", time,
                  floor, bytes.size(), peakExtra);
    SaveText(folder + L"ours.txt", figures);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "grid_export_benchmark: %s\n", error.what());
    return 1;
  }
}
