// Which window is in front after the camera library's modal windows, with
// another program's window beneath ours:
//  - the camera window of the real Vistelo.dll (the virtual camera as its
//    device) gives the front back to the window that had it;
//  - the property pages, the system's own property frame, give it back to
//    the camera window, which takes no click while they are up. The
//    window's property buttons stay hidden, so the DLL's pages cannot be
//    reached: the window is linked in here, over a scripted capture graph
//    whose property call shows the real frame with a blank page.

#include <gtest/gtest.h>

#include <objbase.h>
#include <olectl.h>
#include <prsht.h>

#include <memory>
#include <string>

#include "BlankPropertyPage.h"
#include "FakeCaptureGraph.h"
#include "Foreground.h"
#include "ScratchFolder.h"
#include "VisteloDriver.h"
#include "camera/CamaraPrincipal.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

const bool ownDesktop = UseOwnDesktop();

class CameraForeground : public testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void SetUp() override {
    ASSERT_TRUE(ownDesktop);
    ASSERT_TRUE(other_.Handle());
  }
  OtherThreadWindow other_;  // beneath ours: made first
  ScratchFolder scratch_;
};

TEST_F(CameraForeground, TheWindowInFrontBeforeTheCameraWindowIsInFrontAfterIt) {
  ASSERT_EQ(virtualcam::RegisterVirtualCamera(), S_OK);
  VisteloLibrary library;
  ASSERT_TRUE(library.Ready());
  HWND caller = CreateWindowExW(0, L"STATIC", L"caller", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_TRUE(caller);
  const std::wstring path = scratch_ / L"a.bmp";
  const std::string narrow(path.begin(), path.end());  // the scratch path is plain ASCII
  struct Case {
    const char* name;
    bool picture;
  };
  for (const Case c : {Case{"closed at once", false}, Case{"after a picture", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(BringToFront(caller)) << DescribeForeground();
    WindowScript script;
    script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
    if (c.picture) {
      script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
      // A save before the first frame writes nothing: click until one is there.
      script.Add("save", [&](HWND w) { return SaveOnceThereIsAPicture(w) && FileExistsW(path); });
      script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
    }
    script.Add("close", PostClose);
    unsigned char result = 0xFF;
    script.Run([&] { result = library.MuestraCamara(narrow.c_str()); });
    EXPECT_TRUE(script.Failures().empty()) << script.Failures().front();
    EXPECT_TRUE(script.AllStepsDone());
    EXPECT_EQ(result, c.picture ? 1 : 0);
    EXPECT_EQ(GetForegroundWindow(), caller) << "in front: " << DescribeForeground();
    EXPECT_EQ(GetActiveWindow(), caller);
    EXPECT_TRUE(VisteloLibrary::Boxes().empty());
  }
  DestroyWindow(caller);
}

// Any box of the window fails the test (none is expected) and is answered.
struct NoBoxSeam : TModalSeam {
  int ShowMessageBox(const TMessageRequest& request) override {
    ADD_FAILURE() << "unexpected box";
    (void)request;
    return mrOk;
  }
};

// The frame's own loop runs this thread's timers: while the frame is up,
// the camera window's state is noted and the frame cancelled.
struct FrameCloser {
  static inline HWND camera = nullptr;
  static inline bool seen = false;
  static inline bool cameraEnabled = true;

  static BOOL CALLBACK FindFrame(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (!IsWindowVisible(hwnd) || std::wstring(name) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND frame = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFrame, reinterpret_cast<LPARAM>(&frame));
    if (!frame || seen) return;
    seen = true;
    cameraEnabled = IsWindowEnabled(camera) != FALSE;
    PostMessageW(frame, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }
};

TEST_F(CameraForeground, ThePropertyPagesTakeTheCameraWindowsClicksAndLeaveItInFront) {
  const BlankPropertyPageClass page;
  ASSERT_EQ(page.Registered(), S_OK);
  NoBoxSeam seam;
  TModalSeam* previous = SetModalSeam(&seam);
  FakeGraphScript script;
  std::unique_ptr<TCamaraFormulario, TFreeDeleter> form(
      CreateForm<TCamaraFormulario>(scratch_ / L"a.bmp", nullptr, FakeBackend(script)));
  form->Show();
  form->FormActivate(form.get());
  form->BitBtn_StartClick(form.get());
  ASSERT_TRUE(form->Capturing());
  AnyObject object;
  HRESULT shown = E_FAIL;
  script.OnPropertyCall = [&] {
    IUnknown* objects[] = {&object};
    CLSID pages[] = {kBlankPropertyPage};
    shown = OleCreatePropertyFrame(script.Owner, 0, 0, L"Camara uno", 1, objects, 1, pages, 0, 0, nullptr);
  };
  struct Case {
    const char* name;
    void (TCamaraFormulario::*click)(TObject*);
  };
  const Case cases[] = {
      {"device pages", &TCamaraFormulario::BitBtn_PropertiesClick},
      {"format pages", &TCamaraFormulario::BitBtn_StreamPropClick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(BringToFront(form->Handle())) << DescribeForeground();
    FrameCloser::camera = form->Handle();
    FrameCloser::seen = false;
    FrameCloser::cameraEnabled = true;
    shown = E_FAIL;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, FrameCloser::Tick);
    ASSERT_TRUE(timer);
    (form.get()->*c.click)(form.get());
    KillTimer(nullptr, timer);
    EXPECT_EQ(shown, S_OK);
    EXPECT_TRUE(FrameCloser::seen) << "no frame was shown";
    EXPECT_FALSE(FrameCloser::cameraEnabled) << "the camera window took clicks while its pages were up";
    EXPECT_EQ(GetForegroundWindow(), form->Handle()) << "in front: " << DescribeForeground();
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  }
  form->BitBtn_StopClick(form.get());
  form.reset();
  SetModalSeam(previous);
}

}  // namespace
