// The camera library loader: the library file written whole or not at
// all, loaded only when it is ours, and the picture path handed over
// unaltered or not at all. The loader runs for real here (this program
// carries the plug-in's resources); a camera window or box that a fault
// would open is closed by a safety timer and fails the test.

#include <gtest/gtest.h>

#include <windows.h>

#include "ScratchFolder.h"
#include "VentanaFixture.h"
#include "workbench/CargaCamara.h"

namespace {

// Closes every camera window and dialog box of this thread while alive.
class RedDeSeguridad {
 public:
  RedDeSeguridad() : timer_(SetTimer(nullptr, 0, 100, &RedDeSeguridad::Tick)) { cerradas_ = 0; }
  ~RedDeSeguridad() { KillTimer(nullptr, timer_); }
  int Cerradas() const { return cerradas_; }

 private:
  static BOOL CALLBACK Cierra(HWND window, LPARAM) {
    wchar_t text[64] = {};
    wchar_t name[16] = {};
    GetWindowTextW(window, text, 64);
    GetClassNameW(window, name, 16);
    const std::wstring caption = text;
    if (!IsWindowVisible(window)) return TRUE;
    if (std::wstring(name) == L"#32770") {
      PostMessageW(window, WM_COMMAND, IDOK, 0);
      ++cerradas_;
    } else if (caption.rfind(L"C\u00e1mara", 0) == 0 || caption.rfind(L"Camara", 0) == 0) {
      PostMessageW(window, WM_CLOSE, 0, 0);
      ++cerradas_;
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), Cierra, 0);
  }
  static inline int cerradas_ = 0;
  UINT_PTR timer_;
};

class CargaCamaraTest : public testing::Test {
 protected:
  void SetUp() override { SetModalSeam(&seam_); }
  void TearDown() override {
    SetModalSeam(nullptr);
    seam_.Comprueba();
  }
  std::wstring Libreria() const { return temp_ / L"Vistelo_64.dll"; }
  // The camera library as this program carries it.
  static std::string Recurso() {
    HRSRC found = FindResourceW(nullptr, L"VISTELO_64", MAKEINTRESOURCEW(10));
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found)) : std::string();
  }

  ScratchFolder temp_;
  TempFolderOverride override_{temp_.Path()};
  SeamRecorder seam_;
};

TEST_F(CargaCamaraTest, TheLibraryFileIsWrittenWholeAndLeavesNoScratchFile) {
  const std::string recurso = Recurso();
  ASSERT_GT(recurso.size(), 4096u);
  WriteFileBytes(Libreria(), "an older, longer file of another build" + std::string(100000, 'x'));
  PasaRecursoAFichero(Libreria(), L"VISTELO_64");
  EXPECT_EQ(ReadFileBytes(Libreria()), recurso);
  EXPECT_EQ(FilesInFolder(temp_.Path()), std::vector<std::wstring>{L"Vistelo_64.dll"});
}

TEST_F(CargaCamaraTest, AFileThatCannotBeReplacedIsLeftAsItWas) {
  WriteFileBytes(Libreria(), "held by someone");
  HANDLE held = CreateFileW(Libreria().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(PasaRecursoAFichero(Libreria(), L"VISTELO_64"), Exception);
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(Libreria()), "held by someone");
  EXPECT_EQ(FilesInFolder(temp_.Path()), std::vector<std::wstring>{L"Vistelo_64.dll"});
}

