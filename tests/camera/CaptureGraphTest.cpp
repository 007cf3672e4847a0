// The capture graph over real DirectShow, with the virtual camera
// registered in this program's Wine prefix: two devices of the same
// friendly name, whose frames are known (virtualcam/Pattern.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CaptureDialogs.h"
#include "camera/HResultLog.h"
#include "jpeglib.h"
#include "camera/VSample.h"
#include "virtualcam/Pattern.h"
#include "virtualcam/VirtualCamConfig.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

using namespace virtualcam;

// Runs the thread's messages while it waits, as the camera window's loop does.
template <typename Done>
bool WaitFor(Done done, int milliseconds = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  return true;
}

// Counts the frames that arrive and keeps a copy of the first.
struct FrameSink {
  std::atomic<int> count{0};
  std::atomic<int> size{0};
  std::mutex lock;
  std::vector<BYTE> first;

  TVideoSampleCallBack CallBack() {
    return [this](BYTE* pb, int& bytes) {
      if (count == 0) {
        std::lock_guard guard(lock);
        first.assign(pb, pb + bytes);
        size = bytes;
      }
      ++count;
    };
  }
};

// The format the next capture's device connects in.
void ChooseFormat(const char* format) { SetEnvironmentVariableA("VELKARO_VIRTUALCAM_FORMAT", format); }

class CaptureGraph : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(RegisterVirtualCamera(), S_OK);
  }
  void SetUp() override { ChooseFormat(nullptr); }
  void TearDown() override {
    SetCaptureDialogSeam(nullptr);
    ChooseFormat(nullptr);
  }

  // A started capture on wanted, with sink installed.
  std::unique_ptr<TVideoSample> Start(const UnicodeString& wanted, FrameSink& sink,
                                      UnicodeString* selected = nullptr) {
    HRESULT hr = E_FAIL;
    auto sample = std::make_unique<TVideoSample>(nullptr, false, 0, hr);
    EXPECT_EQ(hr, S_OK);
    UnicodeString device;
    hr = sample->StartVideo(wanted, false, device);
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    if (selected) *selected = device;
    sample->SetCallBack(sink.CallBack());
    return sample;
  }

  static int InstanceOf(TVideoSample& sample) {
    DWORD instance = 0;
    DWORD returned = 0;
    EXPECT_EQ(sample.GetExProp(kPropSetVelkaroCam, kPropInstance, nullptr, 0, &instance, sizeof(instance), returned),
              S_OK);
    return int(instance);
  }
  // The device says its stream has taken a pause or stop: it sends nothing
  // more and no frame is on its way to the callback.
  static bool StreamQuiet(TVideoSample& sample) {
    DWORD quiet = 0;
    DWORD returned = 0;
    return sample.GetExProp(kPropSetVelkaroCam, kPropStreamQuiet, nullptr, 0, &quiet, sizeof(quiet), returned) ==
               S_OK &&
           quiet == 1;
  }
};

TEST_F(CaptureGraph, ListsBothDevicesInRegistrationOrder) {
  TStringList names;
  names.Add(L"stale");
  EXPECT_TRUE(SUCCEEDED(ListVideoDevices(names)));
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names[0], kFriendlyName);
  EXPECT_EQ(names[1], kFriendlyName);
}

TEST_F(CaptureGraph, FindsDevicesByNameOrPosition) {
  struct Case {
    const wchar_t* wanted;
    HRESULT result;
    int instance;  // 0: none bound
  };
  const Case cases[] = {
      {L"C\u00e1mara virtual Velkaro", S_OK, 1},  // equal names: the first
      {L"  c\u00e1mara VIRTUAL velkaro \t", S_OK, 1},
      {L"", S_OK, 1},
      {L"   ", S_OK, 1},
      {L"#1", S_OK, 1},
      {L"#2", S_OK, 2},
      {L"#3", S_FALSE, 0},
      {L"#10", S_FALSE, 0},
      {L"C\u00c1MARA VIRTUAL VELKARO", S_FALSE, 0},  // only a-z are folded
      {L"Camara virtual Velkaro", S_FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUtf8(c.wanted));
    UnicodeString selected = L"stale";
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(FindCaptureDevice(c.wanted, selected, filter), c.result);
    if (c.instance == 0) {
      EXPECT_FALSE(filter);
      EXPECT_EQ(selected, L"");
      continue;
    }
    ASSERT_TRUE(filter);
    EXPECT_EQ(selected, kFriendlyName);
    ComPtr<IKsPropertySet> properties;
    ASSERT_EQ(filter.As(properties), S_OK);
    DWORD instance = 0, returned = 0;
    ASSERT_EQ(properties->Get(kPropSetVelkaroCam, 0, nullptr, 0, &instance, sizeof(instance), &returned), S_OK);
    EXPECT_EQ(int(instance), c.instance);
  }
}

