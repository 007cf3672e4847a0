// The camera window over a scripted capture graph: its layout, the states
// and their buttons, the device list, failed starts, a device lost while
// capturing, the no-device path, closing refused while capturing, saving
// (before any frame, twice, to a bad path, failing, after a format change)
// and the cross-hair and mirror drawing.

#include <gtest/gtest.h>

#include <dshow.h>

#include <functional>
#include <memory>
#include <vector>

#include "FakeCaptureGraph.h"
#include "ImportHook.h"
#include "SavedBmp.h"
#include "ScratchFolder.h"
#include "camera/CamaraPrincipal.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Screen.h"

namespace {

// What one message box would have shown, recorded instead of shown.
struct Box {
  UnicodeString Text;
  TMsgDlgType Type;
  TMsgDlgButtons Buttons;
  UnicodeString WindowCaption;  // the camera window's caption while the box shows
};

// Stands in for every modal message box: it records the box and answers mrOk at once, so a test
// never waits on a user and can check each box afterwards.
class RecordingSeam : public TModalSeam {
 public:
  int ShowMessageBox(const TMessageRequest& request) override {
    // The caption is read at the moment of the box, so a test can see what the window said while
    // the box was up; without a form it is empty.
    boxes.push_back({request.Text, request.Type, request.Buttons, form ? form->Caption() : UnicodeString()});
    return mrOk;
  }
  std::vector<Box> boxes;
  TCamaraFormulario* form = nullptr;
};

// What a save before the capture's first picture says.
const UnicodeString kSinImagen =
    L"Todav\u00eda no ha llegado ninguna imagen de la c\u00e1mara: no se ha guardado nada.\n"
    L"Espere a ver la imagen y vuelva a guardar.";

struct Bgr {
  std::uint8_t B, G, R;
  bool operator==(const Bgr&) const = default;
};

// An uncompressed RGB frame as a device sends it: rows bottom-up.
std::vector<std::uint8_t> RgbFrame(int w, int h, const std::function<Bgr(int x, int y)>& pixel) {
  std::vector<std::uint8_t> f(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Bgr p = pixel(x, y);
      // Pixel (x, y) lands in stored row h - 1 - y with bytes in B, G, R order; for w = h = 2,
      // pixel (0, 0) starts at byte ((2 - 1 - 0) * 2 + 0) * 3 = 6, the first byte of the last
      // stored row.
      std::uint8_t* out = &f[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
      out[0] = p.B;
      out[1] = p.G;
      out[2] = p.R;
    }
  return f;
}

// The values wrap through uint8_t; the two patterns already differ at (0, 0), {0, 0, 0} against
// {255, 0, 7}, so a saved picture shows which frame it came from.
Bgr PatternA(int x, int y) { return {std::uint8_t(x * 4), std::uint8_t(y * 5), std::uint8_t(x + y)}; }
Bgr PatternB(int x, int y) { return {std::uint8_t(255 - x), std::uint8_t(x * y), std::uint8_t(7)}; }

// Compares every pixel of a saved picture with pixel(x, y).
testing::AssertionResult Holds(const SavedBmp& bmp, int w, int h, const std::function<Bgr(int, int)>& pixel) {
  // A picture that could not be read fails with its own Problem before size and pixels are
  // compared; only the first differing pixel is reported.
  if (!bmp.Valid()) return testing::AssertionFailure() << bmp.Problem;
  if (bmp.Width != w || bmp.Height != h)
    return testing::AssertionFailure() << "size " << bmp.Width << "x" << bmp.Height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto got = bmp.At(x, y);
      if (!(Bgr{got.B, got.G, got.R} == pixel(x, y)))
        return testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    }
  return testing::AssertionSuccess();
}

class CameraWindow : public testing::Test {
 protected:
  // The seam is installed before any window exists so that every box of the test is recorded; the
  // one it replaces is put back in TearDown.
  void SetUp() override {
    previous_ = SetModalSeam(&seam);
    path = scratch / L"a.bmp";
  }
  // OnIdle is cleared first because a RunModal handler refers to that call's locals. The window is
  // freed before the messages it leaves behind are dispatched, and both happen while the recording
  // seam is still in place.
  void TearDown() override {
    Application->OnIdle = nullptr;
    form.reset();
    Application->ProcessMessages();
    SetModalSeam(previous_);
  }
  void Make() {
    // Each call replaces the window; seam.form follows it so boxes record the current window's
    // caption.
    form.reset(CreateForm<TCamaraFormulario>(path, nullptr, FakeBackend(script)));
    seam.form = form.get();
  }
  // Made, with its windows (frames are drawn on the paint box's), and
  // activated once.
  void MakeReady() {
    Make();
    // HandleNeeded creates the window handles without showing the form, and FormActivate is called
    // directly as the first activation would be, which lists the devices.
    form->HandleNeeded();
    form->FormActivate(form.get());
  }
  void Start(int w, int h) {
    script.Width = w;
    script.Height = h;
    script.FourCC = 0;
    form->BitBtn_StartClick(form.get());
    ASSERT_TRUE(form->Capturing());
  }
  // One frame through the frame source's hand-over, as the streaming
  // thread and the window's message loop pass it on.
  void Frame(const std::vector<std::uint8_t>& bytes) {
    script.Push(bytes);
    // ProcessMessages dispatches what the hand-over posts, so the frame has reached the window
    // when this returns.
    Application->ProcessMessages();
  }
  // Runs the window modally; steps run one per idle moment of its loop
  // (a timer wakes the loop, which waits for messages once idle).
  // After ten seconds the run is ended and the test fails.
  int RunModal(std::vector<std::function<void()>> steps) {
    // With four steps, the first four idle moments run one step each; later ones only check the
    // ten-second deadline.
    size_t next = 0;
    const DWORD deadline = GetTickCount() + 10000;
    // A thread timer with no window posts WM_TIMER every 10 ms, so the loop keeps waking and
    // OnIdle keeps being called even when no step sends messages.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    Application->OnIdle = [&](TObject*, bool& done) {
      done = false;
      if (next < steps.size()) {
        steps[next++]();
      } else if (GetTickCount() > deadline) {
        ADD_FAILURE() << "the window did not close";
        // The capture is stopped first because the window refuses to close while capturing, as
        // ClosingIsRefusedWhileCapturing checks; mrAbort then ends ShowModal.
        if (form->Capturing()) form->BitBtn_StopClick(form.get());
        form->SetModalResult(mrAbort);
      }
    };
    const int result = form->ShowModal();
    // Cleared before returning because the handler captures next, deadline and steps, which end
    // with this call.
    Application->OnIdle = nullptr;
    KillTimer(nullptr, timer);
    return result;
  }
  void Click(TBitBtn* button) {
    // Checked first so that a click on a disabled button fails here, not later. BM_CLICK goes
    // through the button's own window like a user's click, and SendMessageW returns once the
    // handler has run.
    ASSERT_TRUE(IsWindowEnabled(button->Handle()));
    SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  }

