// A question of the plug-in is modal for the whole thread: while one of its
// message boxes or its open-file dialog is open, the host's window takes
// no input, and a click or selection change that the host sends meanwhile
// waits until the question is answered and its handler has finished. Run
// through a copy of the built velkaro.dll whose MessageBoxW and
// GetOpenFileNameW imports are hooked: the hooks play the user (and the
// host acting while the box is open), this executable is the host.

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foreground.h"
#include "ImportHook.h"
#include "PluginUnderTest.h"
#include "ScratchFolder.h"
#include "SqlPeek.h"
#include "devhost/PluginWindowSteps.h"
#include "devhost/model/HostModel.h"
#include "sqlite3.h"

namespace {

using devhost::TheHostModel;

int hostToken;
void* const kHandle = &hostToken;

const wchar_t kBorrar[] = L"\u00bfSeguro que quiere borrar esta imagen?";
const wchar_t kCasoI[] = L"Caso no contemplado TVelkaroPrincipalFormulario::AjustaVisibilidadPaneles I";

// What the hooked box and dialog do while they are "open".
std::function<int(const std::wstring& text)> whileBoxOpen;
std::function<std::wstring()> whileFileDialogOpen;  // the file chosen; "" cancels

// The hooks are open as the system's boxes are: they disable their owner.
int WINAPI HookedMessageBox(HWND owner, LPCWSTR text, LPCWSTR, UINT) {
  int answer = IDOK;
  DocumentedModal(owner, [&] { answer = whileBoxOpen(text ? text : L""); });
  return answer;
}

BOOL WINAPI HookedOpenFile(OPENFILENAMEW* dialog) {
  std::wstring chosen;
  DocumentedModal(dialog->hwndOwner, [&] { chosen = whileFileDialogOpen(); });
  if (chosen.empty() || chosen.size() >= dialog->nMaxFile) return FALSE;
  chosen.copy(dialog->lpstrFile, chosen.size());
  dialog->lpstrFile[chosen.size()] = L'\0';
  return TRUE;
}

// Dispatches what waits in this thread's queue, as the host's loop does.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool AskedForTheSelection(const std::vector<devhost::HostCall>& calls) {
  for (const devhost::HostCall& call : calls)
    if (call.Function == "get_selected") return true;
  return false;
}

// The windows as the hook saw them, and whether the plug-in acted.
struct WhileOpen {
  bool Open = false;
  bool HostEnabled = true;
  bool PluginEnabled = true;
  bool Asked = false;  // the plug-in asked the host for its selection
};

class ModalQuestion : public ::testing::Test {
 protected:
  void SetUp() override {
    TheHostModel().Reset();
    ASSERT_TRUE(plugin_.Loaded());
    ASSERT_TRUE(host_);
    box_ = std::make_unique<ImportHook>(plugin_.Module(), "user32.dll", "MessageBoxW",
                                        reinterpret_cast<const void*>(&HookedMessageBox));
    file_ = std::make_unique<ImportHook>(plugin_.Module(), "comdlg32.dll", "GetOpenFileNameW",
                                         reinterpret_cast<const void*>(&HookedOpenFile));
    ASSERT_TRUE(box_->Installed());
    ASSERT_TRUE(file_->Installed());
    whileBoxOpen = [this](const std::wstring& text) {
      boxes_.push_back(text);
      return IDOK;
    };
    whileFileDialogOpen = [] { return std::wstring(); };
    plugin_.Start(kHandle, host_);
    WriteFileBytes(ifc_, "ISO-10303-21;\nEND-ISO-10303-21;\n");
    TheHostModel().AddLoadedFile(ifc_);
  }
  void TearDown() override {
    plugin_.Stop();
    file_.reset();
    box_.reset();
    whileBoxOpen = nullptr;
    whileFileDialogOpen = nullptr;
    DestroyWindow(host_);
    for (const std::wstring& guid : guids_) RemoveFolderAndFiles(Folder(guid));
    TheHostModel().Reset();
  }

  static std::wstring Folder(const std::wstring& guid) { return L"c:\\Velkaro\\" + guid; }

  devhost::ObjectId Elemento(const std::wstring& guid) {
    guids_.push_back(guid);
    RemoveFolderAndFiles(Folder(guid));
    devhost::ModelObject object;
    object.Kind = devhost::kKindElement;
    object.EntityType = "IfcColumn";
    object.Sets.push_back(devhost::IdentitySet(guid, L"", L""));
    return TheHostModel().AddObject(std::move(object));
  }

  void PulsaBoton() {
    ASSERT_FALSE(TheHostModel().Buttons().empty());
    ASSERT_TRUE(TheHostModel().Click(TheHostModel().Buttons().front().Id));
  }