TEST_F(CaptureGraph, StartingOnAnUnknownDeviceFailsWithoutRunning) {
  HRESULT hr = E_FAIL;
  TVideoSample sample(nullptr, false, 0, hr);
  ASSERT_EQ(hr, S_OK);
  UnicodeString selected = L"stale";
  EXPECT_TRUE(FAILED(sample.StartVideo(L"No such camera", false, selected)));
  EXPECT_EQ(selected, L"");
  EXPECT_EQ(sample.PlayState(), PS_Stopped);
}

// Expected bytes of the first frame, per format, at 320 x 240 on instance i.
struct Layout {
  const char* format;
  DWORD fourcc;
  int size;
  void (*check)(const std::vector<BYTE>& frame, int w, int h, int instance);
};

void CheckRgb(const std::vector<BYTE>& f, int w, int h, int i) {
  // Rows bottom-up, blue-green-red; a few rows and columns at the edges.
  for (int y : {0, 1, h / 2, h - 1})
    for (int x : {0, 1, w / 2, w - 1}) {
      const BYTE* p = f.data() + (size_t(h - 1 - y) * w + x) * 3;
      ASSERT_EQ(p[0], PatternBlue(x, y, i)) << x << "," << y;
      ASSERT_EQ(p[1], PatternGreen(x, y, i)) << x << "," << y;
      ASSERT_EQ(p[2], PatternRed(x, y, i)) << x << "," << y;
    }
}

void CheckYuy2(const std::vector<BYTE>& f, int w, int h, int i) {
  for (int y : {0, 1, h / 2, h - 1})
    for (int cx : {0, 1, w / 4, w / 2 - 1}) {
      const BYTE* p = f.data() + size_t(y) * w * 2 + cx * 4;
      ASSERT_EQ(p[0], PatternY(2 * cx, y, i));
      ASSERT_EQ(p[1], PatternU(cx, y, i));
      ASSERT_EQ(p[2], PatternY(2 * cx + 1, y, i));
      ASSERT_EQ(p[3], PatternV(cx, y, i));
    }
}

void CheckI420(const std::vector<BYTE>& f, int w, int h, int i) {
  const BYTE* u = f.data() + w * h;
  const BYTE* v = u + (w / 2) * (h / 2);
  for (int y : {0, h - 1})
    for (int x : {0, w - 1}) ASSERT_EQ(f[size_t(y) * w + x], PatternY(x, y, i));
  for (int cy : {0, h / 2 - 1})
    for (int cx : {0, w / 2 - 1}) {
      ASSERT_EQ(u[cy * (w / 2) + cx], PatternU(cx, cy, i));
      ASSERT_EQ(v[cy * (w / 2) + cx], PatternV(cx, cy, i));
    }
}

// The frame is one JPEG picture (then padding) of the pattern, close to it
// on average after the lossy round trip (the pattern's sharp wrap-arounds
// ring locally).
void CheckJpeg(const std::vector<BYTE>& f, int w, int h, int i) {
  ASSERT_GE(f.size(), 4u);
  ASSERT_EQ(f[0], 0xFF);
  ASSERT_EQ(f[1], 0xD8);  // start of image
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, f.data(), static_cast<unsigned long>(f.size()));
  ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  ASSERT_EQ(int(cinfo.output_width), w);
  ASSERT_EQ(int(cinfo.output_height), h);
  std::vector<BYTE> row(size_t(w) * 3);
  long long error = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = int(cinfo.output_scanline);
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (int x = 0; x < w; ++x) {
      error += std::abs(row[x * 3] - PatternRed(x, y, i)) + std::abs(row[x * 3 + 1] - PatternGreen(x, y, i)) +
               std::abs(row[x * 3 + 2] - PatternBlue(x, y, i));
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  const double mean = double(error) / (double(w) * h * 3);
  EXPECT_LT(mean, 6.0);  // the other instance's picture is off by more than 8
}