  ScratchFolder scratch;
  std::wstring path;
  FakeGraphScript script;
  RecordingSeam seam;
  std::unique_ptr<TCamaraFormulario, TFreeDeleter> form;

 private:
  TModalSeam* previous_ = nullptr;
};

TEST_F(CameraWindow, IsLaidOutAsDesigned) {
  Make();
  EXPECT_EQ(form->Caption(), L"C\u00e1mara");
  EXPECT_EQ(form->ClientWidth(), 784);
  EXPECT_EQ(form->ClientHeight(), 507);
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_EQ(form->BorderStyle(), bsSizeable);
  EXPECT_EQ(form->Font().Name(), L"MS Sans Serif");
  EXPECT_EQ(form->Font().Height(), -11);

  struct Expected {
    const wchar_t* name;
    TControl* parent;
    TRect bounds;
    const wchar_t* caption;
    bool visible;
    bool enabled;
  };
  // Bounds are left, top, width, height: PaintBoxCamara's 57 + 409 ends at 466, where Panel2
  // begins, and 466 + 41 = 507 fills the client height.
  const Expected table[] = {
      {L"Panel1", form.get(), Bounds(0, 0, 784, 57), L"", true, true},
      {L"PaintBoxCamara", form.get(), Bounds(0, 57, 784, 409), L"", true, true},
      {L"Panel2", form.get(), Bounds(0, 466, 784, 41), L"", true, true},
      {L"Label1", form->Panel1, Bounds(8, 8, 41, 13), L"Camaras", true, true},
      {L"ComboBox1", form->Panel1, Bounds(8, 24, 217, 21), L"", true, true},
      {L"BitBtn_Start", form->Panel1, Bounds(232, 10, 113, 33), L"Iniciar", true, false},
      {L"BitBtn_Stop", form->Panel1, Bounds(352, 10, 113, 33), L"Parar", true, false},
      {L"BitBtn_Properties", form->Panel1, Bounds(472, 49, 121, 33), L"Camera options", false, false},
      {L"BitBtn_StreamProp", form->Panel1, Bounds(599, 49, 121, 33), L"Video options", false, false},
      {L"CheckBox_Crosshair", form->Panel1, Bounds(232, 48, 145, 17), L"Add a cross-hair", false, true},
      {L"CheckBox_Mirror", form->Panel1, Bounds(232, 64, 145, 17), L"Flip image horizontally", false, true},
      {L"BitBtn_SaveBMP", form->Panel1, Bounds(471, 10, 249, 33), L"Guardar imagen actual", true, false},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(testing::Message() << UnicodeToUtf8(e.name));
    // FindComponent looks the control up by name, so a renamed control fails the ASSERT_NE here
    // rather than crashing below.
    auto* control = dynamic_cast<TControl*>(form->FindComponent(e.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Owner(), form.get());
    EXPECT_EQ(control->Parent(), e.parent);
    if (control == form->Label1) {
      // The label sizes itself to its caption in the font at hand.
      EXPECT_EQ(control->Left(), e.bounds.Left);
      EXPECT_EQ(control->Top(), e.bounds.Top);
    } else {
      EXPECT_EQ(control->BoundsRect(), e.bounds);
    }
    EXPECT_EQ(control->Caption(), e.caption);
    EXPECT_EQ(control->Visible(), e.visible);
    EXPECT_EQ(control->Enabled(), e.enabled);
  }
  EXPECT_EQ(form->ComboBox1->Style(), csDropDownList);
  EXPECT_EQ(form->ComboBox1->Items().Count(), 0);
  EXPECT_FALSE(form->CheckBox_Crosshair->Checked());
  EXPECT_FALSE(form->CheckBox_Mirror->Checked());
  for (TBitBtn* b : {form->BitBtn_Start, form->BitBtn_Stop, form->BitBtn_Properties, form->BitBtn_StreamProp,
                     form->BitBtn_SaveBMP})
    EXPECT_NE(b->Glyph(), nullptr);

  // Tab order: the combo box, then the buttons and boxes as designed.
  std::vector<TControl*> order;
  // Only windowed controls are collected, since the label cannot take focus; the list follows
  // Panel1's own control order.
  for (int i = 0; i < form->Panel1->ControlCount(); ++i)
    if (dynamic_cast<TWinControl*>(form->Panel1->Controls(i))) order.push_back(form->Panel1->Controls(i));
  const std::vector<TControl*> designed{form->ComboBox1,         form->BitBtn_Start,       form->BitBtn_Stop,
                                        form->BitBtn_Properties, form->BitBtn_StreamProp, form->CheckBox_Crosshair,
                                        form->CheckBox_Mirror,   form->BitBtn_SaveBMP};
  EXPECT_EQ(order, designed);
}

TEST_F(CameraWindow, CreationDeletesAnEarlierPicture) {
  WriteFileBytes(path, "old picture");
  Make();
  // Creating the window alone removes a picture left at path, before any capture or save.
  EXPECT_FALSE(FileExistsW(path));
  EXPECT_FALSE(form->Exito);
  EXPECT_FALSE(form->Capturing());
  EXPECT_TRUE(seam.boxes.empty());
}

TEST_F(CameraWindow, AFileThatCannotBeDeletedStaysWithoutAMessage) {
  WriteFileBytes(path, "locked");
  // Opened with sharing mode 0, so the delete that Make attempts fails while this handle is open.
  HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  Make();
  CloseHandle(locked);
  EXPECT_TRUE(FileExistsW(path));
  EXPECT_TRUE(seam.boxes.empty());
}

TEST_F(CameraWindow, FirstActivationListsTheDevicesAndLaterOnesKeepTheChoice) {
  MakeReady();
  ASSERT_EQ(form->ComboBox1->Items().Count(), 2);
  EXPECT_EQ(form->ComboBox1->Items()[0], L"Camara uno");
  EXPECT_EQ(form->ComboBox1->Items()[1], L"Camara dos");
  EXPECT_EQ(form->ComboBox1->ItemIndex(), 0);
  EXPECT_TRUE(form->BitBtn_Start->Enabled());

  form->ComboBox1->SetItemIndex(1);
  // The device list changes after the first activation; a later activation neither reads it again
  // nor resets the choice.
  script.Devices = {L"Otra"};
  form->FormActivate(form.get());
  EXPECT_EQ(form->ComboBox1->Items().Count(), 2);
  EXPECT_EQ(form->ComboBox1->ItemIndex(), 1);

  Start(64, 48);
  // The device chosen at index 1 is the one Start opens, by its name.
  EXPECT_EQ(script.StartedDevice, L"Camara dos");
}

TEST_F(CameraWindow, WithoutDevicesItSaysSoAndClosesItself) {
  WriteFileBytes(path, "old picture");
  script.Devices.clear();
  Make();
  // No steps are given, so mrCancel comes from the window closing itself; the deadline would have
  // given mrAbort and a failure.
  EXPECT_EQ(RunModal({}), mrCancel);
  ASSERT_EQ(seam.boxes.size(), 1u);
  EXPECT_EQ(seam.boxes[0].Text, L"No hay dispositivos de video.\nCerrando.");
  EXPECT_EQ(seam.boxes[0].Type, mtError);
  EXPECT_EQ(seam.boxes[0].Buttons, static_cast<TMsgDlgButtons>(mbOK));
  // The bracketed part is what the caption shows while the box is up, recorded by the seam at that
  // moment.
  EXPECT_EQ(seam.boxes[0].WindowCaption, L"Camara  [No hay dispositivos de video]");
  EXPECT_FALSE(form->BitBtn_Start->Enabled());
  EXPECT_FALSE(form->Exito);
  EXPECT_FALSE(FileExistsW(path));
  // No capture graph is made when there is nothing to open.
  EXPECT_EQ(script.Created, 0);
}

TEST_F(CameraWindow, StartAndStopSwitchTheButtons) {
  MakeReady();
  struct State {
    const char* name;
    // capturing is form->Capturing(), start is the Start button's enabled state, and others is
    // that of the four buttons that need a running capture.
    bool capturing, start, others;
  };
  auto expect = [this](const State& s) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(form->Capturing(), s.capturing);
    EXPECT_EQ(form->BitBtn_Start->Enabled(), s.start);
    for (TBitBtn* b : {form->BitBtn_Stop, form->BitBtn_Properties, form->BitBtn_StreamProp, form->BitBtn_SaveBMP})
      EXPECT_EQ(b->Enabled(), s.others) << UnicodeToUtf8(b->Name());
    EXPECT_FALSE(form->BitBtn_Properties->Visible());
    EXPECT_FALSE(form->BitBtn_StreamProp->Visible());
    EXPECT_EQ(Screen->Cursor(), crDefault);
  };
  expect({"ready", false, true, false});
  // The glyph object is compared by address: while the button is disabled it shows another one,
  // and after Stop the same one comes back.
  const TGraphic* enabledLook = form->BitBtn_Start->Glyph();
  Start(64, 48);
  expect({"running", true, false, true});
  EXPECT_NE(form->BitBtn_Start->Glyph(), enabledLook) << "a disabled button shows its faded glyph";
  EXPECT_EQ(script.State, PS_Running);
  form->BitBtn_StopClick(form.get());
  expect({"stopped", false, true, false});
  EXPECT_EQ(form->BitBtn_Start->Glyph(), enabledLook);
  // Each Start makes a new graph and each Stop destroys it: one destroyed after the first stop,
  // two made after the second start.
  EXPECT_EQ(script.Destroyed, 1);
  Start(64, 48);
  expect({"running again", true, false, true});
  EXPECT_EQ(script.Created, 2);
  EXPECT_TRUE(seam.boxes.empty());
}