  // The plug-in's main window (it holds the page controls).
  HWND Ventana() const { return devhost::FindPluginWindow(L"Velkaro", host_); }

  // What the windows and the plug-in did while the hooked box was open.
  WhileOpen Look() const {
    return {true, IsWindowEnabled(host_) != FALSE, IsWindowEnabled(Ventana()) != FALSE,
            AskedForTheSelection(TheHostModel().Calls())};
  }

  // The visible buttons with this caption in the plug-in's window.
  std::vector<HWND> Botones(const std::wstring& caption) const {
    std::vector<HWND> found;
    for (HWND button : devhost::Descendants(Ventana(), L"BUTTON")) {
      wchar_t text[64] = {};
      GetWindowTextW(button, text, 64);
      if (caption == text && IsWindowVisible(button)) found.push_back(button);
    }
    return found;
  }

  // The one visible button with this caption in the plug-in's window.
  HWND Boton(const std::wstring& caption) const {
    const std::vector<HWND> found = Botones(caption);
    if (found.size() == 1) return found[0];
    ADD_FAILURE() << found.size() << " visible buttons " << Utf8(caption) << ", expected one";
    return nullptr;
  }

  // Shows element id: its row with this material and family (written by
  // a connection of the test between two selections), on this tab.
  void Muestra(devhost::ObjectId id, const std::wstring& guid, int material, int familia, const std::wstring& tab) {
    TheHostModel().Select({id});
    TheHostModel().Select({Elemento(guid + L"-otro")});  // the row is posted and closed
    Ejecuta("update Elemento set Material=" + std::to_string(material) + ", Familia=" + std::to_string(familia) +
            " where GUID='" + Utf8(guid) + "'");
    TheHostModel().Select({id});
    EXPECT_EQ(devhost::ClickTab(Ventana(), tab), "");
  }

