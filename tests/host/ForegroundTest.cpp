// After a modal window of the plug-in (a message box, the open-file
// dialog, the camera window) the window that was in front before it is in
// front again, also when another program's window lies beneath ours: the
// modal window goes only after its owner is enabled again. Run through a
// copy of the built velkaro.dll, with the real camera library it carries
// and the virtual camera; the boxes are played by hooks that behave as the
// system documents its boxes (a box enables again only an owner that it
// disabled itself): Wine's own boxes bring their owner to the front as
// they end, which would hide the fault.

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <vector>

#include "Foreground.h"
#include "ImportHook.h"
#include "PluginUnderTest.h"
#include "PluginWindows.h"
#include "ScratchFolder.h"
#include "VisteloDriver.h"
#include "devhost/PluginWindowSteps.h"
#include "devhost/model/HostModel.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

using devhost::TheHostModel;

const bool ownDesktop = UseOwnDesktop();

int hostToken;
void* const kHandle = &hostToken;

const wchar_t kGuid[] = L"Delante-A";
const wchar_t kAnalisis[] = L"AN\u00c1LISIS GEN\u00c9RICO";
const wchar_t kEspecialista[] = L"ASPECTOS A OBSERVAR PARA ESPECIALISTA";

// The owners the hooked box and dialog were given, in order.
std::vector<HWND> owners;

int WINAPI DocumentedMessageBox(HWND owner, LPCWSTR, LPCWSTR, UINT) {
  owners.push_back(owner);
  DocumentedModal(owner);
  return IDOK;
}

BOOL WINAPI DocumentedOpenFile(OPENFILENAMEW* dialog) {
  owners.push_back(dialog ? dialog->hwndOwner : nullptr);
  DocumentedModal(dialog ? dialog->hwndOwner : nullptr);
  return FALSE;  // cancelled
}

class Foreground : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    registered_ = virtualcam::RegisterVirtualCamera();
  }

  void SetUp() override {
    TheHostModel().Reset();
    owners.clear();
    ASSERT_TRUE(ownDesktop);
    ASSERT_TRUE(other_.Handle());
    ASSERT_TRUE(plugin_.Loaded());
    ASSERT_TRUE(host_);
    box_ = std::make_unique<ImportHook>(plugin_.Module(), "user32.dll", "MessageBoxW",
                                        reinterpret_cast<const void*>(&DocumentedMessageBox));
    file_ = std::make_unique<ImportHook>(plugin_.Module(), "comdlg32.dll", "GetOpenFileNameW",
                                         reinterpret_cast<const void*>(&DocumentedOpenFile));
    ASSERT_TRUE(box_->Installed());
    ASSERT_TRUE(file_->Installed());
    plugin_.Start(kHandle, host_);
    WriteFileBytes(ifc_, "ISO-10303-21;\nEND-ISO-10303-21;\n");
    TheHostModel().AddLoadedFile(ifc_);
    RemoveFolderAndFiles(Folder());
    devhost::ModelObject object;
    object.Kind = devhost::kKindElement;
    object.EntityType = "IfcColumn";
    object.Sets.push_back(devhost::IdentitySet(kGuid, L"", L""));
    const devhost::ObjectId id = TheHostModel().AddObject(std::move(object));
    ASSERT_FALSE(TheHostModel().Buttons().empty());
    ASSERT_TRUE(TheHostModel().Click(TheHostModel().Buttons().front().Id));
    TheHostModel().Select({id});
    ASSERT_TRUE(Ventana());
  }

  void TearDown() override {
    plugin_.Stop();
    file_.reset();
    box_.reset();
    DestroyWindow(host_);
    RemoveFolderAndFiles(Folder());
    TheHostModel().Reset();
  }

  static std::wstring Folder() { return std::wstring(L"c:\\Velkaro\\") + kGuid; }

  // The plug-in's main window.
  HWND Ventana() const { return devhost::FindPluginWindow(L"Velkaro", host_); }

  // The element with a material and a family, on this tab.
  void Tab(const std::wstring& tab) {
    ASSERT_EQ(devhost::PickComboItem(Ventana(), 1, 0), "");
    ASSERT_EQ(devhost::PickComboItem(Ventana(), 2, 0), "");
    ASSERT_EQ(devhost::ClickTab(Ventana(), tab), "");
  }

  // The first visible button with this caption in the plug-in's window.
  HWND Boton(const std::wstring& caption) const { return BotonDe(Ventana(), caption); }

  // The plug-in's window in front, as when the user works in it.
  void PutInFront() {
    ASSERT_TRUE(BringToFront(Ventana())) << DescribeForeground();
  }

  void ExpectInFront() const {
    EXPECT_EQ(GetForegroundWindow(), Ventana()) << "in front: " << DescribeForeground();
    EXPECT_EQ(GetActiveWindow(), Ventana());
    EXPECT_TRUE(IsWindowEnabled(Ventana()));
    EXPECT_TRUE(IsWindowEnabled(host_));
  }

  static inline HRESULT registered_ = E_FAIL;
  OtherThreadWindow other_;  // beneath ours: made first
  ScratchFolder scratch_;
  const std::wstring temp_ = scratch_.MakeFolder(L"temp");
  TempFolderOverride tempOverride_{temp_};
  const std::wstring ifc_ = scratch_ / L"modelo.ifc";
  PluginUnderTest plugin_{scratch_.MakeFolder(L"dll")};
  std::unique_ptr<ImportHook> box_, file_;
  HWND host_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
};

