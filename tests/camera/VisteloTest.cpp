// The camera library as its caller uses it: the real Vistelo.dll, the
// virtual camera registered in the test prefix, and the camera window
// scripted from outside (device choice, start, save, stop, close).

#include <gtest/gtest.h>

#include <dshow.h>
#include <objbase.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ProcessObjects.h"
#include "SavedBmp.h"
#include "ScratchFolder.h"
#include "VisteloDriver.h"
#include "camera/Conversiones.h"
#include "camera/DShowIds.h"
#include "rtl/ComPtr.h"
#include "jpeglib.h"
#include "virtualcam/Frames.h"
#include "virtualcam/Pattern.h"
#include "virtualcam/VirtualCamConfig.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

using namespace virtualcam;

class Vistelo : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    registered_ = RegisterVirtualCamera();
    library_ = new VisteloLibrary();
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
    SetEnvironmentVariableW(kFormatVariable, nullptr);
    SetEnvironmentVariableW(kLossVariable, nullptr);
    SetEnvironmentVariableW(kStallVariable, nullptr);
  }
  void SetUp() override {
    ASSERT_EQ(registered_, S_OK);
    ASSERT_TRUE(library_->Ready());
    VisteloLibrary::Boxes().clear();
    path = scratch / L"a.bmp";
  }
  unsigned char Show() {
    const std::string narrow(path.begin(), path.end());  // the scratch path is plain ASCII
    unsigned char result = 0xFF;
    script.Run([&] { result = library_->MuestraCamara(narrow.c_str()); });
    EXPECT_TRUE(script.Failures().empty()) << script.Failures().front();
    EXPECT_TRUE(script.AllStepsDone());
    return result;
  }
  static std::vector<RecordedBox>& Boxes() { return VisteloLibrary::Boxes(); }

  static inline HRESULT registered_ = E_FAIL;
  static inline VisteloLibrary* library_ = nullptr;
  ScratchFolder scratch;
  std::wstring path;
  WindowScript script;
};

TEST_F(Vistelo, VersionIsOneOnEveryCall) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(library_->VersionCamara(), 1);
}

