// Measures the main window's work with the host's selection, in-process
// (this program is the host): selections through the selection callback
// and the database work alone, the first opening of a new database, a full
// panel build, one visibility pass and one selection with every panel
// built. The database figures are set against the same statements run with
// raw SQLite calls; the panel build against plain Win32 child windows.
// "Modificar" over 1000 elements is set against the same statements run
// with raw SQLite in one transaction. Selections run in slices that
// alternate with the raw side, so that the machine's load weighs on both.
// Prints every figure and ratio; asserts nothing.
//
// Usage: workbench_window_benchmark

#include <windows.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "devhost/model/HostModel.h"
#include "host/PluginExports.h"
#include "host/PluginGlobals.h"
#include "rtl/Files.h"
#include "ui/Dialogs.h"
#include "workbench/CargaCamara.h"
#include "rtl/StringList.h"
#include "ui/ComboBox.h"
#include "workbench/VelkaroPrincipal.h"
#include "RawSelection.h"
#include "Stopwatch.h"

namespace {

constexpr int kSelections = 1000;

// Every box answered "OK" and counted: none may wait for a user.
class QuietSeam : public TModalSeam {
 public:
  int ShowMessageBox(const TMessageRequest& request) override {
    if (boxes++ < 3) std::fprintf(stderr, "message box: %ls\n", request.Text.c_str());
    return mrOk;
  }
  bool OpenFile(TOpenFileRequest&) override { return false; }
  int boxes = 0;
};

devhost::HostModel& Model() { return devhost::TheHostModel(); }

std::wstring Guid(int n) { return L"3Bk7Lq0Zr9Tw2Xy5Hc" + std::to_wstring(n); }

devhost::ObjectId AddElement(int n) {
  devhost::ModelObject object;
  object.Kind = devhost::kKindElement;
  object.EntityType = "IfcColumn";
  object.Sets.push_back(devhost::IdentitySet(Guid(n), L"Pilar P" + std::to_wstring(n), L"P" + std::to_wstring(n)));
  return Model().AddObject(std::move(object));
}

std::wstring LoadIfc(const ScratchFolder& folder, const std::wstring& name) {
  const std::wstring path = folder / name;
  WriteFileBytes(path, "ISO-10303-21;\nEND-ISO-10303-21;\n");
  Model().AddLoadedFile(path);
  return path;
}

// Name and declared type of every column of Elemento.
std::vector<std::pair<std::string, std::string>> Columns(sqlite3* db) {
  std::vector<std::pair<std::string, std::string>> columns;
  sqlite3_stmt* stmt = nullptr;
  CheckSqlite(sqlite3_prepare_v2(db, "PRAGMA table_info(Elemento)", -1, &stmt, nullptr), db, "table_info");
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    columns.emplace_back(name ? name : "", type ? type : "");
  }
  sqlite3_finalize(stmt);
  return columns;
}

std::vector<std::pair<std::string, std::string>> ColumnsOfFile(const std::wstring& path) {
  sqlite3* db = nullptr;
  CheckSqlite(sqlite3_open(UnicodeToUtf8(path).c_str(), &db), db, "open");
  auto columns = Columns(db);
  sqlite3_close(db);
  return columns;
}

// --- raw SQLite: the same statements ----------------------------------------

// The first opening: the template copied to a new file, the column list,
// the missing columns added in one transaction, the column list again.
double RawFirstOpening(const std::wstring& path, const std::vector<std::pair<std::string, std::string>>& added) {
  const double start = Seconds();
  PasaRecursoAFichero(path, L"BASE_DATOS");
  sqlite3* db = nullptr;
  CheckSqlite(sqlite3_open(UnicodeToUtf8(path).c_str(), &db), db, "open");
  Columns(db);
  CheckSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (const auto& [name, type] : added) {
    const std::string sql = "ALTER TABLE Elemento ADD COLUMN " + name + " " + type + " default null";
    CheckSqlite(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "alter");
  }
  CheckSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  Columns(db);
  sqlite3_close(db);
  return Seconds() - start;
}

// "Modificar" with the same statements, in one transaction: per GUID the
// find text, then the update of material and family.
double RawModificar(const std::wstring& path, const std::vector<std::wstring>& guids, int material, int familia) {
  sqlite3* db = nullptr;
  CheckSqlite(sqlite3_open(UnicodeToUtf8(path).c_str(), &db), db, "open");
  const double start = Seconds();
  CheckSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (const std::wstring& guid : guids) {
    const std::int64_t id = FindElement(db, guid);
    const std::string update = "update elemento set  Material = " + std::to_string(material) +
                               " ,Familia = " + std::to_string(familia) + " where id_elemento=" + std::to_string(id);
    CheckSqlite(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), db, "update");
  }
  CheckSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  const double elapsed = Seconds() - start;
  sqlite3_close(db);
  return elapsed;
}

// --- plain Win32 windows ------------------------------------------------------

// Windows created on this thread while work runs.
int created = 0;
LRESULT CALLBACK CountCreations(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) ++created;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