  // A pathology row of guid whose picture is also its exported file.
  void Patologia(const std::wstring& guid, const std::string& picture) {
    CreateDirectoryW(L"c:\\Velkaro", nullptr);
    CreateDirectoryW(Folder(guid).c_str(), nullptr);
    const std::wstring file = Folder(guid) + L"\\" + guid + L"-PATOLOGIA-1.bmp";
    WriteFileBytes(file, picture);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Utf8(Database()).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "insert into Imagen(GUID,Nombre_Fichero,Apartado,Imagen) values(?,?,2,?)", -1,
                                 &insert, nullptr),
              SQLITE_OK);
    const std::string g = Utf8(guid), f = Utf8(file);
    sqlite3_bind_text(insert, 1, g.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, f.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 3, picture.data(), static_cast<int>(picture.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }

  std::wstring Database() const { return scratch_ / L"modelo.db"; }

  void Ejecuta(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Utf8(Database()).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // The one text cell of a query on database ("" when there is no row).
  static std::string Consulta(const std::wstring& database, const std::string& sql) {
    return ConsultaSql(database, sql);
  }
  std::string Filas(const std::string& tabla, const std::wstring& guid) const {
    return Consulta(Database(), "select count(*) from " + tabla + " where GUID='" + Utf8(guid) + "'");
  }

  ScratchFolder scratch_;
  const std::wstring temp_ = scratch_.MakeFolder(L"temp");
  TempFolderOverride tempOverride_{temp_};
  const std::wstring ifc_ = scratch_ / L"modelo.ifc";
  PluginUnderTest plugin_{scratch_.MakeFolder(L"dll")};
  std::unique_ptr<ImportHook> box_, file_;
  HWND host_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  std::vector<std::wstring> boxes_;
  std::vector<std::wstring> guids_;
};

// Delete on A's pathology row; the host selects B while the confirmation
// is open; Yes deletes A's row and file, and B comes on show afterwards.
TEST_F(ModalQuestion, ASelectionDuringTheDeleteConfirmationWaitsAndTheAnswerActsOnTheRowItWasAskedAbout) {
  const auto a = Elemento(L"ModalQ-A");
  const auto b = Elemento(L"ModalQ-B");
  PulsaBoton();
  TheHostModel().Select({a});
  Patologia(L"ModalQ-A", "BM picture of A");
  Patologia(L"ModalQ-B", "BM picture of B");
  Muestra(a, L"ModalQ-A", 1, 1, L"AN\u00c1LISIS GEN\u00c9RICO");
  ASSERT_EQ(Filas("Elemento", L"ModalQ-B"), "0");

  WhileOpen seen;
  whileBoxOpen = [&](const std::wstring& text) {
    boxes_.push_back(text);
    TheHostModel().ClearCalls();
    TheHostModel().Select({b});
    seen = Look();
    return IDYES;
  };
  HWND borrar = Boton(L"Delete");
  ASSERT_TRUE(borrar);
  SendMessageW(borrar, BM_CLICK, 0, 0);

  EXPECT_EQ(boxes_, std::vector<std::wstring>{kBorrar});
  EXPECT_TRUE(seen.Open);
  EXPECT_FALSE(seen.HostEnabled);
  EXPECT_FALSE(seen.PluginEnabled);
  EXPECT_FALSE(seen.Asked) << "the selection was handled while the box was open";
  EXPECT_EQ(Filas("Imagen", L"ModalQ-A"), "0");
  EXPECT_FALSE(FileExistsW(Folder(L"ModalQ-A") + L"\\ModalQ-A-PATOLOGIA-1.bmp"));
  EXPECT_EQ(Filas("Imagen", L"ModalQ-B"), "1");
  EXPECT_TRUE(FileExistsW(Folder(L"ModalQ-B") + L"\\ModalQ-B-PATOLOGIA-1.bmp"));
  EXPECT_TRUE(IsWindowEnabled(host_));
  EXPECT_TRUE(IsWindowEnabled(Ventana()));

  // The held selection runs from the host's loop.
  EXPECT_EQ(Filas("Elemento", L"ModalQ-B"), "0");
  Pump();
  EXPECT_TRUE(AskedForTheSelection(TheHostModel().Calls()));
  EXPECT_EQ(Filas("Elemento", L"ModalQ-B"), "1");
  EXPECT_EQ(Filas("Imagen", L"ModalQ-B"), "1");
  EXPECT_EQ(boxes_, std::vector<std::wstring>{kBorrar});
}

// The same, but A's row cannot be deleted: the handler's error is shown in
// a second box, whose loop runs what the host's loop would. The selection
// still waits, for that box too.
TEST_F(ModalQuestion, TheHeldSelectionWaitsForEveryBoxOfTheHandler) {
  const auto a = Elemento(L"ModalQ-EA");
  const auto b = Elemento(L"ModalQ-EB");
  PulsaBoton();
  TheHostModel().Select({a});
  Patologia(L"ModalQ-EA", "BM picture of A");
  Ejecuta("create trigger guarda before delete on Imagen begin select raise(abort, 'guardada'); end");
  Muestra(a, L"ModalQ-EA", 1, 1, L"AN\u00c1LISIS GEN\u00c9RICO");

  std::vector<WhileOpen> seen;
  whileBoxOpen = [&](const std::wstring& text) {
    boxes_.push_back(text);
    if (boxes_.size() == 1) {
      TheHostModel().ClearCalls();
      TheHostModel().Select({b});
      seen.push_back(Look());
      return IDYES;
    }
    Pump();
    seen.push_back(Look());
    return IDOK;
  };
  HWND borrar = Boton(L"Delete");
  ASSERT_TRUE(borrar);
  SendMessageW(borrar, BM_CLICK, 0, 0);

  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], kBorrar);
  EXPECT_NE(boxes_[1].find(L"guardada"), std::wstring::npos) << Utf8(boxes_[1]);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].Asked);
  EXPECT_FALSE(seen[1].Asked) << "the selection ran inside the error's box";
  EXPECT_FALSE(seen[1].HostEnabled);
  EXPECT_EQ(Filas("Imagen", L"ModalQ-EA"), "1");
  Pump();
  EXPECT_TRUE(AskedForTheSelection(TheHostModel().Calls()));
  EXPECT_EQ(Filas("Elemento", L"ModalQ-EB"), "1");
}

// "PDF" for A; the host selects B while the open-file dialog is open: the
// path goes into A's row, and B comes on show afterwards.
TEST_F(ModalQuestion, ASelectionDuringThePdfDialogWaitsAndThePathGoesToTheElementItWasChosenFor) {
  const auto a = Elemento(L"ModalQ-PA");
  const auto b = Elemento(L"ModalQ-PB");
  PulsaBoton();
  Muestra(a, L"ModalQ-PA", 1, 1, L"ASPECTOS A OBSERVAR PARA ESPECIALISTA");
  const std::wstring pdf = scratch_ / L"informe.pdf";
  WriteFileBytes(pdf, "%PDF-1.4\n");

  WhileOpen seen;
  whileFileDialogOpen = [&] {
    TheHostModel().ClearCalls();
    TheHostModel().Select({b});
    seen = Look();
    return pdf;
  };
  // Every item of the tab that takes a report has a PDF button: the first.
  const std::vector<HWND> pdfs = Botones(L"PDF");
  ASSERT_FALSE(pdfs.empty());
  SendMessageW(pdfs.front(), BM_CLICK, 0, 0);

  EXPECT_TRUE(seen.Open);
  EXPECT_FALSE(seen.HostEnabled);
  EXPECT_FALSE(seen.PluginEnabled);
  EXPECT_FALSE(seen.Asked) << "the selection was handled while the dialog was open";
  Pump();
  EXPECT_TRUE(AskedForTheSelection(TheHostModel().Calls()));
  EXPECT_EQ(Filas("Elemento", L"ModalQ-PB"), "1");

  // Another selection posts B's row too; then both rows are in the file.
  TheHostModel().Select({Elemento(L"ModalQ-PC")});
  // Any column of a PDF report's path that holds the chosen file.
  const std::string columnas = Consulta(Database(), "select group_concat(name || '=''" + Utf8(pdf) +
                                                        "''', ' or ') from pragma_table_info('Elemento') "
                                                        "where name like '%PDFNombre'");
  ASSERT_FALSE(columnas.empty());
  EXPECT_EQ(Consulta(Database(), "select group_concat(GUID) from Elemento where " + columnas), "ModalQ-PA");
  EXPECT_TRUE(boxes_.empty());
}