TEST_F(Vistelo, ANullPathShowsNoWindow) {
  unsigned char result = 0xFF;
  bool windowSeen = false;
  script.Run([&] {
    result = library_->MuestraCamara(nullptr);
    windowSeen = FindCameraWindow() != nullptr;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(windowSeen);
  EXPECT_TRUE(script.Failures().empty());
  EXPECT_TRUE(Boxes().empty());
}

// What each capture format must give in the saved picture.
struct FormatCase {
  const char* format;  // for the virtual camera: "FOURCC WIDTHxHEIGHT"
  int item;            // the device list item chosen before the start
  // Largest difference allowed in any channel of any pixel, and on average
  // over the picture.
  int maxError;
  double meanError;
};

// The first device's MJPG frame, decoded by libjpeg here: top-down rows of
// red, green, blue.
const std::vector<std::uint8_t>& DecodedMjpgFrame() {
  static const std::vector<std::uint8_t> rgb = [] {
    const FormatSpec* spec = std::find_if(std::begin(kFormats), std::end(kFormats), [](const FormatSpec& f) {
      return std::string(f.FourCC) == "MJPG" && f.Width == 320 && f.Height == 240;
    });
    const std::vector<BYTE> jpeg = MakeFrame(*spec, 1);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<std::uint8_t> out(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out.data() + size_t(info.output_scanline) * info.output_width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
  }();
  return rgb;
}

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format; }

// The pattern of the first device instance at (x, y), as the frame source
// converts it: exact for RGB24, through the conversion tables for YUY2; for
// MJPG the same JPEG frame as decoded here.
SavedBmp::Bgr Expected(const std::string& fourcc, int x, int y) {
  if (fourcc == "MJPG") {
    const std::uint8_t* p = DecodedMjpgFrame().data() + (size_t(y) * 320 + x) * 3;
    return {p[2], p[1], p[0]};
  }
  if (fourcc == "YUY2") {
    static const frames::TYuvTables tables = [] {
      frames::TYuvTables t;
      frames::PrepareYuvTables(t);
      return t;
    }();
    std::uint8_t bgr[3];
    frames::YuvToBgr(tables, PatternY(x, y, 1), PatternU(x / 2, y, 1), PatternV(x / 2, y, 1), bgr);
    return {bgr[0], bgr[1], bgr[2]};
  }
  return {PatternBlue(x, y, 1), PatternGreen(x, y, 1), PatternRed(x, y, 1)};
}

class VisteloCapture : public Vistelo, public testing::WithParamInterface<FormatCase> {};

TEST_P(VisteloCapture, SavesTheLivePictureTwiceAndRefusesToCloseWhileRunning) {
  const FormatCase& c = GetParam();
  SetEnvironmentVariableA("VELKARO_VIRTUALCAM_FORMAT", c.format);
  const std::string fourcc(c.format, 4);
  HWND combo = nullptr;
  size_t boxesAtClose = 0;

  script.Add("window ready", [&](HWND w) {
    if (!w || !WindowReady(w)) return false;
    combo = FindChild(w, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), kInstanceCount);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    // Both instances share one name: either item starts the first.
    SendMessageW(combo, CB_SETCURSEL, c.item, 0);
    return true;
  });
  script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
  script.Add("close while running", [&](HWND w) {
    boxesAtClose = Boxes().size();
    PostMessageW(w, WM_CLOSE, 0, 0);
    return true;
  });
  script.Add("close refused", [&](HWND w) {
    if (Boxes().size() == boxesAtClose) return false;
    EXPECT_EQ(Boxes().back().Text, L"Se debe detener la c\u00e1mara primero");
    EXPECT_TRUE(w && IsWindowVisible(w));
    return true;
  });
  // A save before the first frame writes nothing: click until one is there.
  script.Add("first save", [&](HWND w) { return SaveOnceThereIsAPicture(w) && FileExistsW(path); });
  script.Add("second save over another file", [&](HWND w) {
    WriteFileBytes(path, "not a picture");
    EXPECT_TRUE(ClickWhenEnabled(w, L"Guardar imagen actual"));
    return true;
  });
  script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
  script.Add("close", [](HWND w) {
    if (w) PostMessageW(w, WM_CLOSE, 0, 0);
    return true;
  });

  EXPECT_EQ(Show(), 1);
  EXPECT_EQ(Boxes().size(), 1u) << "only the refused close";

  const SavedBmp bmp = ReadSavedBmp(path);
  ASSERT_TRUE(bmp.Valid()) << bmp.Problem;
  ASSERT_EQ(bmp.Width, 320);
  ASSERT_EQ(bmp.Height, 240);
  int worst = 0;
  double total = 0;
  for (int y = 0; y < bmp.Height; ++y)
    for (int x = 0; x < bmp.Width; ++x) {
      const auto got = bmp.At(x, y);
      const auto want = Expected(fourcc, x, y);
      for (auto [g, e] : {std::pair{got.B, want.B}, std::pair{got.G, want.G}, std::pair{got.R, want.R}}) {
        const int d = std::abs(int(g) - int(e));
        worst = std::max(worst, d);
        total += d;
      }
    }
  EXPECT_LE(worst, c.maxError);
  EXPECT_LE(total / (bmp.Width * bmp.Height * 3.0), c.meanError);
}

INSTANTIATE_TEST_SUITE_P(Formats, VisteloCapture,
                         testing::Values(FormatCase{"RGB3 320x240", 1, 0, 0.0},
                                         FormatCase{"YUY2 320x240", 0, 0, 0.0},
                                         // The library and this test decode the JPEG
                                         // picture with one libjpeg and its default
                                         // settings: the same bytes.
                                         FormatCase{"MJPG 320x240", 0, 0, 0.0}));

TEST_F(Vistelo, ClosedWithoutSavingReturnsZeroAndTheOldPictureIsGone) {
  struct Case {
    const char* name;
    bool capture;  // start and stop before closing
  };
  for (const Case c : {Case{"closed at once", false}, Case{"closed after a capture", true}}) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, "picture of an earlier call");
    Boxes().clear();
    script = WindowScript{};
    script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
    if (c.capture) {
      script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
      script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
    }
    script.Add("close", PostClose);
    EXPECT_EQ(Show(), 0);
    EXPECT_FALSE(FileExistsW(path));
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(Vistelo, ACameraLostWhileCapturingStopsAndReturnsToReady) {
  for (const char* loss : {"lost 5", "abort 5"}) {
    SCOPED_TRACE(loss);
    SetEnvironmentVariableA("VELKARO_VIRTUALCAM_LOSS", loss);
    WriteFileBytes(path, "picture of an earlier call");
    Boxes().clear();
    script = WindowScript{};
    script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
    script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
    script.Add("camera lost", [](HWND) { return !Boxes().empty(); });
    script.Add("back to Ready", [](HWND w) {
      EXPECT_EQ(Boxes().front().Text,
                L"Se ha perdido la c\u00e1mara \"" + std::wstring(kFriendlyName) + L"\". La captura se ha detenido.");
      EXPECT_TRUE(IsWindowEnabled(FindChild(w, L"Iniciar")));
      EXPECT_FALSE(IsWindowEnabled(FindChild(w, L"Parar")));
      EXPECT_FALSE(IsWindowEnabled(FindChild(w, L"Guardar imagen actual")));
      return true;
    });
    script.Add("close", PostClose);
    EXPECT_EQ(Show(), 0);
    EXPECT_FALSE(FileExistsW(path));
    EXPECT_EQ(Boxes().size(), 1u) << "closing is not refused: the capture has stopped";
  }
  SetEnvironmentVariableW(kLossVariable, nullptr);
}

// A camera that takes 1.2 to 1.6 s for every frame (a long exposure, a
// still mode), and nobody touching the window for four seconds: no click,
// no key, no timer. Its frames still reach the window, and the first save
// after that stores one.
TEST_F(Vistelo, ASlowCameraReachesAWindowNobodyTouches) {
  SetEnvironmentVariableW(kStallVariable, L"1200-1600 *");
  bool savedAtOnce = false;
  script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
  script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
  script.Add("four seconds without input", [&](HWND) {
    script.Quiet(4000);
    return true;
  });
  script.Add("save", [&](HWND w) {
    EXPECT_TRUE(ClickWhenEnabled(w, L"Guardar imagen actual"));
    savedAtOnce = ReadSavedBmp(path).Valid();
    return true;
  });
  script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
  script.Add("close", PostClose);
  EXPECT_EQ(Show(), 1);
  EXPECT_TRUE(savedAtOnce) << "no frame reached the window in four seconds";
  for (const RecordedBox& box : Boxes()) ADD_FAILURE() << "box: " << std::string(box.Text.begin(), box.Text.end());
  SetEnvironmentVariableW(kStallVariable, nullptr);
}

// Save pressed before the capture's first picture (the camera takes three
// seconds for it): the window says so, stores nothing and goes on.
TEST_F(Vistelo, ASaveBeforeThePictureSaysSoAndStoresNothing) {
  SetEnvironmentVariableW(kStallVariable, L"3000 0");
  script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
  script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
  script.Add("save", [](HWND w) { return ClickWhenEnabled(w, L"Guardar imagen actual"); });
  script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
  script.Add("close", PostClose);
  EXPECT_EQ(Show(), 0);
  EXPECT_FALSE(FileExistsW(path));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, kSinImagen);
  EXPECT_EQ(Boxes()[0].Type & MB_ICONMASK, UINT(MB_ICONWARNING));
  SetEnvironmentVariableW(kStallVariable, nullptr);
}

