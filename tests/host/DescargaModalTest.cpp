// A host that takes the plug-in away from inside one of its modal loops,
// as a viewer does when it closes (Windows shuts down, the taskbar closes
// it) while a box, a file dialog or the camera window is open: from the
// loop it calls on_plugin_unload and FreeLibrary, and goes on pumping or
// loads the plug-in again. Nothing may crash, the pending edit is saved,
// every modal window ends, and once the loops have unwound nothing of the
// plug-in is left: no window of its code or of the camera library's, no
// window class, no hook, and the library itself is gone.
//
// This executable is the host; each test loads its own copy of the built
// velkaro.dll, which carries the real camera library, and the virtual
// camera is registered.

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foreground.h"
#include "ImportHook.h"
#include "PluginUnderTest.h"
#include "PluginWindows.h"
#include "ScratchFolder.h"
#include "SqlPeek.h"
#include "VisteloDriver.h"
#include "devhost/PluginWindowSteps.h"
#include "devhost/model/HostModel.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

using devhost::TheHostModel;

int hostToken;
void* const kHandle = &hostToken;

const wchar_t kGuid[] = L"Modal-A";
const wchar_t kAnalisis[] = L"AN\u00c1LISIS GEN\u00c9RICO";
const wchar_t kEspecialista[] = L"ASPECTOS A OBSERVAR PARA ESPECIALISTA";
// What the window classes of the form library are called, in both DLLs.
const wchar_t* const kClases[] = {L"Velkaro.Window", L"Velkaro.BUTTON", L"Velkaro.EDIT", L"Velkaro.MessageWindow"};
// A trigger that refuses every change of an element's row.
const char kFijo[] = "CREATE TRIGGER fijo BEFORE UPDATE ON Elemento BEGIN SELECT RAISE(ABORT, 'fila fija'); END";

// Foreground and activation are kept per desktop: this program moves to
// one of its own before it makes any window.
const bool ownDesktop = UseOwnDesktop();

// Runs what the host does once (if anything), from the first message loop
// that dispatches this thread's timers: the plug-in's modal loop, when one
// is open. A box or dialog still open after 20 seconds is cancelled, so
// that a loop that does not end fails the test instead of hanging it.
class DesdeElBucle {
 public:
  explicit DesdeElBucle(std::function<void()> accion) : accion_(std::move(accion)) {
    actual_ = this;
    inicio_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 30, Tick);
  }
  ~DesdeElBucle() {
    KillTimer(nullptr, timer_);
    actual_ = nullptr;
  }
  DesdeElBucle(const DesdeElBucle&) = delete;
  DesdeElBucle& operator=(const DesdeElBucle&) = delete;

  bool Hecho() const { return hecho_; }
  bool Rescatado() const { return rescatado_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DesdeElBucle* self = actual_;
    if (!self) return;
    if (!self->hecho_) {
      self->hecho_ = true;
      if (self->accion_) self->accion_();
    } else if (GetTickCount() - self->inicio_ > 20000) {
      for (HWND dialogo : DialogosDelHilo()) {
        PostMessageW(dialogo, WM_COMMAND, IDCANCEL, 0);
        EndDialog(dialogo, IDCANCEL);
        self->rescatado_ = true;
      }
    }
  }

  static inline DesdeElBucle* actual_ = nullptr;
  std::function<void()> accion_;
  UINT_PTR timer_ = 0;
  DWORD inicio_ = 0;
  bool hecho_ = false;
  bool rescatado_ = false;
};

// The window classes of module (a library that may be gone) still
// registered, one a line.
std::string ClasesRegistradas(HMODULE module) {
  std::string quedan;
  for (const wchar_t* clase : kClases) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    if (GetClassInfoExW(module, clase, &info)) quedan += Utf8(clase) + "\n";
  }
  return quedan;
}

