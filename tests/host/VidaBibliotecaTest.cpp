// The library's life in a host that frees it: FreeLibrary without
// on_plugin_unload, unload and load again in one process, the host's calls
// during the unload's own boxes, and a process that ends without unload.
// Each case loads its own copy of the built DLL; this executable is the
// host (it exports the host API by name).

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ImportHook.h"
#include "PluginWindows.h"
#include "PluginUnderTest.h"
#include "ScratchFolder.h"
#include "SqlPeek.h"
#include "devhost/PluginWindowSteps.h"
#include "devhost/model/HostModel.h"

namespace {

using devhost::TheHostModel;

int hostToken;
void* const kHandle = &hostToken;

// What the host does while a box of the plug-in is open (nothing if empty).
std::function<void()> whileBoxOpen;

int WINAPI AnswerBox(HWND, LPCWSTR text, LPCWSTR, UINT) {
  MessageBoxLog().push_back(text ? text : L"");
  if (whileBoxOpen) whileBoxOpen();
  return IDOK;
}

// One LoadLibrary of the copy at path, with its message boxes recorded;
// the test decides when (and whether) the library is freed.
struct Carga {
  explicit Carga(const std::wstring& path) : Module(LoadLibraryW(path.c_str())) {
    if (!Module) return;
    Hook = std::make_unique<ImportHook>(Module, "user32.dll", "MessageBoxW", reinterpret_cast<const void*>(&AnswerBox));
    Load = reinterpret_cast<decltype(Load)>(reinterpret_cast<void (*)()>(GetProcAddress(Module, "on_plugin_load")));
    Unload = reinterpret_cast<decltype(Unload)>(reinterpret_cast<void (*)()>(GetProcAddress(Module, "on_plugin_unload")));
  }
  HMODULE Module;
  std::unique_ptr<ImportHook> Hook;
  void (*Load)(viewer::PluginHandle, void*, HWND) = nullptr;
  void (*Unload)() = nullptr;
};

bool Cargada(const std::wstring& path) { return GetModuleHandleW(path.c_str()) != nullptr; }

class VidaBiblioteca : public ::testing::Test {
 protected:
  void SetUp() override {
    TheHostModel().Reset();
    MessageBoxLog().clear();
    ASSERT_TRUE(CopyFileW(BuiltPlugin().c_str(), dll_.c_str(), FALSE));
  }
  void TearDown() override { TheHostModel().Reset(); }

  devhost::ObjectId Elemento(const std::wstring& guid) {
    devhost::ModelObject object;
    object.EntityType = "IfcColumn";
    object.Sets.push_back(devhost::IdentitySet(guid, L"", L""));
    return TheHostModel().AddObject(std::move(object));
  }
  void PulsaBoton() {
    ASSERT_FALSE(TheHostModel().Buttons().empty());
    ASSERT_TRUE(TheHostModel().Click(TheHostModel().Buttons().back().Id));
  }
  // A model file, two elements listed on the multi-element sheet, and a
  // press of "Modificar" sent to the button's window: the button works when
  // both rows get material 1 and family 1 in the file.
  void ModificarPorLaVentana(const std::wstring& nombre) {
    const std::wstring ifc = scratch_ / (nombre + L".ifc");
    WriteFileBytes(ifc, "ISO-10303-21;\nEND-ISO-10303-21;\n");
    TheHostModel().AddLoadedFile(ifc);
    const auto a = Elemento(nombre + L"-A");
    const auto b = Elemento(nombre + L"-B");
    TheHostModel().Select({a});
    TheHostModel().Select({a, b});
    HWND boton = ControlDeLaVentana(L"Modificar");
    ASSERT_TRUE(boton);
    SendMessageW(boton, BM_CLICK, 0, 0);
    EXPECT_EQ(ConsultaSql(scratch_ / (nombre + L".db"), "select count(*) || '/' || sum(Familia = 1) from Elemento"),
              "2/2");
  }

