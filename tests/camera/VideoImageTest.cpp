// TVideoImage with a scripted capture graph and a test clock: one frame
// message at a time (a post that fails, a message another loop took),
// frame counting and rate, the ring, the hand-over to the handler (busy,
// exceptions, display canvas), the texts for frames it cannot convert,
// MJPEG frames, failed starts, format changes, destruction during a
// property call and the ring under a real streaming thread; then the ring
// on its own.

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <psapi.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "FakeCaptureGraph.h"
#include "GuardedBuffer.h"
#include "ImportHook.h"
#include "JpegMaker.h"
#include "camera/HResultLog.h"
#include "camera/VFrames.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

using namespace frames;

namespace {

std::vector<std::uint8_t> Yuy2(int w, int h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  std::vector<std::uint8_t> f;
  for (int k = 0; k < w * h / 2; ++k) f.insert(f.end(), {y, u, y, v});
  return f;
}

std::vector<std::uint8_t> Pixel(int y, int u, int v) {
  TYuvTables t;
  PrepareYuvTables(t);
  std::vector<std::uint8_t> bgr(3);
  YuvToBgr(t, y, u, v, bgr.data());
  return bgr;
}

std::vector<std::uint8_t> PixelAt(TBitmap& bmp, int x, int y) {
  const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

bool SamePixels(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3) != 0) return false;
  return true;
}

// What the frame source draws over its picture for a frame it cannot convert.
void DrawUnknownTexts(TBitmap& bmp, int size, const UnicodeString& fourCC) {
  bmp.Canvas().TextOut(0, 0, L"Unknown compression");
  const int h = bmp.Canvas().TextHeight(L"X");
  bmp.Canvas().TextOut(0, h, L"DataSize: " + IntToStr(size) + L"  FourCC: " + fourCC);
}

class FrameSource : public testing::Test {
 protected:
  void SetUp() override {
    FakeNow = 500000;
    Make();
  }
  // A frame source whose handed-over frames are recorded in calls.
  void Make() {
    image = std::make_unique<TVideoImage>(FakeBackend(script), FakeClock);
    image->OnNewVideoFrame = [this](TObject* sender, int w, int h, const std::uint8_t* data) {
      EXPECT_EQ(sender, image.get());
      calls.push_back({w, h, data ? data[0] : -1});
      if (onFrame) onFrame(data);
    };
  }
  // A new frame source over a new script, for the next case of a table.
  void Renew() {
    image.reset();
    Pump();
    script = FakeGraphScript{};
    calls.clear();
    onFrame = nullptr;
    Make();
  }
  void TearDown() override {
    image.reset();
    Application->ProcessMessages();
  }
  void Start(std::uint32_t fourCC, int w, int h) {
    script.FourCC = fourCC;
    script.Width = w;
    script.Height = h;
    ASSERT_EQ(image->VideoStart(L"Camara uno", 0), 0);
  }
  void Pump() { Application->ProcessMessages(); }

  struct Call {
    int width, height, firstByte;
  };
  FakeGraphScript script;
  std::unique_ptr<TVideoImage> image;
  std::vector<Call> calls;
  std::function<void(const std::uint8_t*)> onFrame;
};

// Whatever the time between frames and whether the window's thread has
// been idle, a frame reaches the window unless the message of the frame
// before still waits in the queue: then it is dropped and counted.
TEST_F(FrameSource, OneFrameMessageWaitsAtATimeAndFramesReachTheWindowAtAnyRate) {
  Start(FourCC_YUY2, 64, 48);
  struct Step {
    const char* name;
    std::uint32_t gapMs;  // before each frame of the step
    std::vector<std::uint8_t> luma;  // one frame each, pushed without handling
    int handledLuma;      // the frame the window is given when its loop runs, -1 none
    int skipped;          // dropped up to here
  };
  const Step steps[] = {
      {"three frames while one message waits", 10, {40, 80, 120}, 40, 2},
      {"a frame five seconds later", 5000, {60}, 60, 2},
      {"frames 1.2 to 1.6 s apart, each handled", 1200, {70}, 70, 2},
      {"", 1400, {90}, 90, 2},
      {"", 1600, {110}, 110, 2},
      {"the clock turned back", 0xFFFFF000u, {130, 150}, 130, 3},
  };
  size_t handled = 0;
  int pushed = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    for (std::uint8_t y : s.luma) {
      FakeNow += s.gapMs;
      script.Push(Yuy2(64, 48, y, 128, 128));
      ++pushed;
    }
    Pump();
    ASSERT_EQ(calls.size(), ++handled);
    EXPECT_EQ(calls.back().firstByte, s.handledLuma);
    EXPECT_EQ(image->FramesSkipped(), s.skipped);
  }
  EXPECT_EQ(image->FramesReceived(), pushed);
  // Nothing is left queued: a frame now is handed over at once.
  script.Push(Yuy2(64, 48, 200, 128, 128));
  Pump();
  EXPECT_EQ(calls.size(), handled + 1);
}

