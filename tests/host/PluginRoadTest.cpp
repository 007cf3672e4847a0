// velkaro.dll as the host sees it: the file's export and import tables, the
// version handshake, the name and information record, the ribbon icon, the
// host calls of on_plugin_load and on_plugin_unload. Each test loads its own
// copy of the built DLL from a scratch folder; this executable is the host
// (it links the host model, which exports the host API by name).

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "PeImage.h"
#include "PluginUnderTest.h"
#include "ScratchFolder.h"
#include "SqlPeek.h"
#include "devhost/model/HostModel.h"

namespace {

using devhost::HostCall;
using devhost::TheHostModel;

int hostToken;  // the plug-in handle this host hands out
void* const kHandle = &hostToken;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Windows' own libraries; a self-contained DLL imports from these only.
bool IsSystemLibrary(const std::string& name) {
  static const std::set<std::string> system = {
      "kernel32.dll", "user32.dll",   "gdi32.dll",   "comctl32.dll",      "comdlg32.dll", "ole32.dll",
      "oleaut32.dll", "shell32.dll",  "shlwapi.dll", "advapi32.dll",      "winmm.dll",    "msvcrt.dll",
      "ucrtbase.dll", "version.dll",  "uxtheme.dll", "msimg32.dll",       "imm32.dll",    "windowscodecs.dll",
      "quartz.dll",   "setupapi.dll", "ws2_32.dll",  "bcrypt.dll",        "dwmapi.dll",   "gdiplus.dll"};
  const std::string lower = Lower(name);
  return system.contains(lower) || lower.starts_with("api-ms-win-");
}

void ExpectSystemImportsOnly(const std::wstring& path) {
  const PeTables tables = ReadPeTables(path);
  EXPECT_FALSE(tables.Imports.empty());
  for (const std::string& dll : tables.Imports) {
    EXPECT_TRUE(IsSystemLibrary(dll)) << "imports from " << dll;
  }
}

TEST(PluginFile, ExportsExactlyTheFiveEntryPointsAtOrdinalsOneToFive) {
  const PeTables tables = ReadPeTables(BuiltPlugin());
  const std::vector<PeExport> expected = {
      {1, "get_api_verion"}, {2, "get_plugin_name"}, {3, "get_plugin_info"},
      {4, "on_plugin_load"}, {5, "on_plugin_unload"},
  };
  EXPECT_EQ(tables.Exports, expected);
}

TEST(PluginFile, ImportsFromWindowsSystemLibrariesOnly) { ExpectSystemImportsOnly(BuiltPlugin()); }

TEST(CameraFile, ExportsItsTwoFunctionsAndImportsFromWindowsSystemLibrariesOnly) {
  const std::wstring camera = ExecutableFolder() + L"\\Vistelo.dll";
  ASSERT_TRUE(FileExistsW(camera)) << "Vistelo.dll is built before this program";
  std::vector<std::string> names;
  for (const PeExport& e : ReadPeTables(camera).Exports) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MuestraCamara", "VersionCamara"}));
  ExpectSystemImportsOnly(camera);
}

// A scratch folder for the plug-in copies, and TMP/TEMP pointing at an
// empty folder of its own, so that the plug-in's temporary files stay here.
class PluginRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    TheHostModel().Reset();
    MessageBoxLog().clear();
  }
  void TearDown() override { TheHostModel().Reset(); }

  std::vector<std::wstring> TempFiles() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((temp_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

  std::vector<HostCall> Calls() const { return TheHostModel().Calls(); }

  ScratchFolder scratch_;
  const std::wstring temp_ = scratch_.MakeFolder(L"temp");
  TempFolderOverride tempOverride_{temp_};
};

TEST_F(PluginRoad, HandshakeWarnsUnlessTheHostIsFiveFortyThreeOrLaterAndAlwaysAnswersFiveFortyThree) {
  PluginUnderTest plugin(scratch_.MakeFolder(L"dll"));
  ASSERT_TRUE(plugin.Loaded());
  struct Case {
    ApiVersion Host;
    bool Warns;
  };
  const Case cases[] = {
      {{5, 43}, false}, {{5, 100}, false}, {{5, 42}, true}, {{5, -1}, true}, {{4, 99}, true}, {{6, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "host " << c.Host.Major << "." << c.Host.Minor);
    MessageBoxLog().clear();
    ApiVersion answer{-7, -7};
    plugin.get_api_verion(&c.Host, &answer);
    EXPECT_EQ(answer.Major, 5);
    EXPECT_EQ(answer.Minor, 43);
    EXPECT_EQ(MessageBoxLog(), c.Warns ? std::vector<std::wstring>{L"No se carga"} : std::vector<std::wstring>{});
  }
  // The handshake asks the host nothing, and a refused version leaves the
  // plug-in usable.
  EXPECT_TRUE(Calls().empty());
  EXPECT_STREQ(plugin.get_plugin_name(), L"velkaro");
}

TEST_F(PluginRoad, NameAndInformationRecordAreStaticTexts) {
  PluginUnderTest plugin(scratch_.MakeFolder(L"dll"));
  ASSERT_TRUE(plugin.Loaded());
  const wchar_t* name = plugin.get_plugin_name();
  EXPECT_STREQ(name, L"velkaro");
  EXPECT_EQ(plugin.get_plugin_name(), name);

  PluginInfo info{};
  plugin.get_plugin_info(&info);
  EXPECT_STREQ(info.Name, L"velkaro");
  EXPECT_STREQ(info.Author, L"Brastow");
  EXPECT_STREQ(info.Description, L"Plugin velkaro");
  ASSERT_NE(info.Web, nullptr);
  ASSERT_NE(info.Email, nullptr);
  EXPECT_NE(std::wstring(info.Web), L"");
  EXPECT_NE(std::wstring(info.Email).find(L'@'), std::wstring::npos);

  // The texts live as long as the library: a second call hands out the same.
  PluginInfo again{};
  plugin.get_plugin_info(&again);
  EXPECT_EQ(again.Name, info.Name);
  EXPECT_EQ(again.Description, info.Description);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(PluginRoad, LoadCreatesTheButtonGivesItIconAndCaptionAndRegistersTheSelectionCallbackInThisOrder) {
  PluginUnderTest plugin(scratch_.MakeFolder(L"dll"));
  ASSERT_TRUE(plugin.Loaded());
  plugin.Start(kHandle);

  const std::wstring icon = temp_ + L"\\velkaro.png";
  const std::vector<HostCall> expected = {
      {"create_button", kHandle, {L"0", L"callback"}},
      {"set_button_image", kHandle, {L"101", icon}},
      {"set_button_text", kHandle, {L"101", L"Velkaro", L"Velkaro"}},
      {"on_selection_change", kHandle, {L"callback"}},
  };
  EXPECT_EQ(Calls(), expected);
  ASSERT_EQ(TheHostModel().Buttons().size(), 1u);
  EXPECT_NE(TheHostModel().Buttons()[0].Click, nullptr);
  EXPECT_NE(TheHostModel().SelectionCallback(), nullptr);
  EXPECT_NE(TheHostModel().SelectionCallback(), TheHostModel().Buttons()[0].Click);
  EXPECT_TRUE(MessageBoxLog().empty());
}

TEST_F(PluginRoad, IconNextToTheLibraryIsUsedAndTheTemporaryFolderIsLeftAlone) {
  const std::wstring folder = scratch_.MakeFolder(L"dll");
  WriteFileBytes(folder + L"\\velkaro.png", "an icon put next to the library");
  PluginUnderTest plugin(folder);
  ASSERT_TRUE(plugin.Loaded());
  plugin.Start(kHandle);

  ASSERT_EQ(TheHostModel().Buttons().size(), 1u);
  EXPECT_EQ(TheHostModel().Buttons()[0].Image, folder + L"\\velkaro.png");
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(ReadFileBytes(folder + L"\\velkaro.png"), "an icon put next to the library");
}

std::string ResourceBytes(HMODULE module, const wchar_t* name) {
  HRSRC resource = FindResourceW(module, name, reinterpret_cast<LPCWSTR>(RT_RCDATA));
  if (!resource) return {};
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), SizeofResource(module, resource)) : std::string();
}

TEST_F(PluginRoad, IconFoundNowhereIsWrittenFromTheResourceToTheTemporaryFolderOnceAndReused) {
  const std::wstring icon = temp_ + L"\\velkaro.png";
  {
    PluginUnderTest first(scratch_.MakeFolder(L"first"));
    ASSERT_TRUE(first.Loaded());
    const std::string resource = ResourceBytes(first.Module(), L"ICONO_TESSAL");
    // A 48 x 48 PNG picture.
    ASSERT_GE(resource.size(), 24u);
    EXPECT_EQ(resource.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(resource.substr(16, 8), std::string("\0\0\0\x30\0\0\0\x30", 8));

    first.Start(kHandle);
    EXPECT_EQ(TempFiles(), std::vector<std::wstring>{L"velkaro.png"});
    EXPECT_EQ(ReadFileBytes(icon), resource);
    ASSERT_EQ(TheHostModel().Buttons().size(), 1u);
    EXPECT_EQ(TheHostModel().Buttons()[0].Image, icon);
    EXPECT_FALSE(FileExistsW(scratch_ / L"first\\velkaro.png"));
  }

  // A later load (another library, so it starts afresh) finds the file
  // there and does not write it again: a marker put in it survives.
  TheHostModel().Reset();
  WriteFileBytes(icon, "marker: written before the second load");
  PluginUnderTest second(scratch_.MakeFolder(L"second"));
  ASSERT_TRUE(second.Loaded());
  second.Start(kHandle);
  EXPECT_EQ(ReadFileBytes(icon), "marker: written before the second load");
  ASSERT_EQ(TheHostModel().Buttons().size(), 1u);
  EXPECT_EQ(TheHostModel().Buttons()[0].Image, icon);
  EXPECT_FALSE(FileExistsW(scratch_ / L"second\\velkaro.png"));
}

TEST_F(PluginRoad, SelectionChangeBeforeAnyClickAndUnloadBeforeAnyClickAskTheHostNothing) {
  PluginUnderTest plugin(scratch_.MakeFolder(L"dll"));
  ASSERT_TRUE(plugin.Loaded());
  plugin.Start(kHandle);
  devhost::ModelObject column;
  column.EntityType = "IfcColumn";
  column.Sets.push_back(devhost::IdentitySet(L"0Ax1Ba2Cb3Dc4Ed5Fe6Gf7", L"Pilar P1", L"P1"));
  const devhost::ObjectId id = TheHostModel().AddObject(column);
  TheHostModel().ClearCalls();

  TheHostModel().Select({id});
  EXPECT_TRUE(Calls().empty());

  plugin.Stop();
  EXPECT_TRUE(Calls().empty());
  // A second unload finds nothing to do either.
  plugin.on_plugin_unload();
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(MessageBoxLog().empty());
}

// Texts a real IFC file can carry (an unpaired surrogate is written as
// \X2\D800\X0\) never run as SQL in the plug-in: an element whose Tag or
// Name would end the plug-in's statement and start another is stored with
// exactly its texts (U+FFFD for the unpaired half), the database gains no
// table, and each element is found again by its GUID.
TEST_F(PluginRoad, ElementTextsAreStoredAsTextsAndNeverRunAsSql) {
  PluginUnderTest plugin(scratch_.MakeFolder(L"dll"));
  ASSERT_TRUE(plugin.Loaded());
  plugin.Start(kHandle);
  const std::wstring ifc = scratch_ / L"modelo.ifc";
  WriteFileBytes(ifc, "ISO-10303-21;\nEND-ISO-10303-21;\n");
  TheHostModel().AddLoadedFile(ifc);
  const std::wstring inyeccion = L"T\xD800',1); CREATE TABLE x(y); --";
  const struct {
    const wchar_t* guid;
    std::wstring name, tag;
  } elementos[] = {{L"TAG-1", L"", inyeccion}, {L"NAME-1", inyeccion, L""}, {L"NAME-2", L"N\xDC00'x", L""}};
  std::vector<devhost::ObjectId> ids;
  for (const auto& e : elementos) {
    devhost::ModelObject objeto;
    objeto.EntityType = "IfcColumn";
    objeto.Sets.push_back(devhost::IdentitySet(e.guid, e.name, e.tag));
    ids.push_back(TheHostModel().AddObject(objeto));
  }
  ASSERT_FALSE(TheHostModel().Buttons().empty());
  ASSERT_TRUE(TheHostModel().Click(TheHostModel().Buttons().front().Id));
  for (int vuelta = 0; vuelta < 2; ++vuelta)
    for (const devhost::ObjectId id : ids) TheHostModel().Select({id});

  const std::wstring db = scratch_ / L"modelo.db";
  EXPECT_EQ(ConsultaSql(db, "select count(*) from sqlite_master where name = 'x'"), "0");
  EXPECT_EQ(ConsultaSql(db, "select group_concat(Guid, ',') from (select Guid from Elemento order by ID_Elemento)"),
            "TAG-1,NAME-1,NAME-2");
  EXPECT_EQ(ConsultaSql(db, "select Tag from Elemento where Guid = 'TAG-1'"),
            "T\xEF\xBF\xBD',1); CREATE TABLE x(y); --");
  EXPECT_EQ(ConsultaSql(db, "select Name from Elemento where Guid = 'NAME-1'"),
            "T\xEF\xBF\xBD',1); CREATE TABLE x(y); --");
  EXPECT_EQ(ConsultaSql(db, "select Name from Elemento where Guid = 'NAME-2'"), "N\xEF\xBF\xBD'x");
  EXPECT_TRUE(MessageBoxLog().empty());
}

}  // namespace