  ScratchFolder scratch_;
  const std::wstring temp_ = scratch_.MakeFolder(L"temp");
  TempFolderOverride tempOverride_{temp_};
  const std::wstring dll_ = scratch_.MakeFolder(L"dll") + L"\\velkaro.dll";
};

// The host frees the library without on_plugin_unload: it stays loaded (it
// holds itself until unload), its button and window keep working, and the
// unload that comes later frees it.
TEST_F(VidaBiblioteca, FreeLibraryWithoutUnloadLeavesAWorkingPlugin) {
  auto carga = std::make_unique<Carga>(dll_);
  ASSERT_TRUE(carga->Module && carga->Load && carga->Unload);
  carga->Load(kHandle, nullptr, nullptr);
  PulsaBoton();
  ASSERT_TRUE(VentanaVelkaro());
  const auto unload = carga->Unload;
  const HMODULE module = carga->Module;

  EXPECT_TRUE(FreeLibrary(module));
  ASSERT_TRUE(Cargada(dll_)) << "freed: a click would run code that is gone";
  PulsaBoton();
  ModificarPorLaVentana(L"libre");
  EXPECT_TRUE(MessageBoxLog().empty());

  // The hook is taken out while a reference of the test keeps the copy.
  const HMODULE retenida = LoadLibraryW(dll_.c_str());
  unload();
  carga->Hook.reset();
  FreeLibrary(retenida);
  EXPECT_FALSE(Cargada(dll_));
  EXPECT_FALSE(VentanaVelkaro());
}

// Unload, FreeLibrary, LoadLibrary and load again in one process: the
// window classes go with the unload, and the new window works.
TEST_F(VidaBiblioteca, UnloadFreeLoadAgainAndClick) {
  for (const wchar_t* vuelta : {L"primera", L"segunda"}) {
    SCOPED_TRACE(testing::Message() << vuelta);
    TheHostModel().Reset();
    auto carga = std::make_unique<Carga>(dll_);
    ASSERT_TRUE(carga->Module && carga->Load && carga->Unload);
    carga->Load(kHandle, nullptr, nullptr);
    PulsaBoton();
    ModificarPorLaVentana(vuelta);
    carga->Unload();
    carga->Hook.reset();
    const HMODULE liberada = carga->Module;
    EXPECT_TRUE(FreeLibrary(liberada));
    EXPECT_FALSE(Cargada(dll_));
    // No class is left bound to the freed module: a library loaded at the
    // same address would otherwise find them with procedures of the old one.
    for (const wchar_t* clase : {L"Velkaro.Window", L"Velkaro.Button", L"Velkaro.Edit", L"Velkaro.MessageWindow"}) {
      WNDCLASSEXW info{};
      info.cbSize = sizeof(info);
      EXPECT_FALSE(GetClassInfoExW(liberada, clase, &info)) << clase;
    }
  }
  EXPECT_TRUE(MessageBoxLog().empty());
}

// The unload posts the pending edit of the element on show; a trigger of
// the file refuses it, and while the box that says so is open the host
// selects another element and clicks the button. Those calls are dropped:
// after the unload no window of the library's code is left (none with a
// message queued for it) and its window classes are gone, so the host can
// pump and free the library in either order; nothing makes the window
// again, the other element never reaches the file, and the library loads
// and works again. What a host still calls after the unload is dropped as
// well.
TEST_F(VidaBiblioteca, CallsDuringTheUnloadsBoxAreDroppedAndNothingOfTheLibraryOutlivesTheUnload) {
  struct Caso {
    const wchar_t* Nombre;
    bool BombeaAntes;  // the host pumps before it frees the library
    bool LlamaTarde;   // and, before that, selects and clicks once more
  };
  for (const Caso caso : {Caso{L"libera", false, false}, Caso{L"bombea", true, false}, Caso{L"tarde", true, true}}) {
    SCOPED_TRACE(Utf8(caso.Nombre));
    const std::wstring nombre = caso.Nombre;
    TheHostModel().Reset();
    MessageBoxLog().clear();
    auto carga = std::make_unique<Carga>(dll_);
    ASSERT_TRUE(carga->Module && carga->Load && carga->Unload);
    const HMODULE module = carga->Module;
    carga->Load(kHandle, nullptr, nullptr);
    const std::wstring ifc = scratch_ / (nombre + L".ifc");
    const std::wstring db = scratch_ / (nombre + L".db");
    WriteFileBytes(ifc, "ISO-10303-21;\nEND-ISO-10303-21;\n");
    TheHostModel().AddLoadedFile(ifc);
    const auto a = Elemento(nombre + L"-A");
    const auto b = Elemento(nombre + L"-B");
    PulsaBoton();
    // Earlier in the session the host clicked while a box of the plug-in
    // (the version warning) was open: the click was held, so the window that
    // delivers held calls exists.
    const auto version = reinterpret_cast<void (*)(const ApiVersion*, ApiVersion*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "get_api_verion")));
    ASSERT_TRUE(version);
    whileBoxOpen = [this] { PulsaBoton(); };
    const ApiVersion vieja{4, 99};
    ApiVersion nuestra{};
    version(&vieja, &nuestra);
    whileBoxOpen = nullptr;
    Bombea();
    MessageBoxLog().clear();
    TheHostModel().Select({a});
    ASSERT_EQ(devhost::PickComboItem(VentanaVelkaro(), 1, 2), "");  // material "Madera", not yet posted
    ASSERT_EQ(EjecutaSql(db, "CREATE TRIGGER fijo BEFORE UPDATE ON Elemento BEGIN SELECT RAISE(ABORT, 'fila fija'); END"), "");
    const VentanasDelCodigo antes(module);
    ASSERT_EQ(antes.Clases().count(L"Velkaro.MessageWindow"), 1u) << antes.Texto();

