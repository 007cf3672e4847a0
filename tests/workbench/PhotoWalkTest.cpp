// The photograph road end to end: devhost.exe runs the real velkaro.dll,
// which writes and loads the real camera library; the virtual camera is
// the video device. A scripted walk presses the plug-in's buttons, drives
// the camera window and answers the boxes; the test then reads the
// database, the data folder and devhost's log.

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <map>

#include "DevHostRun.h"
#include "SavedBmp.h"
#include "SqlPeek.h"
#include "ScratchFolder.h"
#include "devhost/model/IfcImport.h"
#include "sqlite3.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

std::wstring Wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Rows of a query, each row's columns by name, read with raw SQLite.
using Row = std::map<std::string, std::string>;
std::vector<Row> Query(const std::wstring& database, const std::string& sql) {
  std::vector<Row> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Utf8(database).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << Utf8(database);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  } else {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      Row row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const void* blob = sqlite3_column_blob(statement, i);
        const int size = sqlite3_column_bytes(statement, i);
        row[sqlite3_column_name(statement, i)] =
            blob ? std::string(static_cast<const char*>(blob), static_cast<std::size_t>(size)) : std::string();
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

class PhotoWalk : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    registered_ = virtualcam::RegisterVirtualCamera();
  }
  void SetUp() override {
    ASSERT_EQ(registered_, S_OK) << "the virtual camera is not registered";
    ASSERT_TRUE(CopyFileW((ExecutableFolder() + L"\\samples\\edificio.ifc").c_str(), model_.c_str(), FALSE));
    devhost::HostModel model;
    devhost::LoadIfcFile(model_, model);
    for (const devhost::ModelObject& object : model.Objects())
      if (object.Kind == devhost::kKindElement) guids_.push_back(devhost::FindTextValue(object, L"GUID").value_or(L""));
    ASSERT_GE(guids_.size(), 4u);
    for (const std::wstring& guid : guids_) RemoveFolderAndFiles(Folder(guid));
  }
  void TearDown() override {
    for (const std::wstring& guid : guids_) RemoveFolderAndFiles(Folder(guid));
  }
  static std::wstring Folder(const std::wstring& guid) { return L"c:\\Velkaro\\" + guid; }
  std::wstring Database() const { return scratch_ / L"edificio.db"; }
  std::wstring Picture() const { return temp_ + L"\\a.bmp"; }

  // Runs devhost on the model with the walk; false when it failed.
  void Walk(const std::wstring& walk) {
    const std::wstring done = scratch_ / L"done";
    DeleteFileW(done.c_str());
    const std::wstring log = scratch_ / L"calls.log";
    exitCode_ = RunDevHost(L"--plugin " + Quote(ExecutableFolder() + L"\\velkaro.dll") + L" " + walk +
                               L" --ready-file " + Quote(done) + L" --quit-file " + Quote(done) + L" --log-file " +
                               Quote(log) + L" " + Quote(model_),
                           180000);
    log_ = ReadLogLines(log);
  }
  // The log lines of the host's own steps and errors.
  std::vector<std::wstring> Actions(const std::wstring& prefix) const {
    std::vector<std::wstring> lines;
    for (const std::wstring& line : log_)
      if (line.starts_with(prefix)) lines.push_back(line);
    return lines;
  }
  // Element on the definition sheet with material and family, its tab shown.
  static std::wstring Open(int row, const std::wstring& tab) {
    return L"--click --select " + std::to_wstring(row) + L" --combo 1=0 --combo 2=0 --tab " + Quote(tab) + L" ";
  }
  // The model's element (0-based) gets another GlobalId.
  void GiveElementGuid(std::size_t element, const std::string& guid) {
    std::string ifc = ReadFileBytes(model_);
    const std::string original = Utf8(guids_[element]);
    const std::size_t at = ifc.find("'" + original + "'");
    ASSERT_NE(at, std::string::npos);
    ifc.replace(at + 1, original.size(), guid);
    WriteFileBytes(model_, ifc);
  }
  static std::wstring Photograph(const std::wstring& button) {
    return L"--press " + Quote(button) + L" --camera start --camera save --camera close ";
  }

  static inline HRESULT registered_ = E_FAIL;
  ScratchFolder scratch_;
  std::wstring temp_ = scratch_.MakeFolder(L"temp");
  TempFolderOverride tempOverride_{temp_};  // inherited by devhost, so by the plug-in
  std::wstring model_ = scratch_ / L"edificio.ifc";
  std::vector<std::wstring> guids_;
  int exitCode_ = -1;
  std::vector<std::wstring> log_;
};