// Vistelo.dll's own writes fail (the disk is full) while armed.
struct FullDisk {
  static inline bool armed = false;
  static inline ImportHook* hook = nullptr;
  static BOOL WINAPI WriteFileHook(HANDLE file, LPCVOID data, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
    const auto original = reinterpret_cast<decltype(&WriteFile)>(hook->Original());
    if (!armed) return original(file, data, size, done, overlapped);
    original(file, data, size / 2, done, overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
};

// A save that fails says so in the window's words, about the picture the
// caller asked for (not the scratch file it goes through), and the picture
// saved before stays whole.
TEST_F(Vistelo, ASaveThatFailsNamesThePictureAndKeepsTheOneBefore) {
  ImportHook writes(library_->Module(), "kernel32.dll", "WriteFile",
                    reinterpret_cast<const void*>(&FullDisk::WriteFileHook));
  ASSERT_TRUE(writes.Installed());
  FullDisk::hook = &writes;
  std::string before;
  script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
  script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
  script.Add("good save", [&](HWND w) { return SaveOnceThereIsAPicture(w) && ReadSavedBmp(path).Valid(); });
  script.Add("save on a full disk", [&](HWND w) {
    before = ReadFileBytes(path);
    FullDisk::armed = true;
    EXPECT_TRUE(ClickWhenEnabled(w, L"Guardar imagen actual"));
    FullDisk::armed = false;
    return true;
  });
  script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
  script.Add("close", PostClose);
  EXPECT_EQ(Show(), 1) << "the first save stored a picture";
  FullDisk::hook = nullptr;
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, L"No se ha podido guardar la imagen \"" + path + L"\": el disco est\u00e1 lleno.");
  EXPECT_EQ(Boxes()[0].Type & MB_ICONMASK, UINT(MB_ICONERROR));
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(ReadFileBytes(path), before) << "the picture before is kept whole";
  EXPECT_EQ(FilesInFolder(scratch.Path()).size(), 1u) << "no scratch file left";
}

// The system calls of one camera window that the system itself may keep
// something of, whatever the caller releases (Wine keeps a registry key
// for each device it reads and an event for each filter graph), made bare
// here and released at once: the device list, the start's device lookup by
// name, the capture's filter graph.
void SystemCallsOfOneWindow() {
  ComPtr<ICreateDevEnum> devices;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&devices)), S_OK);
  for (bool bindFirst : {false, true}) {
    ComPtr<IEnumMoniker> monikers;
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0), S_OK);
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
      ComPtr<IPropertyBag> bag;
      ASSERT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag)), S_OK);
      VARIANT name;
      VariantInit(&name);
      EXPECT_EQ(bag->Read(L"FriendlyName", &name, nullptr), S_OK);
      VariantClear(&name);
      if (!bindFirst) continue;
      ComPtr<IBaseFilter> filter;
      EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter)), S_OK);
      break;
    }
  }
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph)), S_OK);
}