class DescargaModal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    camara_ = virtualcam::RegisterVirtualCamera();
  }

  void SetUp() override {
    ASSERT_TRUE(ownDesktop);
    ASSERT_TRUE(host_);
    Prepara();
  }

  void TearDown() override {
    Termina();
    DestroyWindow(host_);
  }

  // A fresh copy of the plug-in, loaded, its window open on the element.
  void Prepara() {
    Termina();
    TheHostModel().Reset();
    MessageBoxLog().clear();
    ASSERT_TRUE(CopyFileW(BuiltPlugin().c_str(), dll_.c_str(), FALSE));
    Carga();
    ASSERT_TRUE(modulo_ && unload_);
    rango_ = RangoDe(modulo_);
    DeleteFileW(Base().c_str());
    WriteFileBytes(ifc_, "ISO-10303-21;\nEND-ISO-10303-21;\n");
    TheHostModel().AddLoadedFile(ifc_);
    RemoveFolderAndFiles(Carpeta());
    elemento_ = Elemento(kGuid);
    PulsaBoton();
    TheHostModel().Select({elemento_});
    ASSERT_TRUE(VentanaVelkaro());
  }

  // Unloads and frees the plug-in if it is still there.
  void Termina() {
    if (modulo_) {
      unload_();
      cuadros_.reset();
      FreeLibrary(modulo_);
      modulo_ = nullptr;
    }
    cuadros_.reset();
    Bombea();
    RemoveFolderAndFiles(Carpeta());
    TheHostModel().Reset();
  }

  devhost::ObjectId Elemento(const wchar_t* guid) {
    devhost::ModelObject object;
    object.Kind = devhost::kKindElement;
    object.EntityType = "IfcColumn";
    object.Sets.push_back(devhost::IdentitySet(guid, L"", L""));
    return TheHostModel().AddObject(std::move(object));
  }

  static std::wstring Carpeta() { return std::wstring(L"c:\\Velkaro\\") + kGuid; }

  // LoadLibrary of the copy and on_plugin_load, as the host does.
  void Carga() {
    modulo_ = LoadLibraryW(dll_.c_str());
    if (!modulo_) return;
    const auto load = reinterpret_cast<void (*)(viewer::PluginHandle, void*, HWND)>(
        reinterpret_cast<void (*)()>(GetProcAddress(modulo_, "on_plugin_load")));
    unload_ = reinterpret_cast<void (*)()>(GetProcAddress(modulo_, "on_plugin_unload"));
    if (load) load(kHandle, nullptr, host_);
  }

  // The host's closing, from inside a modal loop of the plug-in:
  // on_plugin_unload, then FreeLibrary at once (after taking back a hook of
  // the test on the library, which the host knows nothing of).
  void DescargaYLibera() {
    unload_();
    cuadros_.reset();
    FreeLibrary(modulo_);
    modulo_ = nullptr;
  }

  void PulsaBoton() {
    ASSERT_FALSE(TheHostModel().Buttons().empty());
    ASSERT_TRUE(TheHostModel().Click(TheHostModel().Buttons().back().Id));
  }

  // The plug-in's boxes are answered by respuesta (OK when it is empty),
  // which runs inside the box: the box's own loop, for the host.
  void ContestaCuadros(std::function<void()> respuesta) {
    respuesta_ = std::move(respuesta);
    actual_ = this;
    cuadros_.reset();  // the entry back first, or the new hook would keep the old one
    cuadros_ = std::make_unique<ImportHook>(modulo_, "user32.dll", "MessageBoxW",
                                            reinterpret_cast<const void*>(&Cuadro));
    ASSERT_TRUE(cuadros_->Installed());
  }

  // The element on show gets material "Madera", an edit not yet posted.
  void EdicionPendiente() {
    ASSERT_EQ(devhost::PickComboItem(VentanaVelkaro(), 1, 2), "");
    ASSERT_EQ(ConsultaSql(Base(), "select Material from Elemento"), "1");
  }

  std::wstring Base() const { return scratch_ / L"modelo.db"; }

  // The element with a material and a family, on this tab.
  void Pestana(const std::wstring& caption) {
    ASSERT_EQ(devhost::PickComboItem(VentanaVelkaro(), 1, 0), "");
    ASSERT_EQ(devhost::PickComboItem(VentanaVelkaro(), 2, 0), "");
    ASSERT_EQ(devhost::ClickTab(VentanaVelkaro(), caption), "");
  }


  // Once the loops have unwound: the library is gone and nothing of its
  // code is left for the host to call into, even as it pumps on.
  void NadaQueda() {
    EXPECT_EQ(modulo_, nullptr) << "the host did not unload from inside the loop";
    EXPECT_EQ(GetModuleHandleW(dll_.c_str()), nullptr) << "the library is still loaded";
    EXPECT_EQ(VentanasDelCodigo(rango_).Texto(), "") << "windows of the library's code are left";
    EXPECT_EQ(ClasesRegistradas(reinterpret_cast<HMODULE>(const_cast<BYTE*>(rango_.Inicio))), "");
    EXPECT_TRUE(DialogosDelHilo().empty());
    EXPECT_FALSE(VentanaVelkaro());
    // A key for the host's window: a keyboard hook left in freed code
    // would take it first.
    PostMessageW(host_, WM_KEYDOWN, VK_TAB, 0);
    Bombea();
  }

  // The plug-in works: its window opens on the element (loaded first when
  // the host has freed it), and the unload that follows frees it.
  void Funciona() {
    if (!modulo_) Carga();
    ASSERT_TRUE(modulo_);
    PulsaBoton();
    TheHostModel().Select({elemento_});
    EXPECT_TRUE(VentanaVelkaro());
    EXPECT_EQ(ConsultaSql(Base(), "select count(*) from Elemento"), "1");
    unload_();
    FreeLibrary(modulo_);
    modulo_ = nullptr;
    EXPECT_EQ(GetModuleHandleW(dll_.c_str()), nullptr);
    EXPECT_FALSE(VentanaVelkaro());
  }

  static int WINAPI Cuadro(HWND, LPCWSTR text, LPCWSTR, UINT) {
    MessageBoxLog().push_back(text ? text : L"");
    if (actual_ && actual_->respuesta_) {
      auto respuesta = std::move(actual_->respuesta_);
      respuesta();
    }
    return IDOK;
  }

  static inline HRESULT camara_ = E_FAIL;
  static inline DescargaModal* actual_ = nullptr;
  ScratchFolder scratch_;
  const std::wstring temp_ = scratch_.MakeFolder(L"temp");
  TempFolderOverride tempOverride_{temp_};
  const std::wstring dll_ = scratch_.MakeFolder(L"dll") + L"\\velkaro.dll";
  const std::wstring ifc_ = scratch_ / L"modelo.ifc";
  HWND host_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  HMODULE modulo_ = nullptr;
  void (*unload_)() = nullptr;
  RangoDeModulo rango_;
  devhost::ObjectId elemento_ = 0;
  std::unique_ptr<ImportHook> cuadros_;
  std::function<void()> respuesta_;
};