const wchar_t kAnalisis[] = L"AN\u00c1LISIS GEN\u00c9RICO";
const wchar_t kQuestion[] = L"\u00bfSeguro que quiere borrar esta imagen?";

TEST_F(PhotoWalk, PhotographsOfTheElementItsItemsPathologiesAndCracksReachTheDatabaseAndTheDataFolder) {
  // An earlier photograph's picture (one red pixel) waits in the scratch file.
  WriteFileBytes(Picture(), std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"
                                        "\0\0\0\0\x04\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0",
                                        58));
  Walk(Open(3, kAnalisis) +
       L"--press \"Foto elemento\" --camera close " +  // cancelled: nothing stored
       Photograph(L"Foto elemento") +                  // the element
       Photograph(L"Insert") + Photograph(L"Insert") +  // pathology rows 4 and 5
       L"--press Delete --answer No --press Delete --answer Yes "  // row 5 goes
       L"--press Insert --camera close " +             // cancelled: no row
       L"--tab \"ENSAYOS GEOMETRICOS\" " + Photograph(L"Insert") +  // crack witness 4
       L"--tab \"Ensayos de otro tipo\" " + Photograph(L"Foto") +  // an item of section 4
       L"--tab \"ASPECTOS A OBSERVAR EN DETALLE\" " + Photograph(L"Foto"));  // and of section 5
  EXPECT_EQ(exitCode_, 0);
  EXPECT_EQ(Actions(L"error"), std::vector<std::wstring>{});
  EXPECT_EQ(Actions(L"[host] answer"), (std::vector<std::wstring>{L"[host] answer(" + std::wstring(kQuestion) + L", No)",
                                                                  L"[host] answer(" + std::wstring(kQuestion) + L", Yes)"}));

  const std::wstring g = guids_[2];
  const std::wstring folder = Folder(g) + L"\\";
  EXPECT_EQ(FilesInFolder(Folder(g)), (std::vector<std::wstring>{g + L"-ENSAYOSOTROTIPO-0.bmp", g + L"-FISURA-4.bmp",
                                                           g + L"-GENERICO-0.bmp", g + L"-OBSERVARDETALLE-0.bmp",
                                                           g + L"-PATOLOGIA-4.bmp"}));
  for (const std::wstring& name : FilesInFolder(Folder(g))) {
    const SavedBmp bmp = ReadSavedBmp(folder + name);
    EXPECT_TRUE(bmp.Valid()) << Utf8(name) << ": " << bmp.Problem;
    EXPECT_EQ(bmp.Width, 320) << Utf8(name);
    EXPECT_EQ(bmp.Height, 240) << Utf8(name);
  }

  // The element row: each picture in its column, its exported path in the
  // picture column's name column.
  const std::vector<Row> elements = Query(Database(), "select * from Elemento where GUID='" + Utf8(g) + "'");
  ASSERT_EQ(elements.size(), 1u);
  std::map<std::string, std::string> pictures;  // name column -> path
  for (const auto& [column, value] : elements[0]) {
    if (column.size() > 6 && column.ends_with("Nombre") && !value.empty() && elements[0].count(column.substr(0, column.size() - 6)))
      pictures[column] = value;
  }
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures["Elemento_Estructural_ImagenNombre"], Utf8(folder + g + L"-GENERICO-0.bmp"));
  for (const auto& [column, path] : pictures) {
    const std::string picture = elements[0].at(column.substr(0, column.size() - 6));
    EXPECT_EQ(picture.substr(0, 2), "BM") << column << " holds the picture of the control";
    EXPECT_GT(picture.size(), 320u * 240u * 3u) << column;
  }
  std::vector<std::string> paths;
  for (const auto& entry : pictures) paths.push_back(entry.second);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{Utf8(folder + g + L"-ENSAYOSOTROTIPO-0.bmp"),
                                             Utf8(folder + g + L"-GENERICO-0.bmp"),
                                             Utf8(folder + g + L"-OBSERVARDETALLE-0.bmp")}));

  const std::vector<Row> pathologies = Query(Database(), "select * from Imagen where GUID='" + Utf8(g) + "'");
  ASSERT_EQ(pathologies.size(), 1u) << "row 5 deleted, the cancelled camera made none";
  EXPECT_EQ(pathologies[0].at("ID_Imagen"), "4");
  EXPECT_EQ(pathologies[0].at("Apartado"), "2");
  EXPECT_EQ(pathologies[0].at("Nombre_Fichero"), Utf8(folder + g + L"-PATOLOGIA-4.bmp"));
  EXPECT_EQ(pathologies[0].at("Imagen"), ReadFileBytes(folder + g + L"-PATOLOGIA-4.bmp"));

  const std::vector<Row> cracks = Query(Database(), "select * from Fisuracion where GUID='" + Utf8(g) + "'");
  ASSERT_EQ(cracks.size(), 1u);
  EXPECT_EQ(cracks[0].at("ID_Testigo_Fisuracion"), "4");
  EXPECT_EQ(Wide(cracks[0].at("Fecha_Fisuracion")), TodayIso());
  EXPECT_EQ(cracks[0].at("Apartado"), "3");
  EXPECT_EQ(cracks[0].at("Nombre_Fichero"), Utf8(folder + g + L"-FISURA-4.bmp"));
  EXPECT_EQ(cracks[0].at("Foto_Fisuracion"), ReadFileBytes(folder + g + L"-FISURA-4.bmp"));
}