    bool llamado = false;
    whileBoxOpen = [&] {
      if (llamado) return;
      llamado = true;
      TheHostModel().ClearCalls();
      TheHostModel().Select({b});
      PulsaBoton();
    };
    carga->Unload();
    whileBoxOpen = nullptr;
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_NE(MessageBoxLog()[0].find(L"fila fija"), std::wstring::npos);
    EXPECT_TRUE(llamado);
    EXPECT_FALSE(VentanaVelkaro());
    if (caso.LlamaTarde) {
      TheHostModel().Select({b});
      PulsaBoton();
    }
    if (caso.BombeaAntes) {
      Bombea();
      EXPECT_FALSE(VentanaVelkaro()) << "a click of the host made the window again after the unload";
    }
    const VentanasDelCodigo despues(module);
    EXPECT_EQ(despues.Texto(), "") << "windows of the library's code outlive the unload";
    for (const std::wstring& clase : antes.Clases()) {
      WNDCLASSEXW info{};
      info.cbSize = sizeof(info);
      EXPECT_FALSE(GetClassInfoExW(module, clase.c_str(), &info)) << Utf8(clase) << " is still registered";
    }
    // A window left now would be called into freed code by the next pump:
    // the library is not freed then.
    if (!despues.Texto().empty()) return;

    carga->Hook.reset();
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(Cargada(dll_));
    Bombea();
    EXPECT_FALSE(VentanaVelkaro());
    for (const devhost::HostCall& call : TheHostModel().Calls())
      EXPECT_NE(call.Function, "get_selected") << "the selection from the unload's box was handled";
    EXPECT_EQ(ConsultaSql(db, "select group_concat(GUID) from Elemento"), Utf8(nombre + L"-A"));
    EXPECT_EQ(ConsultaSql(db, "select Material from Elemento"), "1");  // the refused edit

    // Loaded again: a new window whose "Modificar" works.
    ASSERT_EQ(EjecutaSql(db, "DROP TRIGGER fijo"), "");
    MessageBoxLog().clear();
    TheHostModel().Reset();
    auto otra = std::make_unique<Carga>(dll_);
    ASSERT_TRUE(otra->Module && otra->Load && otra->Unload);
    otra->Load(kHandle, nullptr, nullptr);
    PulsaBoton();
    ModificarPorLaVentana(nombre + L"-otra");
    otra->Unload();
    otra->Hook.reset();
    EXPECT_TRUE(FreeLibrary(otra->Module));
    EXPECT_FALSE(Cargada(dll_));
    EXPECT_TRUE(MessageBoxLog().empty());
  }
}

// The process ends (ExitProcess) without on_plugin_unload, with the window
// open on an element: it neither hangs nor crashes. Run as a child process
// of this program, once as is and once after the host freed the library.
TEST_F(VidaBiblioteca, DISABLED_ProcesoQueTerminaSinDescargar) {
  wchar_t modo[16] = {};
  if (!GetEnvironmentVariableW(L"VELKARO_SALIDA", modo, 16)) GTEST_SKIP() << "started by ProcessExit only";
  Carga carga(dll_);
  if (!carga.Module || !carga.Load) ExitProcess(2);
  carga.Load(kHandle, nullptr, nullptr);
  PulsaBoton();
  ModificarPorLaVentana(L"salida");
  TheHostModel().Select({Elemento(L"salida-C")});
  if (std::wstring(modo) == L"libre") FreeLibrary(carga.Module);
  ExitProcess(7);
}

TEST_F(VidaBiblioteca, AProcessThatExitsWithoutUnloadNeitherHangsNorCrashes) {
  for (const wchar_t* modo : {L"cargada", L"libre"}) {
    SCOPED_TRACE(testing::Message() << modo);
    SetEnvironmentVariableW(L"VELKARO_SALIDA", modo);
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring linea = L"\"" + std::wstring(exe) +
                         L"\" --gtest_filter=VidaBiblioteca.DISABLED_ProcesoQueTerminaSinDescargar"
                         L" --gtest_also_run_disabled_tests";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    PROCESS_INFORMATION hijo{};
    const BOOL creado = CreateProcessW(exe, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio, &hijo);
    SetEnvironmentVariableW(L"VELKARO_SALIDA", nullptr);
    ASSERT_TRUE(creado);
    const DWORD espera = WaitForSingleObject(hijo.hProcess, 60000);
    EXPECT_EQ(espera, WAIT_OBJECT_0) << "the process hangs at exit";
    if (espera != WAIT_OBJECT_0) TerminateProcess(hijo.hProcess, 1);
    DWORD salida = 0;
    GetExitCodeProcess(hijo.hProcess, &salida);
    EXPECT_EQ(salida, 7u);
    CloseHandle(hijo.hThread);
    CloseHandle(hijo.hProcess);
  }
}

}  // namespace