// The tab guard's box ("Debe definir el tipo de elemento") with an edit
// pending: the host unloads and frees the library from inside it (a box
// that the test plays, and Wine's own box, which the unload must end), and
// may load the plug-in again before the loop has unwound.
TEST_F(DescargaModal, FromInsideABoxWithAnEditPending) {
  struct Caso {
    const char* Nombre;
    bool CuadroReal;    // Wine's box, the host's call from a timer of its loop
    bool CargaDeNuevo;  // LoadLibrary and on_plugin_load again, inside the loop
  };
  for (const Caso caso : {Caso{"played box", false, false}, Caso{"real box", true, false},
                          Caso{"played box, loaded again inside", false, true}}) {
    SCOPED_TRACE(caso.Nombre);
    if (!modulo_) Prepara();
    EdicionPendiente();
    const auto anfitrion = [&] {
      DescargaYLibera();
      if (caso.CargaDeNuevo) Carga();
    };
    std::unique_ptr<DesdeElBucle> bucle;
    if (caso.CuadroReal) {
      bucle = std::make_unique<DesdeElBucle>(anfitrion);
    } else {
      ContestaCuadros(anfitrion);
    }
    devhost::ClickTab(VentanaVelkaro(), kAnalisis);  // refused: no family
    if (bucle) {
      EXPECT_TRUE(bucle->Hecho()) << "the box ran no loop";
      EXPECT_FALSE(bucle->Rescatado()) << "the unload left the box open";
      bucle.reset();
    } else {
      EXPECT_EQ(MessageBoxLog(), std::vector<std::wstring>{L"Debe definir el tipo de elemento"});
    }
    EXPECT_EQ(ConsultaSql(Base(), "select Material from Elemento"), "3") << "the pending edit was lost";
    if (caso.CargaDeNuevo) {
      // The library loaded again stays, without the old window.
      ASSERT_TRUE(modulo_);
      EXPECT_EQ(GetModuleHandleW(dll_.c_str()), modulo_);
      EXPECT_FALSE(VentanaVelkaro()) << "the old window outlived the unload";
      Bombea();
    } else {
      NadaQueda();
    }
    Funciona();
  }
}