TEST_F(FrameSource, FirstRateAtFrameSixtyCountingDroppedFrames) {
  Start(FourCC_YUY2, 64, 48);
  const auto frame = Yuy2(64, 48, 100, 128, 128);
  for (int i = 1; i <= 60; ++i) {
    FakeNow += 10;
    script.Push(frame);
    if (i < 60) {
      EXPECT_EQ(image->FramesPerSecond(), 0.0) << i;
    }
  }
  EXPECT_DOUBLE_EQ(image->FramesPerSecond(), 30000.0 / 300.0);
  // Never handled: the first frame's message still waits, so every later
  // frame was dropped, and counted.
  EXPECT_EQ(image->FramesSkipped(), 59);
  // Thirty frames within one millisecond keep the rate.
  for (int i = 0; i < 30; ++i) script.Push(frame);
  EXPECT_DOUBLE_EQ(image->FramesPerSecond(), 100.0);

  ASSERT_EQ(image->VideoStart(L"Camara uno", 0), 0);
  EXPECT_EQ(image->FramesPerSecond(), 0.0);
  EXPECT_EQ(image->FramesSkipped(), 0);
  EXPECT_EQ(image->FramesReceived(), 0);
}

TEST_F(FrameSource, RingStartsAtEntryOneAndGoesOnAfterARestart) {
  Start(FourCC_YUY2, 64, 48);
  EXPECT_EQ(image->Ring().NewestIndex(), 0);
  const int expected[] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) {
    script.Push(Yuy2(64, 48, static_cast<std::uint8_t>(40 + 40 * i), 128, 128));
    EXPECT_EQ(image->Ring().NewestIndex(), expected[i]);
    Pump();
  }
  image->VideoStop();
  Pump();
  TBitmap last;
  image->GetBitmap(last);
  EXPECT_EQ(PixelAt(last, 10, 10), Pixel(160, 128, 128));  // stopped: the last picture stays

  ASSERT_EQ(image->VideoStart(L"Camara uno", 0), 0);
  script.Push(Yuy2(64, 48, 200, 128, 128));
  EXPECT_EQ(image->Ring().NewestIndex(), 2);
}

// A new capture shows nothing of the one before it: not its converted
// picture, not its frames left in the ring, not its frame messages still
// queued when the new one starts.
TEST_F(FrameSource, ARestartDropsThePictureAndTheQueuedFramesOfTheCaptureBefore) {
  Start(FourCC_YUY2, 64, 48);
  script.Push(Yuy2(64, 48, 235, 128, 128));  // white; its message stays queued
  TBitmap bmp;
  image->GetBitmap(bmp);
  ASSERT_EQ(PixelAt(bmp, 10, 10), (std::vector<std::uint8_t>{255, 255, 255}));

  ASSERT_EQ(image->VideoStart(L"Camara dos", 0), 0);
  Pump();
  EXPECT_TRUE(calls.empty()) << "the queued message was for a frame of the capture before";
  image->GetBitmap(bmp);
  ASSERT_EQ(bmp.Width(), 64);
  EXPECT_EQ(PixelAt(bmp, 10, 10), (std::vector<std::uint8_t>{0, 0, 0})) << "blank until this capture's frame";

  script.Push(Yuy2(64, 48, 81, 90, 240));
  Pump();
  ASSERT_EQ(calls.size(), 1u);
  image->GetBitmap(bmp);
  EXPECT_EQ(PixelAt(bmp, 10, 10), (std::vector<std::uint8_t>{0, 0, 254}));
}

// A host's own message loop can take a frame message out of the queue
// without dispatching it: the frames of that capture then wait for it in
// vain, but those of the next capture are handed over. A message of the
// capture before still queued at the start is dropped, so the new
// capture's first frame is handed over once.
TEST_F(FrameSource, AFrameMessageLostToAnotherLoopHoldsBackNoLaterCapture) {
  struct Case {
    const char* name;
    bool taken;    // the message is taken out without being dispatched
    bool stopped;  // stopped before the start, else started again while running
  };
  const Case cases[] = {
      {"taken, then stop and start", true, true},
      {"taken, then a start during the capture", true, false},
      {"still queued at stop and start", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Start(FourCC_YUY2, 64, 48);
    script.Push(Yuy2(64, 48, 235, 128, 128));
    if (c.taken) {
      MSG message;
      ASSERT_TRUE(PeekMessageW(&message, image->MessageWindow(), TVideoImage::MsgNewFrame, TVideoImage::MsgNewFrame,
                               PM_REMOVE));
    }
    if (c.stopped) image->VideoStop();
    ASSERT_EQ(image->VideoStart(L"Camara uno", 0), 0);
    script.Push(Yuy2(64, 48, 81, 90, 240));  // red
    Pump();
    EXPECT_EQ(calls.size(), 1u) << "the new capture's first frame, once";
    if (calls.empty()) continue;
    EXPECT_EQ(calls[0].firstByte, 81);
    TBitmap bmp;
    image->GetBitmap(bmp);
    EXPECT_EQ(PixelAt(bmp, 10, 10), (std::vector<std::uint8_t>{0, 0, 254}));
    script.Push(Yuy2(64, 48, 16, 128, 128));
    Pump();
    EXPECT_EQ(calls.size(), 2u) << "and the frames after it";
  }
}

TEST_F(FrameSource, EachFrameMessageRaisesTheEventWithTheFramesBytes) {
  Start(FourCC_YUY2, 64, 48);
  TBitmap inHandler;
  onFrame = [&](const std::uint8_t*) { image->GetBitmap(inHandler); };
  script.Push(Yuy2(64, 48, 81, 90, 240));
  Pump();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].width, 64);
  EXPECT_EQ(calls[0].height, 48);
  EXPECT_EQ(calls[0].firstByte, 81);
  ASSERT_EQ(inHandler.Width(), 64);
  EXPECT_EQ(PixelAt(inHandler, 63, 47), (std::vector<std::uint8_t>{0, 0, 254}));
}