TEST_F(CameraWindow, AFailedStartSaysSoAndReturnsToReady) {
  struct Failure {
    const char* name;
    std::function<void(FakeGraphScript&)> arrange;
  };
  // Each arrangement makes a different step of the start fail: making the graph, starting the
  // device, an exception from the start, or reading the stream format.
  const Failure failures[] = {
      {"graph not made", [](FakeGraphScript& s) { s.CreateResult = E_FAIL; }},
      {"device not started", [](FakeGraphScript& s) { s.StartResult = E_FAIL; }},
      {"start raised", [](FakeGraphScript& s) { s.StartThrows = true; }},
      {"format unreadable", [](FakeGraphScript& s) { s.StreamInfoResult = E_FAIL; }},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    // Each case starts from a fresh script and window; MakeReady replaces the window of the
    // previous case.
    script = FakeGraphScript{};
    seam.boxes.clear();
    MakeReady();
    f.arrange(script);
    form->BitBtn_StartClick(form.get());
    EXPECT_FALSE(form->Capturing());
    EXPECT_TRUE(form->BitBtn_Start->Enabled());
    EXPECT_FALSE(form->BitBtn_Stop->Enabled());
    EXPECT_FALSE(form->BitBtn_SaveBMP->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].Type, mtError);
    // The error text names the device that failed, here the first one, which MakeReady selects.
    EXPECT_NE(seam.boxes[0].Text.find(L"Camara uno"), UnicodeString::npos);
    EXPECT_EQ(script.Created, script.Destroyed) << "the failed capture is released";

    // The next start works.
    script = FakeGraphScript{};
    form->BitBtn_StartClick(form.get());
    EXPECT_TRUE(form->Capturing());
    form->BitBtn_StopClick(form.get());
  }
}