// The open-file dialog of a PDF report (Wine's own), ended by the unload.
TEST_F(DescargaModal, FromInsideTheOpenFileDialog) {
  Pestana(kEspecialista);
  HWND pdf = BotonDe(VentanaVelkaro(), L"PDF");
  ASSERT_TRUE(pdf);
  DesdeElBucle bucle([this] { DescargaYLibera(); });
  SendMessageW(pdf, BM_CLICK, 0, 0);
  EXPECT_TRUE(bucle.Hecho()) << "the dialog ran no loop";
  EXPECT_FALSE(bucle.Rescatado()) << "the unload left the dialog open";
  NadaQueda();
  Funciona();
}

// The camera window of the real camera library, capturing from the virtual
// camera with a picture saved: the unload ends it, the camera library
// stays loaded (the plug-in never frees it) with no window or window class
// of it left, and no picture is stored.
TEST_F(DescargaModal, FromInsideTheCameraWindow) {
  ASSERT_EQ(camara_, S_OK) << "the virtual camera is not registered";
  Pestana(kAnalisis);
  HWND foto = BotonDe(VentanaVelkaro(), L"Foto elemento");
  ASSERT_TRUE(foto);
  RangoDeModulo camara;
  std::unique_ptr<ImportHook> cuadrosCamara;
  WindowScript script;
  script.Add("window ready", [&](HWND w) {
    if (!w || !WindowReady(w)) return false;
    const HMODULE libreria = GetModuleHandleW(L"Vistelo_64.dll");
    camara = RangoDe(libreria);
    cuadrosCamara = std::make_unique<ImportHook>(libreria, "user32.dll", "MessageBoxW",
                                                 reinterpret_cast<const void*>(&RecordMessageBox));
    return true;
  });
  script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
  script.Add("a picture", SaveOnceThereIsAPicture);
  script.Add("unload", [&](HWND) {
    DescargaYLibera();
    return true;
  });
  const DesdeElBucle rescate(nullptr);
  script.Run([&] { SendMessageW(foto, BM_CLICK, 0, 0); });
  EXPECT_FALSE(rescate.Rescatado()) << "a box was left open";
  EXPECT_TRUE(script.AllStepsDone());
  for (const std::string& failure : script.Failures()) ADD_FAILURE() << failure;
  EXPECT_EQ(FindCameraWindow(), nullptr);
  NadaQueda();
  const HMODULE libreria = GetModuleHandleW(L"Vistelo_64.dll");
  ASSERT_NE(libreria, nullptr) << "the camera library was freed";
  EXPECT_EQ(reinterpret_cast<const BYTE*>(libreria), camara.Inicio);
  EXPECT_EQ(VentanasDelCodigo(camara).Texto(), "") << "windows of the camera library's code are left";
  EXPECT_EQ(ClasesRegistradas(libreria), "");
  EXPECT_EQ(FilesInFolder(Carpeta()).size(), 0u) << "a picture was stored after the unload";
  cuadrosCamara.reset();
  Funciona();
}