TEST_F(CaptureGraph, DeliversFramesOfKnownContentInEachFormat) {
  const Layout layouts[] = {
      {"RGB3 320x240", 0, 320 * 240 * 3, CheckRgb},
      {"YUY2 320x240", MakeFourCC('Y', 'U', 'Y', '2'), 320 * 240 * 2, CheckYuy2},
      {"I420 320x240", MakeFourCC('I', '4', '2', '0'), 320 * 240 * 3 / 2, CheckI420},
      {"MJPG 320x240", MakeFourCC('M', 'J', 'P', 'G'), 320 * 240 * 3, CheckJpeg},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.format);
    ChooseFormat(layout.format);
    for (const wchar_t* device : {L"#1", L"#2"}) {
      FrameSink sink;
      auto sample = Start(device, sink);
      const int instance = InstanceOf(*sample);
      int width = 0, height = 0;
      DWORD fourcc = 0xFFFFFFFF;
      EXPECT_EQ(sample->GetStreamInfo(width, height, fourcc), S_OK);
      EXPECT_EQ(width, 320);
      EXPECT_EQ(height, 240);
      EXPECT_EQ(fourcc, layout.fourcc);
      ASSERT_TRUE(WaitFor([&] { return sink.count >= 5; })) << "frames: " << sink.count;
      EXPECT_EQ(sink.size, layout.size);
      std::lock_guard guard(sink.lock);
      layout.check(sink.first, 320, 240, instance);
    }
  }
}

TEST_F(CaptureGraph, BufferCallbackModeDeliversTheSameFrames) {
  ChooseFormat("RGB3 320x240");
  HRESULT hr = E_FAIL;
  TVideoSample sample(nullptr, false, 1, hr);
  ASSERT_EQ(hr, S_OK);
  UnicodeString selected;
  ASSERT_TRUE(SUCCEEDED(sample.StartVideo(L"#2", false, selected)));
  FrameSink sink;
  sample.SetCallBack(sink.CallBack());
  ASSERT_TRUE(WaitFor([&] { return sink.count >= 2; }));
  EXPECT_EQ(sink.size, 320 * 240 * 3);
  std::lock_guard guard(sink.lock);
  CheckRgb(sink.first, 320, 240, 2);
}

// With ForceRGB the grabber takes RGB24 only: an RGB24 device streams, and
// from another format either a converter makes RGB24 or the start fails
// cleanly. (Wine has no converter from YUY2 or MJPG to RGB24: there the
// builder cannot connect the device to the grabber and the start fails.)
// Cleanly means: a failure comes back, the graph never ran and sends
// nothing, and the device starts at once in the next graph.
TEST_F(CaptureGraph, ForcedRgbDeliversOnlyRgbFramesOrFailsCleanly) {
  for (const char* format : {"RGB3 320x240", "YUY2 320x240", "MJPG 320x240"}) {
    SCOPED_TRACE(format);
    ChooseFormat(format);
    FrameSink sink;
    HRESULT hr = E_FAIL;
    {
      TVideoSample sample(nullptr, true, 0, hr);
      ASSERT_EQ(hr, S_OK);
      sample.SetCallBack(sink.CallBack());
      UnicodeString selected;
      hr = sample.StartVideo(L"#1", false, selected);
      if (std::string(format).rfind("RGB3", 0) == 0) {
        ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
      }
      if (SUCCEEDED(hr)) {
        ASSERT_TRUE(WaitFor([&] { return sink.count >= 2; }));
        EXPECT_EQ(sink.size, 320 * 240 * 3);
        continue;
      }
      EXPECT_EQ(sample.PlayState(), PS_Stopped);
      Sleep(200);  // six frame periods of the device
      EXPECT_EQ(sink.count, 0);
    }
    FrameSink next;
    auto again = Start(L"#1", next);
    EXPECT_TRUE(WaitFor([&] { return next.count >= 2; })) << "the device is free again";
  }
}

