// The camera library's files: both builds of Vistelo.dll export exactly
// their two functions, import only Windows system DLLs and carry their
// version record; velkaro.dll carries both builds as resources.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "PeImage.h"
#include "ScratchFolder.h"

namespace {

struct Build {
  const char* name;
  std::wstring path;
};

std::vector<Build> Builds() {
  // The 32-bit build is looked for in camera32\bin beside the executable's folder.
  return {{"64-bit", ExecutableFolder() + L"\\Vistelo.dll"},
          {"32-bit", ExecutableFolder() + L"\\..\\camera32\\bin\\Vistelo.dll"}};
}

std::string Lower(std::string text) {
  // Each char is cast to unsigned char before tolower, since passing a negative char is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST(VisteloFiles, ExportTwoFunctionsAndImportOnlySystemLibraries) {
  const std::set<std::string> system{"kernel32.dll", "user32.dll",   "gdi32.dll",    "comctl32.dll",
                                     "comdlg32.dll", "ole32.dll",    "oleaut32.dll", "shell32.dll",
                                     "advapi32.dll", "winmm.dll",    "msvcrt.dll",   "version.dll",
                                     "uxtheme.dll",  "shlwapi.dll"};
  for (const Build& build : Builds()) {
    SCOPED_TRACE(build.name);
    const PeTables tables = ReadPeTables(build.path);
    std::vector<std::string> names;
    for (const PeExport& e : tables.Exports) names.push_back(e.Name);
    // Sorting makes export order irrelevant; an extra or duplicate export still makes the vectors
    // differ.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MuestraCamara", "VersionCamara"}));
    for (const std::string& dll : tables.Imports) {
      const std::string lower = Lower(dll);
      // Compared in lower case; the "api-ms-win-crt-" prefix also admits the Universal CRT's
      // API-set DLLs.
      EXPECT_TRUE(system.count(lower) || lower.rfind("api-ms-win-crt-", 0) == 0) << dll;
    }
  }
}

std::wstring VersionString(const std::vector<char>& data, const wchar_t* name) {
  struct Translation {
    WORD language, codePage;
  };
  Translation* translation = nullptr;
  UINT size = 0;
  // Only the first language and code page pair is used; without one, no string key can be built.
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size) ||
      size < sizeof(Translation))
    return L"(no translation)";
  wchar_t key[128];
  // Each of language and code page is written as four lowercase hex digits, followed by the
  // value's name.
  swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&value), &size)) return L"(missing)";
  // value points into data, so it is copied into the returned string while data is still alive.
  return value;
}

TEST(VisteloFiles, CarryTheirVersionRecord) {
  for (const Build& build : Builds()) {
    SCOPED_TRACE(build.name);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(build.path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(build.path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor: 0x00010000 is 1.0, and a zero
    // LS word adds .0.0, giving 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(VersionString(data, L"FileDescription"), L"Vistelo");
    EXPECT_EQ(VersionString(data, L"ProductName"), L"Vistelo");
    EXPECT_EQ(VersionString(data, L"FileVersion"), L"1.0.0.0");
    EXPECT_EQ(VersionString(data, L"ProductVersion"), L"1.0.0.0");
  }
}

TEST(VisteloFiles, VelkaroCarriesBothBuilds) {
  // Loaded only as data and resources, so none of its code runs and its imports are not resolved.
  HMODULE velkaro = LoadLibraryExW((ExecutableFolder() + L"\\velkaro.dll").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(velkaro, nullptr);
  // The resource names differ from the trace labels, and the paths reuse Builds()' order, 64-bit
  // first.
  const Build builds[] = {{"VISTELO_64", Builds()[0].path}, {"VISTELO_32", Builds()[1].path}};
  for (const Build& build : builds) {
    SCOPED_TRACE(build.name);
    HRSRC found = FindResourceA(velkaro, build.name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(velkaro, found);
    ASSERT_NE(loaded, nullptr);
    // The locked pointer and SizeofResource give the resource's exact bytes, which must match the
    // built file byte for byte.
    const std::string carried(static_cast<const char*>(LockResource(loaded)), SizeofResource(velkaro, found));
    EXPECT_TRUE(carried == ReadFileBytes(build.path)) << "the resource is not the built file";
  }
  FreeLibrary(velkaro);
}

}  // namespace