// Two calls held while a box was open, a selection change and a click: the
// selection's own box (the element on show cannot be posted) sees the
// unload. The click held after it is dropped: no window and no keyboard
// hook are made again for a library the host has freed.
TEST_F(DescargaModal, HeldCallsAfterTheOneWhoseBoxSawTheUnload) {
  EdicionPendiente();
  const devhost::ObjectId otro = Elemento(L"Modal-B");
  ASSERT_EQ(EjecutaSql(Base(), kFijo), "");
  // The version warning's box: meanwhile the host selects the other
  // element and clicks, both held until the box has gone.
  ContestaCuadros([&] {
    TheHostModel().Select({otro});
    PulsaBoton();
    ContestaCuadros([this] { DescargaYLibera(); });
  });
  const auto version = reinterpret_cast<void (*)(const ApiVersion*, ApiVersion*)>(
      reinterpret_cast<void (*)()>(GetProcAddress(modulo_, "get_api_verion")));
  ASSERT_TRUE(version);
  const ApiVersion vieja{4, 99};
  ApiVersion nuestra{};
  version(&vieja, &nuestra);
  ASSERT_EQ(MessageBoxLog(), std::vector<std::wstring>{L"No se carga"});
  Bombea();  // the held calls run
  ASSERT_GE(MessageBoxLog().size(), 2u);
  EXPECT_NE(MessageBoxLog()[1].find(L"fila fija"), std::wstring::npos);
  NadaQueda();
  EXPECT_EQ(ConsultaSql(Base(), "select group_concat(GUID) from Elemento"), Utf8(kGuid))
      << "the other element was made after the unload";
  ASSERT_EQ(EjecutaSql(Base(), "DROP TRIGGER fijo"), "");
  Funciona();
}

// A box from a host callback while another program's window is active (no
// window of this thread is): it is owned by the plug-in's window where
// that shows, else by the host's, so that it stands in front of them.
TEST_F(DescargaModal, ABoxWithNoActiveWindowOfTheThreadIsOwnedByOursOrTheHosts) {
  const OtherThreadWindow otro;
  ASSERT_TRUE(otro.Handle());
  const devhost::ObjectId b = Elemento(L"Modal-B");
  ASSERT_EQ(EjecutaSql(Base(), kFijo), "");
  static HWND dueno = nullptr;
  cuadros_ = std::make_unique<ImportHook>(modulo_, "user32.dll", "MessageBoxW",
                                          reinterpret_cast<const void*>(+[](HWND owner, LPCWSTR, LPCWSTR, UINT) {
                                            dueno = owner;
                                            return IDOK;
                                          }));
  struct Caso {
    const char* Nombre;
    bool VentanaVisible;
    devhost::ObjectId Siguiente;
  };
  for (const Caso caso : {Caso{"window hidden", false, b}, Caso{"window shown", true, elemento_}}) {
    SCOPED_TRACE(caso.Nombre);
    HWND ventana = VentanaVelkaro();
    ASSERT_TRUE(ventana);
    // An edit that the trigger will refuse, then the other element.
    ShowWindow(ventana, SW_SHOWNA);
    ASSERT_EQ(devhost::PickComboItem(ventana, 1, 2), "");
    if (!caso.VentanaVisible) ShowWindow(ventana, SW_HIDE);
    SetForegroundWindow(otro.Handle());
    Bombea();
    ASSERT_EQ(GetForegroundWindow(), otro.Handle()) << DescribeForeground();
    ASSERT_EQ(GetActiveWindow(), nullptr) << "a window of this thread is active";
    dueno = reinterpret_cast<HWND>(-1);
    TheHostModel().Select({caso.Siguiente});
    EXPECT_EQ(dueno, caso.VentanaVisible ? ventana : host_);
  }
  cuadros_.reset();
  ASSERT_EQ(EjecutaSql(Base(), "DROP TRIGGER fijo"), "");
}

}  // namespace