// The preview variant: a video renderer of the builder's choice shown in
// the given window instead of the null renderer.
TEST_F(CaptureGraph, PreviewVariantRendersIntoTheGivenWindow) {
  HWND window = CreateWindowExW(0, L"STATIC", L"preview", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  {
    HRESULT hr = E_FAIL;
    TVideoSample sample(window, false, 0, hr);
    ASSERT_EQ(hr, S_OK);
    UnicodeString selected;
    hr = sample.StartVideo(L"#1", true, selected);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    FrameSink sink;
    sample.SetCallBack(sink.CallBack());
    EXPECT_TRUE(WaitFor([&] { return sink.count >= 2; }));
    int width = 0, height = 0;
    sample.GetVideoSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
  }
  DestroyWindow(window);
}

TEST_F(CaptureGraph, NoCallbackRunsOnceTheGraphIsDestroyed) {
  FrameSink sink;
  auto sample = Start(L"", sink);
  ASSERT_TRUE(WaitFor([&] { return sink.count >= 3; }));
  sample.reset();
  const int after = sink.count;
  Sleep(300);  // ten frame periods
  EXPECT_EQ(sink.count, after);
}

TEST_F(CaptureGraph, StartsAndStopsTwentyTimesCleanly) {
  ChooseFormat("YUY2 640x480");
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    FrameSink sink;
    auto sample = Start(cycle % 2 ? L"#2" : L"#1", sink);
    ASSERT_TRUE(WaitFor([&] { return sink.count >= 2; })) << "frames: " << sink.count;
    EXPECT_EQ(sink.size, 640 * 480 * 2);
    sample.reset();
    const int after = sink.count;
    Sleep(40);
    ASSERT_EQ(sink.count, after);
  }
}

TEST_F(CaptureGraph, ListsFormatsSortedWhileRunningAndNoneWhenStopped) {
  FrameSink sink;
  auto sample = Start(L"#1", sink);
  TStringList sizes;
  sizes.Add(L"stale");
  EXPECT_EQ(sample->GetListOfVideoSizes(sizes), S_OK);
  const wchar_t* expected[] = {
      L"320*240  (RGB )", L"320*240  (I420)", L"320*240  (YUY2)", L"320*240  (MJPG)",
      L"640*480  (RGB )", L"640*480  (I420)", L"640*480  (YUY2)", L"640*480  (MJPG)",
  };
  ASSERT_EQ(sizes.Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sizes[i], expected[i]) << i;
  // The capability index each entry came from (the device lists all 320 x
  // 240 formats at even indexes).
  const int indexes[] = {0, 2, 4, 6, 1, 3, 5, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(sample->Formats()[i].OIndex, indexes[i]);
    ASSERT_TRUE(sample->Formats()[i].pmt);
  }

  ASSERT_TRUE(WaitFor([&] { return sink.count >= 1; }));
  EXPECT_EQ(sample->StopVideo(), S_OK);
  EXPECT_EQ(sample->PlayState(), PS_Stopped);
  const int stopped = sink.count;
  Sleep(200);
  EXPECT_EQ(sink.count, stopped);
  EXPECT_TRUE(sample->Formats().empty());
  EXPECT_EQ(sample->GetListOfVideoSizes(sizes), S_OK);
  EXPECT_EQ(sizes.Count(), 0);
}

TEST_F(CaptureGraph, FormatIndexOutsideTheListChangesNothing) {
  FrameSink sink;
  auto sample = Start(L"#1", sink);
  ASSERT_TRUE(WaitFor([&] { return sink.count >= 1; }));
  EXPECT_EQ(sample->SetVideoSizeByListIndex(-1), S_FALSE);
  EXPECT_EQ(sample->SetVideoSizeByListIndex(int(sample->Formats().size())), S_FALSE);
  const int before = sink.count;
  EXPECT_TRUE(WaitFor([&] { return sink.count >= before + 3; }));
  EXPECT_EQ(sample->PlayState(), PS_Running);
}