// A database switch (another model loaded, an element of it selected)
// while a visibility message is open: it happens after the message, once
// the pass that showed it has finished.
TEST_F(ModalQuestion, ADatabaseSwitchDuringAVisibilityMessageHappensAfterThePass) {
  const auto a = Elemento(L"ModalQ-VA");
  PulsaBoton();
  TheHostModel().Select({a});
  const std::wstring otro = scratch_ / L"otro.ifc";
  WriteFileBytes(otro, "ISO-10303-21;\nEND-ISO-10303-21;\n");
  const auto c = Elemento(L"ModalQ-VC");

  WhileOpen seen;
  whileBoxOpen = [&](const std::wstring& text) {
    boxes_.push_back(text);
    if (boxes_.size() == 1) {
      TheHostModel().ClearCalls();
      TheHostModel().AddLoadedFile(otro);
      TheHostModel().Select({c});
      seen = Look();
    }
    return IDOK;
  };
  // Material 5 ("Otro") is outside the item panels' materials.
  Muestra(a, L"ModalQ-VA", 5, 1, L"AN\u00c1LISIS GEN\u00c9RICO");

  EXPECT_EQ(boxes_, std::vector<std::wstring>{kCasoI});
  EXPECT_TRUE(seen.Open);
  EXPECT_FALSE(seen.HostEnabled);
  EXPECT_FALSE(seen.Asked) << "the database was switched while the pass ran";
  EXPECT_FALSE(FileExistsW(scratch_ / L"otro.db"));
  Pump();
  EXPECT_EQ(Consulta(scratch_ / L"otro.db", "select count(*) from Elemento where GUID='ModalQ-VC'"), "1");
  EXPECT_EQ(boxes_, std::vector<std::wstring>{kCasoI});
}

// A box that the host's own call brought up (the version handshake); while
// it is open the host selects B, clicks the button (the user had closed the
// window) and selects C. Nothing runs inside the box; afterwards the click
// shows the window again and the selection is read once: C is on show.
TEST_F(ModalQuestion, HeldCallsKeepTheClickAndReadTheSelectionOnceAfterTheBox) {
  const auto b = Elemento(L"ModalQ-HB");
  const auto c = Elemento(L"ModalQ-HC");
  PulsaBoton();
  SendMessageW(Ventana(), WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindowVisible(Ventana()));
  WhileOpen seen;
  bool shownInside = true;
  whileBoxOpen = [&](const std::wstring& text) {
    boxes_.push_back(text);
    TheHostModel().ClearCalls();
    TheHostModel().Select({b});
    PulsaBoton();
    TheHostModel().Select({c});
    seen = Look();
    shownInside = IsWindowVisible(Ventana()) != FALSE;
    return IDOK;
  };
  const ApiVersion old{4, 99};
  ApiVersion answer{};
  plugin_.get_api_verion(&old, &answer);
  EXPECT_EQ(boxes_, std::vector<std::wstring>{L"No se carga"});
  EXPECT_FALSE(seen.HostEnabled);
  EXPECT_FALSE(seen.Asked);
  EXPECT_FALSE(shownInside);

  TheHostModel().ClearCalls();
  Pump();
  EXPECT_TRUE(IsWindowVisible(Ventana()));
  int counts = 0;  // the calls that ask how many objects are selected
  for (const devhost::HostCall& call : TheHostModel().Calls())
    if (call.Function == "get_selected" && call.Args.at(0) == L"null") ++counts;
  EXPECT_EQ(counts, 1);
  EXPECT_EQ(Filas("Elemento", L"ModalQ-HC"), "1");
  EXPECT_EQ(Filas("Elemento", L"ModalQ-HB"), "0");
  EXPECT_EQ(boxes_, std::vector<std::wstring>{L"No se carga"});
}

}  // namespace