// A working camera library, but not the bytes this plug-in carries, held
// open so that it can neither be deleted nor replaced: not loaded.
TEST_F(CargaCamaraTest, ALibraryFileThatDiffersAndCannotBeReplacedIsNotLoaded) {
  std::string otra = ReadFileBytes(ExecutableFolder() + L"\\Vistelo.dll");
  ASSERT_FALSE(otra.empty());
  otra += "tail of another build";
  WriteFileBytes(Libreria(), otra);
  HANDLE held = CreateFileW(Libreria().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  seam_.Espera(L"No puedo cargar la librer\u00eda");
  HMODULE libreria = nullptr;
  {
    RedDeSeguridad red;
    ActivaCamara(temp_ / L"a.bmp", libreria);
    EXPECT_EQ(red.Cerradas(), 0) << "no camera window and no box of its own";
  }
  CloseHandle(held);
  EXPECT_EQ(libreria, nullptr);
  EXPECT_EQ(GetModuleHandleW(Libreria().c_str()), nullptr);
  EXPECT_EQ(seam_.Textos, std::vector<std::wstring>{L"No puedo cargar la librer\u00eda"});
}

TEST_F(CargaCamaraTest, APathTheCodePageCannotCarryReachesNoCamera) {
  const std::wstring ruta = temp_ / L"\u76f8\u673a.bmp";
  seam_.Espera(L"La ruta de la imagen no se puede pasar a la c\u00e1mara: " + ruta);
  HMODULE libreria = nullptr;
  {
    RedDeSeguridad red;
    ActivaCamara(ruta, libreria);
    EXPECT_EQ(red.Cerradas(), 0);
  }
  EXPECT_EQ(libreria, nullptr);
  EXPECT_FALSE(FileExistsW(Libreria())) << "nothing written or loaded";
  EXPECT_EQ(seam_.Textos, std::vector<std::wstring>{L"La ruta de la imagen no se puede pasar a la c\u00e1mara: " + ruta});
}

// The temporary folder's name holds characters the ANSI code page lacks (a
// user name in another script): the camera is given the folder's short
// name, which leads to the same file; a file name of its own that the code
// page lacks still reaches no camera.
TEST_F(CargaCamaraTest, AFolderTheCodePageCannotCarryIsGivenByItsShortName) {
  const std::wstring carpeta = temp_.MakeFolder(L"\x0418\x0432\x0430\x043D");
  const std::wstring ruta = carpeta + L"\\a.bmp";
  AnsiString estrecha;
  if (RutaAnsiExacta(ruta, estrecha)) GTEST_SKIP() << "code page " << GetACP() << " carries the folder's name";
  ASSERT_TRUE(RutaParaCamara(ruta, estrecha));
  // The camera writes through the narrow path; the plug-in reads the long one.
  HANDLE fichero = CreateFileA(estrecha.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(fichero, INVALID_HANDLE_VALUE) << estrecha;
  DWORD escritos = 0;
  EXPECT_TRUE(WriteFile(fichero, "foto", 4, &escritos, nullptr));
  CloseHandle(fichero);
  EXPECT_EQ(ReadFileBytes(ruta), "foto");

  EXPECT_FALSE(RutaParaCamara(carpeta + L"\\\x0444.bmp", estrecha));
  EXPECT_EQ(estrecha, "");
}

TEST(RutaAnsi, OnlyAnExactNarrowPathIsGiven) {
  AnsiString narrow;
  EXPECT_TRUE(RutaAnsiExacta(L"C:\\temp\\a.bmp", narrow));
  EXPECT_EQ(narrow, "C:\\temp\\a.bmp");
  // The cases below are those of code page 1252, which the test runner pins.
  ASSERT_EQ(GetACP(), 1252u);
  EXPECT_TRUE(RutaAnsiExacta(L"C:\\C\u00e1mara\\a.bmp", narrow));
  EXPECT_EQ(narrow, "C:\\C\xe1mara\\a.bmp");
  // \u0141 (L with stroke) has a best-fit "L" in 1252; the others no code.
  for (const wchar_t* ruta : {L"C:\\\u0141odz\\a.bmp", L"C:\\\u76f8\u673a\\a.bmp", L"C:\\\u2603.bmp"}) {
    EXPECT_FALSE(RutaAnsiExacta(ruta, narrow));
    EXPECT_EQ(narrow, "");
  }
}

}  // namespace