template <typename Work>
int WindowsCreatedBy(Work work) {
  created = 0;
  HHOOK hook = SetWindowsHookExW(WH_CBT, CountCreations, nullptr, GetCurrentThreadId());
  work();
  if (hook) UnhookWindowsHookEx(hook);
  return created;
}

// Creates `panels` child windows under parent, with `children` windows
// spread over them, then destroys them all.
double PlainWindows(HWND parent, int panels, int children) {
  const double start = Seconds();
  std::vector<HWND> made;
  for (int p = 0; p < panels; ++p) {
    HWND panel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, p * 90, 900, 88, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    const int own = children / panels + (p < children % panels ? 1 : 0);
    for (int c = 0; c < own; ++c) {
      static const wchar_t* kinds[] = {L"STATIC", L"EDIT", L"BUTTON", L"COMBOBOX"};
      CreateWindowExW(0, kinds[c % 4], L"Texto", WS_CHILD | WS_VISIBLE, 10 + 120 * c, 8, 110, 22, panel, nullptr,
                      GetModuleHandleW(nullptr), nullptr);
    }
    made.push_back(panel);
  }
  for (HWND panel : made) DestroyWindow(panel);
  return Seconds() - start;
}

template <typename Work>
double Best(int rounds, Work work) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const double start = Seconds();
    work();
    best = std::min(best, Seconds() - start);
  }
  return best;
}

// Runs ours(n) and raw(n) for the kSelections values of n in alternating
// slices, so that a change of the machine's load weighs on both alike;
// answers the two totals.
template <typename Ours, typename Raw>
std::pair<double, double> Interleaved(Ours ours, Raw raw) {
  constexpr int kSlice = 100;
  double oursTotal = 0, rawTotal = 0;
  for (int first = 0; first < kSelections; first += kSlice) {
    double start = Seconds();
    for (int n = first; n < first + kSlice; ++n) ours(n);
    oursTotal += Seconds() - start;
    start = Seconds();
    for (int n = first; n < first + kSlice; ++n) raw(n);
    rawTotal += Seconds() - start;
  }
  return {oursTotal, rawTotal};
}

void Ratio(const char* what, double ours, double base, const char* baseName) {
  std::printf("%-52s %9.2f ms   %s %9.2f ms   ratio %.2f\n", what, ours * 1000, baseName, base * 1000, ours / base);
}

int plugin = 0;  // its address is the plug-in handle

}  // namespace

