// Measures and prints: megapixels per second of each frame converter at
// 640 x 480 and 1920 x 1080 against a plain copy of the same output size,
// the streaming thread's cost per frame, and the frames dropped when a
// 1920 x 1080 YUY2 capture runs at 30 frames a second into an idle window.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "FakeCaptureGraph.h"
#include "JpegMaker.h"
#include "camera/Conversiones.h"
#include "camera/VFrames.h"
#include "ui/Application.h"

using namespace frames;

namespace {

using Clock = std::chrono::steady_clock;

// Best of several runs of body, in seconds per call.
double Time(const std::function<void()>& body) {
  body();
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    int calls = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
      body();
      ++calls;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.1);
    best = std::min(best, elapsed / calls);
  }
  return best;
}

std::vector<std::uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

void Converters(int w, int h) {
  TYuvTables tables;
  PrepareYuvTables(tables);
  TYuvConverter fast(tables), plain(tables);
  plain.DisableFastPath();
  TBitmap bitmap;
  bitmap.SetSize(w, h);
  const TPictureRows rows{bitmap.ScanLine(0), -static_cast<std::ptrdiff_t>(bitmap.RowBytes()), w, h};
  const double mp = w * static_cast<double>(h) / 1e6;

  const std::vector<std::uint8_t> rgb = RandomBytes(static_cast<size_t>(w) * h * 3, 1);
  const std::vector<std::uint8_t> i420 = RandomBytes(static_cast<size_t>(w) * h * 3 / 2, 2);
  const std::vector<std::uint8_t> yuy2 = RandomBytes(static_cast<size_t>(w) * h * 2, 3);
  std::vector<std::uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
    }
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(bgr, w, h, 85);
  std::vector<std::uint8_t> copyTarget(static_cast<size_t>(w) * h * 3);
  TJPEGImage image;

  const double copy = Time([&] {
    std::memcpy(copyTarget.data(), rgb.data(), rgb.size());
    asm volatile("" : : "r"(copyTarget.data()) : "memory");
  });
  struct Row {
    const char* name;
    double seconds;
  };
  const Row results[] = {
      {"RGB24 copy", Time([&] { CopyRgb24(rgb.data(), rows); })},
      {"I420 (vector)", Time([&] { fast.ConvertPlanarYuv420(i420.data(), false, rows); })},
      {"I420 (table loop)", Time([&] { plain.ConvertPlanarYuv420(i420.data(), false, rows); })},
      {"YUY2 (vector)", Time([&] { fast.ConvertPackedYuv422(yuy2.data(), rows); })},
      {"YUY2 (table loop)", Time([&] { plain.ConvertPackedYuv422(yuy2.data(), rows); })},
      {"MJPG decode", Time([&] { image.LoadFromMemory(jpeg.data(), jpeg.size()); })},
      {"MJPG decode + draw", Time([&] {
         image.LoadFromMemory(jpeg.data(), jpeg.size());
         bitmap.Canvas().Draw(0, 0, &image);
       })},
  };
  std::printf("\n%d x %d (plain copy of %zu bytes: %.3f ms, %.0f MP/s)%s\n", w, h, copyTarget.size(), copy * 1e3,
              mp / copy, fast.FastPathActive() ? "" : "  [no vector path on this processor]");
  std::printf("  %-20s %10s %10s %12s\n", "converter", "ms/frame", "MP/s", "vs copy");
  for (const Row& r : results)
    std::printf("  %-20s %10.3f %10.0f %11.2fx\n", r.name, r.seconds * 1e3, mp / r.seconds, copy / r.seconds);
  std::printf("  (MJPG frame of %zu bytes)\n", jpeg.size());
}

// The streaming thread's side of the hand-over: FrameArrived per frame.
void StreamingCost(int w, int h) {
  FakeGraphScript script;
  script.FourCC = FourCC_YUY2;
  script.Width = w;
  script.Height = h;
  TVideoImage source(FakeBackend(script), nullptr);
  source.VideoStart(L"Camara uno", 0);
  Application->Idle();
  const std::vector<std::uint8_t> frame = RandomBytes(static_cast<size_t>(w) * h * 2, 4);
  double total = 0, worst = 0;
  const int frames = 200;
  for (int i = 0; i < frames; ++i) {
    const auto start = Clock::now();
    script.Push(frame);
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    total += t;
    worst = std::max(worst, t);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {  // drop the messages: only the push is timed
    }
    if (i % 50 == 0) Application->Idle();
  }
  std::printf("  streaming thread, %d x %d YUY2 (%zu bytes): %.3f ms a frame on average, %.3f ms at worst\n", w, h,
              frame.size(), total / frames * 1e3, worst * 1e3);
  source.VideoStop();
}

// A capture at 30 frames a second into a window thread that converts each
// frame, as the camera window does, and is otherwise idle.
void ThirtyFramesASecond(int w, int h, int seconds) {
  FakeGraphScript script;
  script.FourCC = FourCC_YUY2;
  script.Width = w;
  script.Height = h;
  TVideoImage source(FakeBackend(script), nullptr);
  source.VideoStart(L"Camara uno", 0);
  TBitmap picture;
  int handled = 0;
  source.OnNewVideoFrame = [&](TObject*, int, int, const std::uint8_t*) {
    source.GetBitmap(picture);
    ++handled;
  };
  Application->Idle();
  const std::vector<std::uint8_t> frame = RandomBytes(static_cast<size_t>(w) * h * 2, 5);
  std::atomic<bool> done{false};
  const int total = 30 * seconds;
  std::thread streaming([&] {
    const auto start = Clock::now();
    for (int i = 0; i < total; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(33333LL * i));
      script.Push(frame);
    }
    done = true;
  });
  while (!done || GetQueueStatus(QS_ALLINPUT) != 0) {
    if (!Application->HandleMessage()) break;
    if (done) Application->ProcessMessages();
  }
  streaming.join();
  Application->ProcessMessages();
  std::printf("  %d x %d YUY2 at 30 frames a second for %d s: %d frames, %d handled, %d skipped\n", w, h, seconds,
              source.FramesReceived(), handled, source.FramesSkipped());
  source.VideoStop();
}

}  // namespace

int main() {
  std::printf("Frame converters (best of 5 runs)\n");
  Converters(640, 480);
  Converters(1920, 1080);
  std::printf("\nHand-over\n");
  StreamingCost(640, 480);
  StreamingCost(1920, 1080);
  ThirtyFramesASecond(1920, 1080, 3);
  return 0;
}