// The new format reaches the device and the graph runs again. (Under Wine
// the Smart Tee that the builder puts after the device keeps its output's
// old format, so no frame of the new size comes through: not checked.)
TEST_F(CaptureGraph, SwitchesTheDeviceToAnotherFormatByListIndex) {
  FrameSink sink;
  auto sample = Start(L"#1", sink);  // RGB 320 x 240
  ASSERT_TRUE(WaitFor([&] { return sink.count >= 1; }));
  // Entry 6 of the sorted list is YUY2 640 x 480.
  const HRESULT hr = sample->SetVideoSizeByListIndex(6);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  int width = 0, height = 0;
  DWORD fourcc = 0;
  EXPECT_EQ(sample->GetStreamInfo(width, height, fourcc), S_OK);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(fourcc, MakeFourCC('Y', 'U', 'Y', '2'));
  EXPECT_EQ(sample->PlayState(), PS_Running);
}

TEST_F(CaptureGraph, PlayStateFollowsPauseAndResume) {
  HRESULT hr = E_FAIL;
  TVideoSample idle(nullptr, false, 0, hr);
  EXPECT_EQ(idle.PauseVideo(), S_FALSE);
  EXPECT_EQ(idle.ResumeVideo(), S_FALSE);

  FrameSink sink;
  auto sample = Start(L"#1", sink);
  EXPECT_EQ(sample->PlayState(), PS_Running);
  EXPECT_EQ(sample->ResumeVideo(), S_OK);
  EXPECT_TRUE(SUCCEEDED(sample->PauseVideo()));
  EXPECT_EQ(sample->PlayState(), PS_Paused);
  EXPECT_EQ(sample->PauseVideo(), S_OK);
  // A frame already on its way when the pause came may still arrive.
  ASSERT_TRUE(WaitFor([&] { return StreamQuiet(*sample); })) << "the device never took the pause";
  const int paused = sink.count;
  Sleep(200);
  EXPECT_EQ(sink.count, paused);  // a paused live source sends nothing
  EXPECT_TRUE(SUCCEEDED(sample->ResumeVideo()));
  EXPECT_EQ(sample->GetPlayState(), PS_Running);
  EXPECT_TRUE(WaitFor([&] { return sink.count > paused; }));
}

TEST_F(CaptureGraph, PictureSettingsThroughTheDevicesVideoProcAmp) {
  FrameSink sink;
  auto sample = Start(L"#1", sink);
  long min = -1, max = -1, step = -1, def = -1, flags = -1, value = -1;
  EXPECT_EQ(sample->GetVideoPropAmpEx(VideoProcAmp_Brightness, min, max, step, def, flags, value), S_OK);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 255);
  EXPECT_EQ(step, 2);
  EXPECT_EQ(def, 128);
  EXPECT_EQ(value, 128);
  EXPECT_EQ(flags, long(VideoProcAmp_Flags_Manual));

  int percent = -2;
  EXPECT_EQ(sample->GetVideoPropAmpPercent(VideoProcAmp_Brightness, percent), S_OK);
  EXPECT_EQ(percent, 50);

  struct Case {
    int percent;
    long value;
  };
  for (const Case& c : {Case{50, 126}, Case{100, 254}, Case{7, 18}, Case{101, 128}, Case{-1, 128}}) {
    sample->SetVideoPropAmpPercent(VideoProcAmp_Brightness, c.percent);
    EXPECT_EQ(sample->GetVideoPropAmpEx(VideoProcAmp_Brightness, min, max, step, def, flags, value), S_OK);
    EXPECT_EQ(value, c.value) << c.percent << "%";
  }

  EXPECT_EQ(sample->SetVideoPropAmpEx(VideoProcAmp_Contrast, VideoProcAmp_Flags_Manual, 70), S_OK);
  EXPECT_EQ(sample->GetVideoPropAmpPercent(VideoProcAmp_Contrast, percent), S_OK);
  EXPECT_EQ(percent, 70);

  // A setting the device does not have: the failure, and -1 as percent.
  EXPECT_TRUE(FAILED(sample->GetVideoPropAmpEx(VideoProcAmp_Hue, min, max, step, def, flags, value)));
  EXPECT_TRUE(FAILED(sample->GetVideoPropAmpPercent(VideoProcAmp_Hue, percent)));
  EXPECT_EQ(percent, -1);
}