TEST_F(CameraWindow, ADeviceLostWhileCapturingStopsAndNothingOfItIsSaved) {
  struct Loss {
    const char* name;
    long code;
    LONG_PTR param2;
  };
  // param2 0 with EC_DEVICE_LOST means the device was removed;
  // GraphEventsThatLeaveTheDeviceWorkingChangeNothing sends 1, the device coming back.
  const Loss losses[] = {
      {"device removed", EC_DEVICE_LOST, 0},
      {"stream aborted", EC_ERRORABORT, 0},
  };
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.name);
    script = FakeGraphScript{};
    seam.boxes.clear();
    MakeReady();
    form->ComboBox1->SetItemIndex(1);
    Start(64, 48);
    Frame(RgbFrame(64, 48, PatternA));
    ASSERT_FALSE(form->VideoBitmap().Empty());

    // The graph says so; a frame of the lost device is still queued behind.
    script.RaiseEvent(loss.code, 0, loss.param2);
    // Pushed after the event, so the window handles the loss before this frame, which must not
    // become the picture.
    script.Push(RgbFrame(64, 48, PatternB));
    Application->ProcessMessages();

    EXPECT_FALSE(form->Capturing());
    EXPECT_EQ(script.Destroyed, script.Created) << "the capture is released";
    EXPECT_TRUE(form->BitBtn_Start->Enabled()) << "back to Ready";
    EXPECT_FALSE(form->BitBtn_Stop->Enabled());
    EXPECT_FALSE(form->BitBtn_SaveBMP->Enabled());
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].Type, mtError);
    EXPECT_EQ(seam.boxes[0].Text, L"Se ha perdido la c\u00e1mara \"Camara dos\". La captura se ha detenido.");
    EXPECT_TRUE(form->VideoBitmap().Empty()) << "the last frame is gone, the queued one was not taken";

    // Started again (on a device that is back), a save before the first
    // new frame stores nothing and says so.
    Start(64, 48);
    // The restart has no frame of its own yet, so the save warns instead of storing a frame of the
    // lost device.
    form->BitBtn_SaveBMPClick(form.get());
    EXPECT_FALSE(FileExistsW(path));
    EXPECT_FALSE(form->Exito);
    ASSERT_EQ(seam.boxes.size(), 2u);
    EXPECT_EQ(seam.boxes[1].Text, kSinImagen);
    form->BitBtn_StopClick(form.get());
    // The window is freed inside the loop so that the next case's MakeReady starts clean.
    form.reset();
  }
}