// Window after window in one process, each started, saved, stopped and
// closed: together they give back every handle, GDI object and USER
// object they took, but for what the system keeps of its own calls.
TEST_F(Vistelo, RepeatedCallsGiveBackTheSystemObjectsTheyTook) {
  auto once = [&] {
    script = WindowScript{};
    script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
    script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
    script.Add("save", [&](HWND w) { return SaveOnceThereIsAPicture(w) && FileExistsW(path); });
    script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
    script.Add("close", PostClose);
    EXPECT_EQ(Show(), 1);
  };
  constexpr int kRuns = 6;
  once();  // the system's own first-use work (classes, COM servers) is done here
  SystemCallsOfOneWindow();
  const ProcessObjects objects(library_->Module());
  const ObjectCounts bare = objects.Now();
  for (int i = 0; i < kRuns; ++i) SystemCallsOfOneWindow();
  const long systemKeeps = objects.Now().Handles - bare.Handles;

  const ObjectCounts before = objects.Now();
  for (int i = 0; i < kRuns; ++i) once();
  // A window that leaks keeps one more each time, six in all; a handle or
  // two more or less is the system making something once, when first
  // needed (the event of a lock the first time two threads meet at it).
  // Threads of the last graph may still be on their way out.
  constexpr long kMadeOnce = 2;
  auto extraHandles = [&](const ObjectCounts& c) { return c.Handles - before.Handles - systemKeeps; };
  auto settled = [&](const ObjectCounts& c) {
    return std::abs(extraHandles(c)) <= kMadeOnce && c.Gdi == before.Gdi && c.User == before.User;
  };
  ObjectCounts after = objects.Now();
  for (const DWORD until = GetTickCount() + 3000; !settled(after) && GetTickCount() < until; Sleep(50))
    after = objects.Now();
  EXPECT_LE(std::abs(extraHandles(after)), kMadeOnce)
      << "handles: " << before.Handles << " before, " << after.Handles << " after; the system's own calls keep "
      << systemKeeps;
  EXPECT_EQ(after.Gdi, before.Gdi);
  EXPECT_EQ(after.User, before.User);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Vistelo, ThePathIsReadInTheAnsiCodePage) {
  const std::wstring folder = scratch.MakeFolder(L"Fotograf\u00edas");
  path = folder + L"\\a.bmp";
  BOOL lossy = FALSE;
  char narrow[MAX_PATH] = {};
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, narrow, MAX_PATH, nullptr, &lossy);
  ASSERT_FALSE(lossy) << "the ANSI code page (1252, pinned by the test runner) has no \u00ed";
  WriteFileBytes(path, "picture of an earlier call");
  script.Add("window ready", [](HWND w) { return w && WindowReady(w); });
  script.Add("start", [](HWND w) { return ClickWhenEnabled(w, L"Iniciar"); });
  script.Add("save", [&](HWND w) { return SaveOnceThereIsAPicture(w) && ReadSavedBmp(path).Valid(); });
  script.Add("stop", [](HWND w) { return ClickWhenEnabled(w, L"Parar"); });
  script.Add("close", PostClose);
  unsigned char result = 0xFF;
  script.Run([&] { result = library_->MuestraCamara(narrow); });
  EXPECT_TRUE(script.Failures().empty()) << script.Failures().front();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ReadSavedBmp(path).Valid()) << "the picture is where the caller looks for it";
}

}  // namespace