TEST_F(FrameSource, AFrameMessageWhileBusyIsCountedAndNotHandled) {
  Start(FourCC_YUY2, 64, 48);
  const auto frame = Yuy2(64, 48, 100, 128, 128);
  bool nested = false;
  onFrame = [&](const std::uint8_t*) {
    if (nested) return;
    nested = true;
    script.Push(frame);
    Pump();  // a message loop inside the handler
  };
  script.Push(frame);
  Pump();
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(image->FramesSkipped(), 1);
  script.Push(frame);
  Pump();
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(FrameSource, HandlerErrorsGoToTheApplicationAndTheNextFrameIsHandled) {
  struct Seam : TModalSeam {
    std::vector<std::wstring> texts;
    int ShowMessageBox(const TMessageRequest& r) override {
      texts.push_back(r.Text);
      return mrOk;
    }
  } seam;
  SetModalSeam(&seam);
  Start(FourCC_YUY2, 64, 48);
  onFrame = [&](const std::uint8_t*) {
    if (calls.size() == 1) throw Exception(L"Cuadro perdido");
  };
  script.Push(Yuy2(64, 48, 100, 128, 128));
  Pump();
  script.Push(Yuy2(64, 48, 100, 128, 128));
  Pump();
  SetModalSeam(nullptr);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(seam.texts, (std::vector<std::wstring>{L"Cuadro perdido."}));
}

TEST_F(FrameSource, DrawsOnTheDisplayCanvasUnlessItIsLocked) {
  Start(FourCC_YUY2, 64, 48);
  TBitmap display;
  display.SetSize(80, 60);
  image->SetDisplayCanvas(&display.Canvas());
  script.Push(Yuy2(64, 48, 235, 128, 128));
  Pump();
  EXPECT_EQ(PixelAt(display, 63, 47), (std::vector<std::uint8_t>{255, 255, 255}));
  EXPECT_EQ(PixelAt(display, 70, 50), (std::vector<std::uint8_t>{0, 0, 0}));

  display.Canvas().Lock();
  script.Push(Yuy2(64, 48, 16, 128, 128));
  Pump();
  display.Canvas().Unlock();
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(PixelAt(display, 10, 10), (std::vector<std::uint8_t>{255, 255, 255}));

  image->SetDisplayCanvas(nullptr);
  script.Push(Yuy2(64, 48, 16, 128, 128));
  Pump();
  EXPECT_EQ(PixelAt(display, 10, 10), (std::vector<std::uint8_t>{255, 255, 255}));
}

TEST_F(FrameSource, FramesItCannotConvertDrawTheTwoLines) {
  struct Case {
    const char* name;
    std::uint32_t fourCC;
    int width, height, size;
    const wchar_t* fourCCText;
  };
  const Case cases[] = {
      {"YUY2 one byte more", FourCC_YUY2, 640, 480, 614401, L"YUY2"},
      {"RGB rows padded to four bytes", FourCC_RGB, 318, 240, 956 * 240, L"RGB"},
      {"I420 one byte short", FourCC_I420, 64, 48, 64 * 48 * 3 / 2 - 1, L"I420"},
      {"unknown code", frames::MakeFourCC('H', '2', '6', '4'), 64, 48, 100, L"H264"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraphScript s;
    s.FourCC = c.fourCC;
    s.Width = c.width;
    s.Height = c.height;
    TVideoImage source(FakeBackend(s), FakeClock);
    ASSERT_EQ(source.VideoStart(L"Camara uno", 0), 0);
      std::vector<std::uint8_t> frame(static_cast<size_t>(c.size), 0x80);
    s.Push(frame);
    TBitmap got, expected;
    source.GetBitmap(got);
    expected.SetSize(c.width, c.height);
    DrawUnknownTexts(expected, c.size, c.fourCCText);
    EXPECT_TRUE(SamePixels(got, expected));
    // Drawn once: asking again converts nothing new.
    TBitmap again;
    source.GetBitmap(again);
    EXPECT_TRUE(SamePixels(again, expected));
  }
}

// The JPEG file with its frame header (SOF0) declaring another size.
std::vector<std::uint8_t> DeclaringSize(std::vector<std::uint8_t> jpeg, int width, int height) {
  for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// The offset halfway between the start of the scan's data and the end.
std::ptrdiff_t ScanMiddle(const std::vector<std::uint8_t>& jpeg) {
  for (size_t i = 0; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      const size_t data = i + 2 + (static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
      return static_cast<std::ptrdiff_t>(data + (jpeg.size() - data) / 2);
    }
  ADD_FAILURE() << "no scan";
  return static_cast<std::ptrdiff_t>(jpeg.size());
}

// A flat picture of blue, green, red.
std::vector<std::uint8_t> Flat(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  std::vector<std::uint8_t> bgr;
  for (int i = 0; i < w * h; ++i) bgr.insert(bgr.end(), {b, g, r});
  return bgr;
}

TEST_F(FrameSource, MjpegFramesAreDecodedAndBrokenOnesDrawTheTextsOverThePicture) {
  Start(FourCC_MJPG, 32, 16);
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(Flat(32, 16, 0, 0, 255), 32, 16, 95);
  script.Push(jpeg);
  TBitmap picture;
  image->GetBitmap(picture);
  const auto p = PixelAt(picture, 20, 10);
  EXPECT_LE(p[0], 4);
  EXPECT_GE(p[2], 250);

  const std::string text = "no picture at all";
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> broken = {
      {"not a JPEG file", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"headers only", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
      {"a smaller picture", EncodeJpeg(Flat(32, 8, 255, 0, 0), 32, 8, 95)},
      {"a wider picture", EncodeJpeg(Flat(48, 16, 255, 0, 0), 48, 16, 95)},
  };
  for (const auto& [name, bytes] : broken) {
    SCOPED_TRACE(name);
    Pump();
    script.Push(bytes);
    TBitmap got;
    image->GetBitmap(got);
    DrawUnknownTexts(picture, static_cast<int>(bytes.size()), L"MJPG");
    EXPECT_TRUE(SamePixels(got, picture));
  }
}

TEST_F(FrameSource, MjpegFramesThatLibjpegOnlyWarnsAboutStillGiveThePicture) {
  Start(FourCC_MJPG, 32, 32);
  // Top half blue, bottom half green.
  std::vector<std::uint8_t> bgr = Flat(32, 16, 255, 0, 0);
  const std::vector<std::uint8_t> bottom = Flat(32, 16, 0, 255, 0);
  bgr.insert(bgr.end(), bottom.begin(), bottom.end());
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(bgr, 32, 32, 95);
  std::vector<std::uint8_t> stray = jpeg;  // bytes between the headers and the end marker
  stray.insert(stray.end() - 2, {0x12, 0x34, 0x56});
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"no end marker", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 2)},
      {"stray bytes before the end marker", stray},
      {"the scan cut in half", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + ScanMiddle(jpeg))},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    script.Push(jpeg);  // a good frame first, then the damaged one
    TBitmap before, got;
    image->GetBitmap(before);
    Pump();
    script.Push(bytes);
    image->GetBitmap(got);
    ASSERT_EQ(got.Width(), 32);
    const auto top = PixelAt(got, 5, 3);
    EXPECT_GE(top[0], 240);
    EXPECT_LE(top[1], 16);
    // Not the earlier picture with the texts over it.
    TBitmap texts;
    texts.Assign(before);
    DrawUnknownTexts(texts, static_cast<int>(bytes.size()), L"MJPG");
    EXPECT_FALSE(SamePixels(got, texts));
  }
}

TEST_F(FrameSource, AnMjpegFrameDeclaringAHugePictureIsRefusedBeforeMemoryIsTaken) {
  Start(FourCC_MJPG, 64, 48);
  const std::vector<std::uint8_t> jpeg = DeclaringSize(EncodeJpeg(Flat(64, 48, 9, 9, 9), 64, 48, 90), 30000, 30000);
  PROCESS_MEMORY_COUNTERS before{}, after{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  script.Push(jpeg);
  TBitmap got;
  image->GetBitmap(got);
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
  // A 30000 x 30000 picture would take 2.7 GB.
  EXPECT_LT(after.PeakPagefileUsage, before.PeakPagefileUsage + 64 * 1024 * 1024);
  TBitmap expected;
  expected.SetSize(64, 48);
  DrawUnknownTexts(expected, static_cast<int>(jpeg.size()), L"MJPG");
  EXPECT_TRUE(SamePixels(got, expected));
}

TEST_F(FrameSource, GetBitmapBeforeAnyFrameCopiesThePictureUnchanged) {
  TBitmap bmp;
  bmp.SetSize(5, 5);
  image->GetBitmap(bmp);
  EXPECT_TRUE(bmp.Empty());
  Start(FourCC_I420, 64, 48);
  image->GetBitmap(bmp);
  EXPECT_EQ(bmp.Width(), 64);
  EXPECT_EQ(PixelAt(bmp, 0, 0), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST_F(FrameSource, FailedStartsReturnOneAndReleaseTheGraph) {
  struct Case {
    const char* name;
    void (*script)(FakeGraphScript&);
  };
  const Case cases[] = {
      {"constructor fails", [](FakeGraphScript& s) { s.CreateResult = E_FAIL; }},
      {"start fails", [](FakeGraphScript& s) { s.StartResult = E_FAIL; }},
      {"start raises", [](FakeGraphScript& s) { s.StartThrows = true; }},
      {"format unreadable", [](FakeGraphScript& s) { s.StreamInfoResult = E_FAIL; }},
      {"negative width", [](FakeGraphScript& s) { s.Width = -640; }},
      {"absurd width", [](FakeGraphScript& s) { s.Width = 100000; }},
      {"absurd height", [](FakeGraphScript& s) { s.Height = 20000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraphScript s;
    c.script(s);
    TVideoImage source(FakeBackend(s), FakeClock);
    EXPECT_EQ(source.VideoStart(L"Camara uno", 0), 1);
    EXPECT_FALSE(source.VideoRunning());
    EXPECT_EQ(s.Created, 1);
    EXPECT_EQ(s.Destroyed, 1);
    EXPECT_FALSE(s.CallBack);
  }
}

TEST_F(FrameSource, FailedStartsAreRecordedWithTheStepThatFailed) {
  struct Case {
    const char* name;
    void (*script)(FakeGraphScript&);
    const wchar_t* step;
    const wchar_t* call;
    HRESULT result;
  };
  const Case cases[] = {
      {"constructor fails", [](FakeGraphScript& s) { s.CreateResult = E_ACCESSDENIED; }, L"VideoStart",
       L"capture graph constructor", E_ACCESSDENIED},
      {"start fails", [](FakeGraphScript& s) { s.StartResult = E_OUTOFMEMORY; }, L"VideoStart", L"StartVideo",
       E_OUTOFMEMORY},
      {"start raises", [](FakeGraphScript& s) { s.StartThrows = true; }, L"VideoStart", L"StartVideo", E_FAIL},
      {"format unreadable", [](FakeGraphScript& s) { s.StreamInfoResult = E_UNEXPECTED; }, L"ReadFormat",
       L"GetStreamInfo", E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraphScript s;
    c.script(s);
    TVideoImage source(FakeBackend(s), FakeClock);
    ClearHResultFailures();
    EXPECT_EQ(source.VideoStart(L"Camara uno", 0), 1);
    const auto failures = RecentHResultFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Step, c.step);
    EXPECT_EQ(failures[0].Call, c.call);
    EXPECT_EQ(failures[0].Result, c.result);
  }
  ClearHResultFailures();
}

TEST_F(FrameSource, GraphEventsThatEndTheCaptureStopItAndTellTheOwnerOnce) {
  struct Case {
    const char* name;
    long code;
    LONG_PTR param2;
    bool lost;
  };
  const Case cases[] = {
      {"device removed", EC_DEVICE_LOST, 0, true},
      {"device back", EC_DEVICE_LOST, 1, false},
      {"stream aborted", EC_ERRORABORT, 0, true},
      {"stream aborted, with a text", EC_ERRORABORTEX, 0, true},
      {"stream error stopped it", EC_STREAM_ERROR_STOPPED, 0, true},
      {"clock changed", EC_CLOCK_CHANGED, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraphScript s;
    s.FourCC = FourCC_YUY2;
    TVideoImage source(FakeBackend(s), FakeClock);
    int told = 0;
    source.OnVideoLost = [&](TObject* sender) {
      EXPECT_EQ(sender, &source);
      EXPECT_FALSE(source.VideoRunning()) << "stopped before the owner hears of it";
      ++told;
    };
    ASSERT_EQ(source.VideoStart(L"Camara uno", 0), 0);
    EXPECT_EQ(s.EventWindow, source.MessageWindow()) << "events come to the hidden window";
    s.RaiseEvent(EC_CLOCK_CHANGED, 0, 0);
    s.RaiseEvent(c.code, 0, c.param2);
    Pump();
    EXPECT_EQ(told, c.lost ? 1 : 0);
    EXPECT_EQ(source.VideoRunning(), !c.lost);
    EXPECT_EQ(s.Destroyed, c.lost ? 1 : 0);
    EXPECT_TRUE(s.Events.empty());
    source.VideoStop();
  }
}

TEST_F(FrameSource, StartDuringACaptureStopsItFirstAndStopAloneResetsTheRate) {
  Start(FourCC_YUY2, 64, 48);
  EXPECT_TRUE(image->VideoRunning());
  ASSERT_EQ(image->VideoStart(L"Camara dos", 0), 0);
  EXPECT_EQ(script.Created, 2);
  EXPECT_EQ(script.Destroyed, 1);
  image->VideoStop();
  EXPECT_EQ(script.Destroyed, 2);
  EXPECT_FALSE(image->VideoRunning());
  image->VideoStop();
  EXPECT_EQ(image->FramesPerSecond(), 0.0);
}

TEST_F(FrameSource, RefusesZeroNegativeAndAbsurdFrameSizes) {
  Start(FourCC_YUY2, 64, 48);
  std::uint8_t few[16] = {};
  for (int size : {0, -1, -2147483647, 2147483647}) {
    int s = size;
    image->FrameArrived(few, s);
    EXPECT_EQ(s, size);
  }
  image->FrameArrived(nullptr, *std::make_unique<int>(16));
  Pump();
  EXPECT_EQ(image->FramesSkipped(), 5);
  EXPECT_EQ(image->Ring().Sequence(), 0u);
  EXPECT_TRUE(calls.empty());
  // A refused frame leaves no message waiting: the next good one goes.
  script.Push(Yuy2(64, 48, 100, 128, 128));
  Pump();
  EXPECT_EQ(calls.size(), 1u);
}

// The test program's posts of frame messages fail while armed, as they do
// when the thread's message queue is full.
struct FailingFramePosts {
  static inline int armed = 0;
  static inline ImportHook* hook = nullptr;
  static BOOL WINAPI PostMessageHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<decltype(&PostMessageW)>(hook->Original());
    if (message != TVideoImage::MsgNewFrame || armed == 0) return original(window, message, wParam, lParam);
    --armed;
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
};

// A frame whose message cannot be posted is counted as dropped and leaves
// no message waiting: the frames after it are handed over as before.
TEST_F(FrameSource, AFrameWhosePostFailsIsDroppedAndThePictureGoesOn) {
  ImportHook posts(GetModuleHandleW(nullptr), "user32.dll", "PostMessageW",
                   reinterpret_cast<const void*>(&FailingFramePosts::PostMessageHook));
  ASSERT_TRUE(posts.Installed());
  FailingFramePosts::hook = &posts;
  Start(FourCC_YUY2, 64, 48);
  script.Push(Yuy2(64, 48, 235, 128, 128));
  Pump();
  ASSERT_EQ(calls.size(), 1u);

  FailingFramePosts::armed = 1;
  script.Push(Yuy2(64, 48, 16, 128, 128));
  EXPECT_EQ(FailingFramePosts::armed, 0) << "its message was not posted at all";
  Pump();
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(image->FramesSkipped(), 1);

  script.Push(Yuy2(64, 48, 81, 90, 240));  // red
  Pump();
  ASSERT_EQ(calls.size(), 2u) << "the next frame is handed over";
  EXPECT_EQ(calls[1].firstByte, 81);
  TBitmap bmp;
  image->GetBitmap(bmp);
  EXPECT_EQ(PixelAt(bmp, 10, 10), (std::vector<std::uint8_t>{0, 0, 254}));
  EXPECT_EQ(image->FramesSkipped(), 1);
  FailingFramePosts::hook = nullptr;
}

TEST_F(FrameSource, PicturePropertiesFormatChangesAndDevices) {
  int mn = 7, mx = 7, step = 7, def = 7, actual = 7;
  bool autoMode = false;
  EXPECT_EQ(image->GetVideoPropertySettings(VP_Gain, mn, mx, step, def, actual, autoMode), S_FALSE);
  EXPECT_EQ(std::vector<int>({mn, mx, step, def, actual}), std::vector<int>({-1, -1, 0, 0, 0}));
  EXPECT_TRUE(autoMode);
  EXPECT_EQ(image->SetVideoPropertySettings(VP_Gain, 5, true), S_OK);
  EXPECT_FALSE(image->IsPaused());

  Start(FourCC_YUY2, 64, 48);
  EXPECT_EQ(image->GetVideoPropertySettings(VP_Brightness, mn, mx, step, def, actual, autoMode), S_OK);
  EXPECT_EQ(std::vector<int>({mn, mx, step, def, actual}), std::vector<int>({0, 255, 1, 128, 100}));
  EXPECT_FALSE(autoMode);  // flag 1 reads as false, the mirror of the writer (true writes 2)
  image->VideoPause();
  EXPECT_TRUE(image->IsPaused());
  image->VideoResume();
  EXPECT_FALSE(image->IsPaused());

  script.Width = 32;
  script.Height = 24;
  image->ShowProperty_Stream();
  EXPECT_EQ(image->VideoWidth(), 32);
  EXPECT_TRUE(script.CallBack);
  script.StreamInfoResult = E_FAIL;
  image->ShowProperty_Stream();
  EXPECT_FALSE(image->VideoRunning());

  TStringList devices;
  devices.Add(L"old");
  image->GetListOfDevices(devices);
  EXPECT_EQ(devices.Text(), L"Camara uno\r\nCamara dos\r\n");
}

// While the device's or the format's pages are up, their own message loop
// dispatches this thread's messages: a device lost then, or a stop, must
// not tear down the capture the pages are showing. Both are carried out
// when the pages return.
TEST_F(FrameSource, APropertyCallOutlivesNoCaptureAndWhatCameMeanwhileFollowsIt) {
  struct Case {
    const char* name;
    void (TVideoImage::*call)();
    bool lost;  // the device is lost during the call (else the owner stops)
  };
  const Case cases[] = {
      {"device pages, device lost", &TVideoImage::ShowProperty, true},
      {"format pages, device lost", &TVideoImage::ShowProperty_Stream, true},
      {"device pages, stopped", &TVideoImage::ShowProperty, false},
      {"format pages, stopped", &TVideoImage::ShowProperty_Stream, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraphScript s;
    s.FourCC = FourCC_YUY2;
    TVideoImage source(FakeBackend(s), FakeClock);
    int told = 0;
    source.OnVideoLost = [&](TObject*) { ++told; };
    ASSERT_EQ(source.VideoStart(L"Camara uno", 0), 0);
    bool graphAliveInCall = false;
    s.OnPropertyCall = [&] {
      if (c.lost) {
        s.RaiseEvent(EC_DEVICE_LOST, 0, 0);
        Pump();
      } else {
        source.VideoStop();
      }
      EXPECT_EQ(source.VideoStart(L"Camara dos", 0), 1) << "no new capture under the pages";
      graphAliveInCall = s.Destroyed == 0;
      EXPECT_EQ(told, 0);
    };
    (source.*c.call)();
    EXPECT_TRUE(graphAliveInCall);
    EXPECT_EQ(s.Created, 1);
    EXPECT_EQ(s.Destroyed, 1) << "stopped once the pages returned";
    EXPECT_FALSE(source.VideoRunning());
    EXPECT_EQ(told, c.lost ? 1 : 0);
  }
}

// A format changed through the stream's pages or by its index in the list
// of sizes: a frame of the old format still in the ring, its message
// queued, is neither handed over nor read as a frame of the new one (it
// would fail the size test and give the two text lines).
TEST_F(FrameSource, AFormatChangeDropsTheFramesOfTheOldFormat) {
  struct Case {
    const char* name;
    void (*change)(FakeGraphScript& script, TVideoImage& image);
  };
  static const auto toRgb32x24 = [](FakeGraphScript& s) {
    s.FourCC = FourCC_RGB;
    s.Width = 32;
    s.Height = 24;
  };
  const Case cases[] = {
      {"stream's pages",
       [](FakeGraphScript& s, TVideoImage& image) {
         s.OnPropertyCall = [&s] { toRgb32x24(s); };
         image.ShowProperty_Stream();
       }},
      {"size chosen from the list",
       [](FakeGraphScript& s, TVideoImage& image) {
         s.OnSetVideoSize = [&s](int index) {
           if (index == 1) toRgb32x24(s);
         };
         image.SetResolutionByIndex(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Start(FourCC_YUY2, 64, 48);
    script.Push(Yuy2(64, 48, 235, 128, 128));  // white
    Pump();
    ASSERT_EQ(calls.size(), 1u);
    TBitmap got, white;
    image->GetBitmap(got);
    script.Push(Yuy2(64, 48, 235, 128, 128));  // queued when the format changes
    c.change(script, *image);
    ASSERT_EQ(image->VideoWidth(), 32);
    Pump();
    EXPECT_EQ(calls.size(), 1u) << "no frame of the new format yet";
    image->GetBitmap(got);
    white.SetSize(32, 24);
    white.Canvas().Brush.Color = 0xFFFFFF;
    white.Canvas().FillRect(Rect(0, 0, 32, 24));
    EXPECT_TRUE(SamePixels(got, white)) << "the old picture, cut to the new size, without the texts";

    std::vector<std::uint8_t> rgb(32 * 24 * 3, 0x30);
    script.Push(rgb);
    Pump();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].width, 32);
    image->GetBitmap(got);
    EXPECT_EQ(PixelAt(got, 31, 23), (std::vector<std::uint8_t>{0x30, 0x30, 0x30}));
  }
}

// The owner destroyed while the device's or the format's pages are up
// (their own loop dispatches its messages): the graph, whose call is still
// running, no longer reaches the ring or the hidden window once the
// destructor has returned, and is released when its call returns. The
// object lives in pages that become inaccessible with its destructor: a
// touch of it after the call ends the test program at once with a line
// that says so.
TEST_F(FrameSource, DestroyedDuringAPropertyCallItCutsTheGraphOffAtOnce) {
  struct Case {
    const char* name;
    void (TVideoImage::*call)();
  };
  const Case cases[] = {
      {"device pages", &TVideoImage::ShowProperty},
      {"format pages", &TVideoImage::ShowProperty_Stream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraphScript s;
    s.FourCC = FourCC_YUY2;
    GuardedObject<TVideoImage> source(FakeBackend(s), FakeClock);
    ASSERT_EQ(source->VideoStart(L"Camara uno", 0), 0);
    bool called = false;
    s.OnPropertyCall = [&] {
      called = true;
      source.Destroy();
      EXPECT_FALSE(s.CallBack) << "no frame reaches the destroyed object";
      EXPECT_EQ(s.EventWindow, nullptr) << "no event is announced to its window";
      EXPECT_EQ(s.Destroyed, 0) << "not released under its own running call";
    };
    TVideoImage* object = source.Get();
    (object->*c.call)();
    EXPECT_TRUE(called);
    EXPECT_EQ(s.Destroyed, 1) << "released once the call returned";
  }
}

// The converters through the frame source, at sizes whose bitmap rows are
// padded (21 x 3 = 63 bytes a row, 318 x 3 = 954) and whose planes do not
// divide evenly (21 x 5), with frame content that differs in every byte.
// The expected picture is built here from the rules for each layout and
// the conversion formulas, not from the library's tables. A pixel without
// a pair (the last of an odd width) and, for 4:2:0, a row without a chroma
// row (the last of an odd height) keep what the picture held: a second
// frame, different in every byte, leaves them as the first left them.
namespace expected {

std::int32_t Round(double x) { return static_cast<std::int32_t>(std::nearbyint(x)); }
std::uint8_t Clip(int k) { return static_cast<std::uint8_t>(k < 0 ? 0 : (k > 255 ? 255 : k)); }

std::vector<std::uint8_t> Bgr(int y, int u, int v) {
  const int luma = Round(y * 298.082);
  return {Clip((luma + Round(u * 516.412 - 70870.016)) / 256),
          Clip((luma + Round(u * -100.291) + Round(v * -208.12 + 34707.456)) / 256),
          Clip((luma + Round(v * 408.583 - 57067.776)) / 256)};
}

}  // namespace expected

TEST_F(FrameSource, YuvFramesAtPaddedAndOddSizesGiveEveryPixel) {
  enum Layout { Planar, Packed };
  struct Case {
    const char* name;
    std::uint32_t fourCC;
    Layout layout;
    bool vFirst;
    int w, h;
  };
  const Case cases[] = {
      {"I420 21x5", FourCC_I420, Planar, false, 21, 5},   {"YV12 21x5", FourCC_YV12, Planar, true, 21, 5},
      {"YUY2 21x5", FourCC_YUY2, Packed, false, 21, 5},   {"I420 318x4", FourCC_I420, Planar, false, 318, 4},
      {"YV12 318x4", FourCC_YV12, Planar, true, 318, 4},  {"YUY2 318x4", FourCC_YUY2, Packed, false, 318, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraphScript s;
    s.FourCC = c.fourCC;
    s.Width = c.w;
    s.Height = c.h;
    TVideoImage source(FakeBackend(s), FakeClock);
    ASSERT_EQ(source.VideoStart(L"Camara uno", 0), 0);
    const int w = c.w, h = c.h;
    // Luma, U and V of each pixel, in the layout's own places.
    std::vector<std::uint8_t> frame;
    std::function<int(int x, int y)> yAt, uAt, vAt;
    if (c.layout == Planar) {
      frame.resize(static_cast<size_t>(w * h * 3 / 2));
      const int first = w * h, second = w * h + (w * h) / 4;
      const int uPlane = c.vFirst ? second : first, vPlane = c.vFirst ? first : second;
      yAt = [w](int x, int y) { return y * w + x; };
      uAt = [w, uPlane](int x, int y) { return uPlane + (y / 2) * (w / 2) + x / 2; };
      vAt = [w, vPlane](int x, int y) { return vPlane + (y / 2) * (w / 2) + x / 2; };
    } else {
      frame.resize(static_cast<size_t>(w * h * 2));
      yAt = [w](int x, int y) { return y * w * 2 + (x / 2) * 4 + (x % 2) * 2; };
      uAt = [w](int x, int y) { return y * w * 2 + (x / 2) * 4 + 1; };
      vAt = [w](int x, int y) { return y * w * 2 + (x / 2) * 4 + 3; };
    }
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(16 + (i * 37 + i / 7) % 224);
    s.Push(frame);
    Pump();  // handled, so that the next frame is not dropped as one too many
    TBitmap before;
    source.GetBitmap(before);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(16 + (i * 37 + i / 7 + 101) % 224);
    s.Push(frame);
    Pump();
    TBitmap got;
    source.GetBitmap(got);
    ASSERT_EQ(got.Width(), w);
    ASSERT_EQ(got.Height(), h);
    ASSERT_EQ(before.Width(), w);
    ASSERT_EQ(before.Height(), h);
    // The pixel pairs of the rows that have chroma (for 4:2:0, a chroma row).
    const int rows = c.layout == Planar ? (h / 2) * 2 : h;
    const int paired = (w / 2) * 2;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool converted = y < rows && x < paired;
        const auto want = converted ? expected::Bgr(frame[yAt(x, y)], frame[uAt(x, y)], frame[vAt(x, y)])
                                    : PixelAt(before, x, y);
        if (PixelAt(got, x, y) != want && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << (converted ? "" : ", which has no pair or no chroma row");
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A real streaming thread pushes frames of two sizes (so entries are
// reallocated) while this thread hands them over and converts them: every
// frame the handler sees is whole, never rewritten while it reads it.
TEST_F(FrameSource, TheEntryBeingReadIsNeverRewritten) {
  Start(FourCC_YUY2, 64, 48);
  const int frameBytes = 64 * 48 * 2;
  int torn = 0;
  TBitmap copy;
  onFrame = [&](const std::uint8_t* data) {
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = 1; i < frameBytes; ++i)
        if (data[i] != data[0]) {
          ++torn;
          break;
        }
      image->GetBitmap(copy);
    }
  };
  std::atomic<bool> done{false};
  std::thread streaming([&] {
    std::vector<std::uint8_t> frame(frameBytes + 64);
    for (int i = 0; i < 3000; ++i) {
      std::memset(frame.data(), i & 0xFF, frame.size());
      script.Push(frame.data(), (i % 7 == 0) ? frameBytes + 64 : frameBytes);
    }
    done = true;
  });
  while (!done) {
    Pump();
    }
  streaming.join();
  Pump();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(image->FramesReceived(), 3000);
  EXPECT_GT(calls.size(), 0u);
}

// The ring on its own: a writer that publishes without pause, frames of two
// sizes (so entries are made anew), while the reader holds an entry across
// many of the writer's frames. The held entry keeps the bytes and the size
// of the frame it was taken with until it is released, the writer is never
// refused, and it never waits for the reader (the reader waits for it).
TEST(FrameRing, AHeldEntryIsNeverRewrittenWhileTheWriterGoesOn) {
  constexpr int kSmall = 4096, kLarge = 4096 + 512;
  // Frame n (the ring's sequence number once published) is filled with
  // n's low byte; every fifth one is the larger.
  auto sizeOf = [](std::uint32_t n) { return n % 5 == 0 ? kLarge : kSmall; };
  TFrameRing ring;
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::thread writer([&] {
    std::vector<std::uint8_t> frame(kLarge);
    for (std::uint32_t n = 1; !stop.load(); ++n) {
      std::memset(frame.data(), static_cast<int>(n & 0xFF), frame.size());
      if (!ring.Publish(frame.data(), sizeOf(n))) refused.fetch_add(1);
    }
  });
  constexpr std::uint32_t kFramesWhileHeld = 12;  // four times round the ring
  int holds = 0, wrong = 0;
  while (holds < 100) {
    const TFrameRing::TView view = ring.Acquire();
    if (!view.Data) {  // before the writer's first frame
      ring.Release();
      continue;
    }
    ++holds;
    while (ring.Sequence() - view.Sequence < kFramesWhileHeld) std::this_thread::yield();
    const auto stamp = static_cast<std::uint8_t>(view.Sequence & 0xFF);
    bool whole = view.Size == sizeOf(view.Sequence);
    for (int i = 0; whole && i < view.Size; ++i) whole = view.Data[i] == stamp;
    if (!whole && wrong++ < 3)
      ADD_FAILURE() << "frame " << view.Sequence << " in entry " << view.Index << " changed while it was held";
    ring.Release();
  }
  stop = true;
  writer.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(refused.load(), 0);
}

}  // namespace