TEST_F(CameraWindow, GraphEventsThatLeaveTheDeviceWorkingChangeNothing) {
  MakeReady();
  Start(64, 48);
  script.RaiseEvent(EC_DEVICE_LOST, 0, 1);  // the device is back
  script.RaiseEvent(EC_CLOCK_CHANGED, 0, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(form->Capturing());
  EXPECT_TRUE(form->BitBtn_SaveBMP->Enabled());
  EXPECT_TRUE(script.Events.empty()) << "every event is taken";
  Frame(RgbFrame(64, 48, PatternA));
  form->BitBtn_SaveBMPClick(form.get());
  // The capture still works: a frame sent after the events is saved as it was sent.
  EXPECT_TRUE(Holds(ReadSavedBmp(path), 64, 48, PatternA));
  form->BitBtn_StopClick(form.get());
  EXPECT_TRUE(seam.boxes.empty());
}

TEST_F(CameraWindow, SavesTheLatestFrameOnlyOnceThereIsOne) {
  MakeReady();
  Start(64, 48);

  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_FALSE(FileExistsW(path)) << "no frame yet: nothing to save";
  EXPECT_FALSE(form->Exito);
  ASSERT_EQ(seam.boxes.size(), 1u) << "the save says why it saved nothing";
  EXPECT_EQ(seam.boxes[0].Text, kSinImagen);
  EXPECT_EQ(seam.boxes[0].Type, mtWarning);

  Frame(RgbFrame(64, 48, PatternA));
  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_TRUE(Holds(ReadSavedBmp(path), 64, 48, PatternA));
  EXPECT_TRUE(form->Exito);

  Frame(RgbFrame(64, 48, PatternB));
  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_TRUE(Holds(ReadSavedBmp(path), 64, 48, PatternB)) << "the second save replaces the first";

  form->BitBtn_StopClick(form.get());
  // Stopping keeps Exito from the earlier save, and the only box shown is the warning of the first
  // save.
  EXPECT_TRUE(form->Exito);
  EXPECT_EQ(seam.boxes.size(), 1u);
}

// Stop, then Start (here on the other device): the picture of the capture
// before, even one whose frame message was still queued at the stop, is
// not saved as a picture of the new one.
TEST_F(CameraWindow, ARestartNeverSavesThePictureOfTheCaptureBefore) {
  MakeReady();
  Start(64, 48);
  Frame(RgbFrame(64, 48, PatternA));
  script.Push(RgbFrame(64, 48, PatternA));  // still queued when Stop is pressed
  form->BitBtn_StopClick(form.get());
  form->ComboBox1->SetItemIndex(1);
  Start(64, 48);
  EXPECT_EQ(script.StartedDevice, L"Camara dos");

  // The frame still queued at the stop belongs to the capture before, so this save finds nothing.
  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_FALSE(FileExistsW(path)) << "no frame of this capture yet";
  EXPECT_FALSE(form->Exito);
  ASSERT_EQ(seam.boxes.size(), 1u);
  EXPECT_EQ(seam.boxes[0].Text, kSinImagen);

  Frame(RgbFrame(64, 48, PatternB));
  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_TRUE(Holds(ReadSavedBmp(path), 64, 48, PatternB));
  form->BitBtn_StopClick(form.get());
  EXPECT_EQ(seam.boxes.size(), 1u);
}

// The system fails the test program's writes, flushes or closes while
// armed: a write goes half through, or a flush or a close of the file
// written reports an error (data the system had not yet written is lost,
// as on a full volume).
struct FailingFileCalls {
  // The hooks are plain functions with no object to reach, so their state is static; armed selects
  // which call fails.
  enum Fault { None, Write, Flush, Close };
  static inline Fault armed = None;
  static inline HANDLE written = nullptr;
  static inline ImportHook* writeHook = nullptr;
  static inline ImportHook* flushHook = nullptr;
  static inline ImportHook* closeHook = nullptr;

  static BOOL WINAPI WriteFileHook(HANDLE file, LPCVOID data, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
    const auto original = reinterpret_cast<decltype(&WriteFile)>(writeHook->Original());
    // The handle of the last write is remembered so that a flush or close fails only for the file
    // the save wrote, leaving every other handle alone.
    written = file;
    if (armed != Write) return original(file, data, size, done, overlapped);
    // Half the bytes really reach the file before the error, so a partial file exists for the
    // window to deal with.
    original(file, data, size / 2, done, overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  static BOOL WINAPI FlushFileBuffersHook(HANDLE file) {
    const auto original = reinterpret_cast<decltype(&FlushFileBuffers)>(flushHook->Original());
    if (armed != Flush || file != written) return original(file);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  static BOOL WINAPI CloseHandleHook(HANDLE handle) {
    const auto original = reinterpret_cast<decltype(&CloseHandle)>(closeHook->Original());
    // The handle is really closed before the failure is reported, so nothing stays open and only
    // the result changes.
    const BOOL closed = original(handle);
    if (armed != Close || handle != written) return closed;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
};

TEST_F(CameraWindow, ASaveThatFailsLeavesThePictureBeforeItAndNoBrokenFile) {
  // Three hooks on the test program's module, one per kernel32 call; Original() is how each hook
  // reaches the real function.
  ImportHook writes(GetModuleHandleW(nullptr), "kernel32.dll", "WriteFile",
                    reinterpret_cast<const void*>(&FailingFileCalls::WriteFileHook));
  ImportHook flushes(GetModuleHandleW(nullptr), "kernel32.dll", "FlushFileBuffers",
                     reinterpret_cast<const void*>(&FailingFileCalls::FlushFileBuffersHook));
  ImportHook closes(GetModuleHandleW(nullptr), "kernel32.dll", "CloseHandle",
                    reinterpret_cast<const void*>(&FailingFileCalls::CloseHandleHook));
  ASSERT_TRUE(writes.Installed() && flushes.Installed() && closes.Installed());
  FailingFileCalls::writeHook = &writes;
  FailingFileCalls::flushHook = &flushes;
  FailingFileCalls::closeHook = &closes;
  struct Case {
    const char* name;
    FailingFileCalls::Fault fault;
    bool goodSaveFirst;
  };
  const Case cases[] = {
      {"first save, write fails", FailingFileCalls::Write, false},
      {"first save, flush fails", FailingFileCalls::Flush, false},
      {"first save, close fails", FailingFileCalls::Close, false},
      {"after a good save, write fails", FailingFileCalls::Write, true},
      {"after a good save, flush fails", FailingFileCalls::Flush, true},
      {"after a good save, close fails", FailingFileCalls::Close, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script = FakeGraphScript{};
    seam.boxes.clear();
    MakeReady();
    Start(64, 48);
    Frame(RgbFrame(64, 48, PatternA));
    // With goodSaveFirst, a save of PatternA succeeds unarmed, so the failing save has an earlier
    // picture to leave alone.
    if (c.goodSaveFirst) form->BitBtn_SaveBMPClick(form.get());
    Frame(RgbFrame(64, 48, PatternB));
    // Armed only around the click, so setting up and the earlier save write normally.
    FailingFileCalls::armed = c.fault;
    Click(form->BitBtn_SaveBMP);
    FailingFileCalls::armed = FailingFileCalls::None;

    ASSERT_EQ(seam.boxes.size(), 1u) << "the failure is reported";
    EXPECT_EQ(seam.boxes[0].Type, mtError);
    // About the picture, not the scratch file it was written through.
    EXPECT_EQ(seam.boxes[0].Text,
              L"No se ha podido guardar la imagen \"" + path + L"\": el disco est\u00e1 lleno.");
    EXPECT_EQ(form->Exito, c.goodSaveFirst) << "the failed save stored no picture";
    if (c.goodSaveFirst) {
      EXPECT_TRUE(Holds(ReadSavedBmp(path), 64, 48, PatternA)) << "the earlier picture is kept whole";
    } else {
      EXPECT_FALSE(FileExistsW(path));
    }
    // When an earlier picture exists, the one file left is that picture; otherwise none is left.
    EXPECT_EQ(FilesInFolder(scratch.Path()).size(), c.goodSaveFirst ? 1u : 0u) << "no scratch file left";
    EXPECT_TRUE(form->Capturing()) << "the window goes on";
    form->BitBtn_StopClick(form.get());
    form.reset();
    // The picture is deleted so that the next case starts without one.
    DeleteFileW(path.c_str());
  }
  // Cleared before the hooks, local to this test, are destroyed.
  FailingFileCalls::writeHook = FailingFileCalls::flushHook = FailingFileCalls::closeHook = nullptr;
}

// The property pages are owned by the camera window, which takes no input
// while they are up; a device lost meanwhile (its event dispatched by the
// pages' own loop) ends the capture only once they have returned.
TEST_F(CameraWindow, PropertyPagesAreModalToTheWindowAndOutliveNoCapture) {
  struct Case {
    const char* name;
    // click is the handler to call, so both kinds of pages go through the same checks.
    void (TCamaraFormulario::*click)(TObject*);
  };
  const Case cases[] = {
      {"device pages", &TCamaraFormulario::BitBtn_PropertiesClick},
      {"format pages", &TCamaraFormulario::BitBtn_StreamPropClick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script = FakeGraphScript{};
    seam.boxes.clear();
    MakeReady();
    Start(64, 48);
    // The capture's property pages are given the window's handle as their owner.
    EXPECT_EQ(script.Owner, form->Handle());
    bool disabled = false, graphAlive = false;
    // Runs while the pages are up. It records whether the window is disabled, raises a device loss
    // and pumps messages as the pages' own loop would, then records whether the graph is still
    // alive at that point.
    script.OnPropertyCall = [&] {
      disabled = !IsWindowEnabled(form->Handle());
      script.RaiseEvent(EC_DEVICE_LOST, 0, 0);
      Application->ProcessMessages();
      graphAlive = script.Destroyed == 0;
    };
    (form.get()->*c.click)(form.get());
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(graphAlive);
    // Once the pages return, the window takes input again and the deferred loss is handled: one
    // graph destroyed, back to Ready, one box.
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    EXPECT_EQ(script.Destroyed, 1) << "stopped after the pages returned";
    EXPECT_FALSE(form->Capturing());
    EXPECT_TRUE(form->BitBtn_Start->Enabled());
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].Text, L"Se ha perdido la c\u00e1mara \"Camara uno\". La captura se ha detenido.");
    form.reset();
  }
}

TEST_F(CameraWindow, APictureThatCannotBeWrittenIsReportedAndExitoStays) {
  // A folder that does not exist inside the scratch folder, so creating the picture fails.
  path = scratch / L"no such folder\\a.bmp";
  MakeReady();
  Start(64, 48);
  Frame(RgbFrame(64, 48, PatternA));
  Click(form->BitBtn_SaveBMP);  // through the button's window, as the user does
  EXPECT_FALSE(form->Exito);
  ASSERT_EQ(seam.boxes.size(), 1u);
  EXPECT_EQ(seam.boxes[0].Type, mtError);
  EXPECT_EQ(seam.boxes[0].Text, L"No se ha podido guardar la imagen \"" + path + L"\": la carpeta no existe.");
  EXPECT_TRUE(form->Capturing()) << "the window goes on";
  form->BitBtn_StopClick(form.get());
}

// The format changed through the stream's pages while a frame of the old
// one waits to be shown: that frame is not read as one of the new format,
// so the picture saved is the last one shown, never the texts of a frame
// the conversion cannot read.
TEST_F(CameraWindow, AFormatChangeNeverSavesAFrameOfTheOldFormat) {
  MakeReady();
  Start(64, 48);
  Frame(RgbFrame(64, 48, PatternA));
  script.Push(RgbFrame(64, 48, PatternB));  // still queued when the pages open
  // The format changes while the pages are up, from 64 x 48 to 32 x 24.
  script.OnPropertyCall = [this] {
    script.Width = 32;
    script.Height = 24;
  };
  form->BitBtn_StreamPropClick(form.get());
  // The queued 64 x 48 frame is dispatched now, after the change; it is not taken, so the save
  // below still holds PatternA.
  Application->ProcessMessages();
  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_TRUE(Holds(ReadSavedBmp(path), 64, 48, PatternA));

  // A frame in the new format is saved at its own size.
  Frame(RgbFrame(32, 24, PatternB));
  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_TRUE(Holds(ReadSavedBmp(path), 32, 24, PatternB));
  form->BitBtn_StopClick(form.get());
  EXPECT_TRUE(seam.boxes.empty());
}

TEST_F(CameraWindow, CrossHairGoesIntoThePictureAndTheMirrorOnlyOnScreen) {
  // 160 x 120 puts the centre at (80, 60). The circle points below lie about 15, 30 and 45 pixels
  // from it, and (96, 44) lies about 22.6 away, between the first two circles.
  const int w = 160, h = 120;
  const Bgr grey{0x40, 0x40, 0x40};
  const Bgr red{0, 0, 255};
  MakeReady();
  Start(w, h);
  form->CheckBox_Crosshair->SetChecked(true);
  form->CheckBox_Mirror->SetChecked(true);
  // The frame is all grey, so any red in the saved picture comes from the cross-hair.
  Frame(RgbFrame(w, h, [&](int, int) { return grey; }));
  form->BitBtn_SaveBMPClick(form.get());
  const SavedBmp bmp = ReadSavedBmp(path);
  ASSERT_TRUE(bmp.Valid()) << bmp.Problem;
  auto at = [&](int x, int y) {
    const auto p = bmp.At(x, y);
    return Bgr{p.B, p.G, p.R};
  };
  // Red somewhere in the 3 x 3 pixels around (x, y): the pen is 3 wide.
  auto redNear = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (at(x + dx, y + dy) == red) return true;
    return false;
  };
  struct Point {
    const char* what;
    int x, y;
    bool red;
  };
  const Point points[] = {
      {"horizontal line", 5, h / 2, true},
      {"vertical line", w / 2, 5, true},
      {"inner circle", w / 2 + 11, h / 2 - 11, true},    // radius 15 at 45 degrees
      {"middle circle", w / 2 - 21, h / 2 + 21, true},   // radius 30
      {"outer circle", w / 2 + 32, h / 2 + 32, true},    // radius 45
      {"corner", 5, 5, false},
      {"between circles", w / 2 + 16, h / 2 - 16, false},
  };
  for (const Point& p : points) EXPECT_EQ(redNear(p.x, p.y), p.red) << p.what;
  EXPECT_EQ(at(5, 5), grey);
  // (w - 6, 5) is (5, 5) mirrored: 160 - 1 - 5 = 154.
  EXPECT_EQ(at(w - 6, 5), grey) << "the saved picture is not mirrored";

  form->CheckBox_Crosshair->SetChecked(false);
  // Mirror stays checked, yet with the cross-hair off the picture saved is the frame unchanged.
  Frame(RgbFrame(w, h, [&](int, int) { return grey; }));
  form->BitBtn_SaveBMPClick(form.get());
  EXPECT_TRUE(Holds(ReadSavedBmp(path), w, h, [&](int, int) { return grey; }));
  form->BitBtn_StopClick(form.get());
}

TEST_F(CameraWindow, ClosingIsRefusedWhileCapturing) {
  MakeReady();
  // Steps run one per idle moment: start, ask to close while capturing, check that the window is
  // still up and stop, then ask again.
  std::vector<std::function<void()>> steps{
      [&] { Click(form->BitBtn_Start); },
      [&] { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); },
      [&] {
        EXPECT_TRUE(form->Capturing());
        EXPECT_TRUE(IsWindowVisible(form->Handle()));
        Click(form->BitBtn_Stop);
      },
      [&] { PostMessageW(form->Handle(), WM_CLOSE, 0, 0); },
  };
  // The second close request ends the run with mrCancel; the deadline's mrAbort would fail this.
  EXPECT_EQ(RunModal(steps), mrCancel);
  ASSERT_EQ(seam.boxes.size(), 1u);
  EXPECT_EQ(seam.boxes[0].Text, L"Se debe detener la c\u00e1mara primero");
  EXPECT_EQ(seam.boxes[0].Type, mtCustom);
  EXPECT_FALSE(form->Capturing());
  EXPECT_EQ(script.Created, script.Destroyed);
}

TEST_F(CameraWindow, ClosingStopsACaptureThatStillRuns) {
  MakeReady();
  Start(64, 48);
  TCloseAction action = caHide;
  // Calling FormClose directly while a capture runs stops it and releases its graph, unlike the
  // close request refused in the test above.
  form->FormClose(form.get(), action);
  EXPECT_FALSE(form->Capturing());
  EXPECT_EQ(script.Destroyed, 1);
  EXPECT_TRUE(form->BitBtn_Start->Enabled());
}

}  // namespace