// The device refuses a setting and a property it does not have: each
// failure is recorded with the step and the call that got it.
TEST_F(CaptureGraph, TheDevicesFailedCallsAreRecordedWithTheirStep) {
  FrameSink sink;
  auto sample = Start(L"#1", sink);
  ClearHResultFailures();
  long min = 0, max = 0, step = 0, def = 0, flags = 0, value = 0;
  EXPECT_TRUE(FAILED(sample->GetVideoPropAmpEx(VideoProcAmp_Hue, min, max, step, def, flags, value)));
  DWORD data = 0, returned = 0;
  EXPECT_TRUE(FAILED(sample->GetExProp(kPropSetVelkaroCam, 7, nullptr, 0, &data, sizeof(data), returned)));

  const auto failures = RecentHResultFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].Step, L"GetVideoPropAmpEx");
  EXPECT_EQ(failures[0].Call, L"IAMVideoProcAmp::GetRange");
  EXPECT_EQ(failures[0].Result, HRESULT(0x80070490));  // the virtual camera's "no such property"
  EXPECT_EQ(failures[1].Step, L"GetExProp");
  EXPECT_EQ(failures[1].Call, L"IKsPropertySet::Get");
  EXPECT_EQ(failures[1].Result, HRESULT(0x80070490));
  ClearHResultFailures();
}

TEST_F(CaptureGraph, PictureSettingsWithoutADeviceAnswerSFalse) {
  HRESULT hr = E_FAIL;
  TVideoSample idle(nullptr, false, 0, hr);
  long min = 7, max = 7, step = 7, def = 7, flags = 7, value = 7;
  EXPECT_EQ(idle.GetVideoPropAmpEx(VideoProcAmp_Brightness, min, max, step, def, flags, value), S_FALSE);
  EXPECT_EQ(min + max + step + def + flags + value, 42);  // untouched
  EXPECT_EQ(idle.SetVideoPropAmpEx(VideoProcAmp_Brightness, 0, 1), S_FALSE);
  int percent = 0;
  EXPECT_EQ(idle.GetVideoPropAmpPercent(VideoProcAmp_Brightness, percent), S_FALSE);
  EXPECT_EQ(percent, -1);
  DWORD returned = 0;
  EXPECT_EQ(idle.GetExProp(kPropSetVelkaroCam, 0, nullptr, 0, nullptr, 0, returned), E_NOINTERFACE);
}

// Records the dialogs instead of showing them.
struct RecordingDialogs : TCaptureDialogSeam {
  std::vector<UnicodeString> captions;
  std::vector<ULONG> pageCounts;
  HRESULT ShowPropertyFrame(HWND, const UnicodeString& caption, IUnknown*, const CAUUID& pages) override {
    captions.push_back(caption);
    pageCounts.push_back(pages.cElems);
    return S_OK;
  }
  HRESULT ShowVfwDialog(IAMVfwCaptureDialogs*, int, HWND) override {
    captions.push_back(L"vfw");
    return S_OK;
  }
};

TEST_F(CaptureGraph, DialogsGoThroughTheSeamAndTheGraphRunsOn) {
  RecordingDialogs dialogs;
  SetCaptureDialogSeam(&dialogs);
  FrameSink sink;
  auto sample = Start(L"#2", sink);

  EXPECT_EQ(sample->ShowPropertyDialog(), S_OK);
  ASSERT_EQ(dialogs.captions.size(), 1u);
  EXPECT_EQ(dialogs.captions[0], L"Video Capture");
  EXPECT_EQ(dialogs.pageCounts[0], 1u);

  // The capture pin offers no pages and the device no source dialog: the
  // failures come back, no dialog shows, and the graph runs again.
  EXPECT_TRUE(FAILED(sample->ShowPropertyDialog_CaptureStream()));
  EXPECT_TRUE(FAILED(sample->ShowVfWCaptureDlg()));
  EXPECT_EQ(dialogs.captions.size(), 1u);
  const int before = sink.count;
  EXPECT_TRUE(WaitFor([&] { return sink.count >= before + 3; }));
}

TEST_F(CaptureGraph, GraphWithoutPreviewHasNoVideoSize) {
  FrameSink sink;
  auto sample = Start(L"#1", sink);
  int width = -1, height = -1;
  sample->GetVideoSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  std::vector<BYTE> buffer{1, 2, 3};
  EXPECT_NE(sample->GetImageBuffer(buffer), S_OK);  // the grabber keeps no copy
  EXPECT_EQ(buffer.size(), 3u);
}

}  // namespace