TEST_F(Foreground, AMessageBoxAndTheOpenFileDialogLeaveOursInFront) {
  // The version handshake's box, asked while the plug-in's window is in
  // front.
  PutInFront();
  const ApiVersion old{4, 99};
  ApiVersion answer{};
  plugin_.get_api_verion(&old, &answer);
  ASSERT_EQ(owners, std::vector<HWND>{Ventana()}) << "the box is owned by the window in front";
  ExpectInFront();

  // The PDF report's open-file dialog.
  Tab(kEspecialista);
  HWND pdf = Boton(L"PDF");
  ASSERT_TRUE(pdf);
  PutInFront();
  owners.clear();
  SendMessageW(pdf, BM_CLICK, 0, 0);
  ASSERT_EQ(owners, std::vector<HWND>{Ventana()}) << "the dialog is owned by the window in front";
  ExpectInFront();
}

// "Foto elemento": the camera window closed without a picture, and after
// one was taken.
TEST_F(Foreground, TheCameraWindowLeavesOursInFront) {
  ASSERT_EQ(registered_, S_OK) << "the virtual camera is not registered";
  Tab(kAnalisis);
  struct Case {
    const char* name;
    bool picture;
  };
  for (const Case c : {Case{"closed at once", false}, Case{"after a picture", true}}) {
    SCOPED_TRACE(c.name);
    HWND foto = Boton(L"Foto elemento");
    ASSERT_TRUE(foto);
    PutInFront();
    WindowScript script;
    // The camera library the plug-in loaded answers its boxes through the
    // recorder: a save before the first frame says so and writes nothing.
    std::unique_ptr<ImportHook> cameraBoxes;
    script.Add("window ready", [&](HWND w) {
      if (!w || !WindowReady(w)) return false;
      cameraBoxes = std::make_unique<ImportHook>(GetModuleHandleW(L"Vistelo_64.dll"), "user32.dll", "MessageBoxW",
                                                 reinterpret_cast<const void*>(&RecordMessageBox));
      return true;
    });
    if (c.picture) {
      script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
      script.Add("save", SaveOnceThereIsAPicture);
      script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
    }
    script.Add("close", PostClose);
    script.Run([&] { SendMessageW(foto, BM_CLICK, 0, 0); });
    EXPECT_TRUE(script.Failures().empty()) << script.Failures().front();
    EXPECT_TRUE(script.AllStepsDone());
    EXPECT_EQ(FindCameraWindow(), nullptr);
    ExpectInFront();
    EXPECT_TRUE(owners.empty()) << "no box";
    EXPECT_EQ(FilesInFolder(Folder()).size(), c.picture ? 1u : 0u) << "the picture was stored";
  }
}

}  // namespace