int main() {
  ScratchFolder folder;
  TempFolderOverride temp(folder.MakeFolder(L"temp"));
  QuietSeam seam;
  SetModalSeam(&seam);
  Model().Reset();
  on_plugin_load(&plugin, nullptr, nullptr);

  std::vector<devhost::ObjectId> elements;
  for (int n = 1; n <= kSelections; ++n) elements.push_back(AddElement(n));
  const devhost::ObjectId extra = AddElement(kSelections + 1);

  // The window, shown by the ribbon button before any database is open.
  if (Model().Buttons().empty() || !Model().Click(Model().Buttons().front().Id) || !VelkaroPrincipalFormulario) {
    std::fprintf(stderr, "the plug-in made no window\n");
    return 1;
  }
  TVelkaroPrincipalFormulario& window = *VelkaroPrincipalFormulario;

  // (b) The first opening of a new database: template copy, migration
  // (which builds the panels as well), column list.
  const std::wstring ifc = LoadIfc(folder, L"primero.ifc");
  double start = Seconds();
  window.ActivaBaseDatos();
  const double firstOpening = Seconds() - start;
  const std::wstring database = ChangeFileExt(ifc, L".db");
  const int handles = WindowsCreatedBy([&] { window.CargaRejillas(); });

  // The columns the opening added, with their declared types.
  const std::wstring scratchTemplate = folder / L"plantilla.db";
  PasaRecursoAFichero(scratchTemplate, L"BASE_DATOS");
  const auto templateColumns = ColumnsOfFile(scratchTemplate);
  std::vector<std::pair<std::string, std::string>> added;
  for (const auto& column : ColumnsOfFile(database))
    if (std::find(templateColumns.begin(), templateColumns.end(), column) == templateColumns.end())
      added.push_back(column);

  // (c) A full panel build, alone (a rebuild: the old panels go first).
  const double build = Best(5, [&] { window.CargaRejillas(); });
  // Once, as the window's own first opening was measured once.
  const double rawOpening = RawFirstOpening(folder / L"apertura-cruda.db", added);

  // Panel counts for the plain-window comparison.
  const int panels = 125;
  const int children = std::max(0, handles - panels);
  HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1000, 800, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  const double plain = Best(5, [&] { PlainWindows(host, panels, children); });
  DestroyWindow(host);

  // (a) Selections through the selection callback (the window's whole
  // answer), then the database work alone (EditaPorGUID), new then
  // existing elements; the raw side on its own database of the same schema.
  const std::wstring rawDatabase = folder / L"seleccion-cruda.db";
  RawFirstOpening(rawDatabase, added);
  Model().ClearCalls();

  // The n-th selection of an existing element: index into elements, whose
  // element i has the GUID Guid(i + 1).
  const auto existing = [](int n) { return static_cast<std::size_t>((n * 7919) % kSelections); };
  const auto identity = [](int n) {
    return TGUIDName{Guid(n), L"Pilar P" + std::to_wstring(n), L"P" + std::to_wstring(n)};
  };
  double callbackNew = 0, rawNew = 0, callbackExisting = 0, rawExisting = 0;
  double editNew = 0, rawEditNew = 0, editExisting = 0, rawEditExisting = 0;
  {
    RawSelection raw(rawDatabase);
    std::tie(callbackNew, rawNew) =
        Interleaved([&](int n) { Model().Select({elements[static_cast<std::size_t>(n)]}); },
                    [&](int n) { raw.Select(Guid(100000 + n), L"Pilar", L"P"); });
    Model().ClearCalls();
    for (int n = 1; n <= kSelections; ++n) raw.Select(Guid(n), L"Pilar", L"P");  // the same rows as the window's
    std::tie(callbackExisting, rawExisting) =
        Interleaved([&](int n) { Model().Select({elements[existing(n)]}); },
                    [&](int n) { raw.Select(Guid(1 + static_cast<int>(existing(n))), L"Pilar", L"P"); });
    Model().ClearCalls();
    // New elements for the database work alone: GUIDs no selection made.
    std::tie(editNew, rawEditNew) = Interleaved([&](int n) { window.EditaPorGUID(identity(100000 + n)); },
                                                [&](int n) { raw.Select(Guid(200000 + n), L"Pilar", L"P"); });
    std::tie(editExisting, rawEditExisting) =
        Interleaved([&](int n) { window.EditaPorGUID(identity(1 + static_cast<int>(existing(n)))); },
                    [&](int n) { raw.Select(Guid(1 + static_cast<int>(existing(n))), L"Pilar", L"P"); });
  }

  // (f) "Modificar" over 1000 elements of the database, from the button's
  // click until it returns; the raw side sets the same rows of its own
  // database, which holds them since the selections above.
  TStringList lineas;
  std::vector<std::wstring> guids;
  for (int n = 1; n <= kSelections; ++n) {
    guids.push_back(Guid(n));
    lineas.Add(Guid(n) + L";Pilar P" + std::to_wstring(n) + L";P" + std::to_wstring(n));
  }
  window.EditaPorGUID(lineas);
  window.MaterialComboBox->SetItemIndex(2);
  window.FamiliaComboBox->SetItemIndex(3);
  start = Seconds();
  window.ModificarButtonClick(window.ModificarButton);
  const double modificar = Seconds() - start;
  const double rawModificar = RawModificar(rawDatabase, guids, 3, 4);

  // (d) One visibility pass, for the element now shown.
  const double visibility = Best(20, [&] { window.AjustaVisibilidadPaneles(); });

  // (e) One selection of an existing element, every panel built: from the
  // selection callback until it returns (the bound controls are refreshed
  // within it).
  Model().Select({extra});
  std::vector<double> single;
  for (int i = 0; i < 21; ++i) {
    const devhost::ObjectId id = i % 2 ? extra : elements[static_cast<std::size_t>(i)];
    start = Seconds();
    Model().Select({id});
    single.push_back(Seconds() - start);
  }
  std::sort(single.begin(), single.end());

  std::printf("Main window: %d panels, %d windows made by a panel build; %zu columns added at the first opening\n",
              panels, handles, added.size());
  Ratio("(a) 1000 selections, new elements, callback", callbackNew, rawNew, "raw SQLite");
  Ratio("(a) 1000 selections, existing elements, callback", callbackExisting, rawExisting, "raw SQLite");
  Ratio("(a) 1000 EditaPorGUID, new elements", editNew, rawEditNew, "raw SQLite");
  Ratio("(a) 1000 EditaPorGUID, existing elements", editExisting, rawEditExisting, "raw SQLite");
  Ratio("(f) Modificar over 1000 elements", modificar, rawModificar, "raw SQLite, one transaction");
  Ratio("(b) first opening of a new database (with panels)", firstOpening, rawOpening, "raw SQLite");
  Ratio("(b) first opening less one panel build", std::max(0.0, firstOpening - build), rawOpening, "raw SQLite");
  Ratio("(c) CargaRejillas (best of 5)", build, plain, "plain Win32");
  std::printf("%-52s %9.3f ms\n", "(d) AjustaVisibilidadPaneles (best of 20)", visibility * 1000);
  std::printf("%-52s %9.3f ms (best %.3f, worst %.3f)\n", "(e) one selection, every panel built (median of 21)",
              single[single.size() / 2] * 1000, single.front() * 1000, single.back() * 1000);
  if (seam.boxes) std::printf("%d message boxes were shown during the run\n", seam.boxes);

  on_plugin_unload();
  SetModalSeam(nullptr);
  Model().Reset();
  return 0;
}