// The scratch picture of an earlier photograph is held open by another
// program: it cannot be deleted, so no camera opens and it is not stored.
TEST_F(PhotoWalk, AStalePictureThatCannotBeDeletedIsNeverStored) {
  WriteFileBytes(Picture(), "an earlier picture");
  HANDLE held = CreateFileW(Picture().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Walk(Open(4, kAnalisis) + L"--press \"Foto elemento\" --answer OK --press Insert --answer OK");
  CloseHandle(held);
  EXPECT_EQ(exitCode_, 0);
  EXPECT_EQ(Actions(L"error"), std::vector<std::wstring>{});
  const std::wstring message = L"No puedo borrar la imagen anterior \"" + Picture() + L"\": no se toma la foto";
  EXPECT_EQ(Actions(L"[host] answer"),
            (std::vector<std::wstring>{L"[host] answer(" + message + L", OK)", L"[host] answer(" + message + L", OK)"}));
  EXPECT_EQ(FilesInFolder(Folder(guids_[3])), std::vector<std::wstring>{});
  EXPECT_TRUE(Query(Database(), "select * from Imagen where GUID='" + Utf8(guids_[3]) + "'").empty());
  EXPECT_EQ(Query(Database(), "select Elemento_Estructural_ImagenNombre as n from Elemento where GUID='" +
                                  Utf8(guids_[3]) + "'")
                .at(0)
                .at("n"),
            "");
}

// An element whose GUID is no plain file name: refused before the camera.
TEST_F(PhotoWalk, AGuidThatIsNoSafeFolderNameIsRefused) {
  GiveElementGuid(3, "a:b");
  Walk(Open(4, kAnalisis) + L"--press \"Foto elemento\" --answer OK --press Insert --answer OK");
  EXPECT_EQ(exitCode_, 0);
  EXPECT_EQ(Actions(L"error"), std::vector<std::wstring>{});
  const std::wstring message = L"El GUID \"a:b\" no sirve como nombre de carpeta (lleva \":\"): no se guarda la foto";
  EXPECT_EQ(Actions(L"[host] answer"),
            (std::vector<std::wstring>{L"[host] answer(" + message + L", OK)", L"[host] answer(" + message + L", OK)"}));
  EXPECT_FALSE(FileExistsW(L"c:\\Velkaro\\a"));
  EXPECT_FALSE(FileExistsW(L"c:\\Velkaro\\a_b"));
  EXPECT_TRUE(Query(Database(), "select * from Imagen where GUID='a:b'").empty());
}

// A headless run never blocks: a camera window or a message box that no
// step drives is closed and logged as an error.
TEST_F(PhotoWalk, AHeadlessRunClosesWhatNoStepAnswers) {
  Walk(Open(3, kAnalisis) + L"--press \"Foto elemento\"");
  EXPECT_EQ(exitCode_, 1);
  EXPECT_EQ(Actions(L"error"), std::vector<std::wstring>{L"error(a window nothing answered was closed: C\u00e1mara)"});
  EXPECT_EQ(FilesInFolder(Folder(guids_[2])), std::vector<std::wstring>{});

  GiveElementGuid(3, "a:b");
  Walk(Open(4, kAnalisis) + L"--press \"Foto elemento\"");
  EXPECT_EQ(exitCode_, 1);
  EXPECT_EQ(Actions(L"error"), std::vector<std::wstring>{L"error(a window nothing answered was closed: El GUID \"a:b\" "
                                                         L"no sirve como nombre de carpeta (lleva \":\"): no se "
                                                         L"guarda la foto)"});
}

}  // namespace
