// Measures and prints: megapixels per second of each frame converter at
// 640 x 480 and 1920 x 1080 against a plain copy of the same output size,
// a 1920 x 1080 MJPG frame through the frame source against libjpeg-turbo
// decoding the same frame alone, the streaming thread's cost per frame,
// and the frames dropped when a 1920 x 1080 YUY2 or MJPG capture runs at
// 30 frames a second into an idle window.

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

#include <jpeglib.h>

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

// A JPEG frame such as a camera sends: smooth shapes with sensor noise,
// quality 85 (about 1.5 bits a pixel at 1920 x 1080).
std::vector<std::uint8_t> CameraLikeJpeg(int w, int h) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
      const int shade = ((x / 97 + y / 61) % 5) * 40;
      for (int c = 0; c < 3; ++c) {
        const int v = shade + (x * (c + 1) + y * (3 - c)) / 24 % 64 + static_cast<int>(random() % 25) - 12;
        p[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  return EncodeJpeg(bgr, w, h, 85);
}

// A frame source capturing w x h frames of fourCC from a scripted graph
// (frames are pushed through Script).
struct TScriptedCapture {
  FakeGraphScript Script;
  TVideoImage Source;
  TScriptedCapture(std::uint32_t fourCC, int w, int h) : Source(FakeBackend(Script), nullptr) {
    Script.FourCC = fourCC;
    Script.Width = w;
    Script.Height = h;
    Source.VideoStart(L"Camara uno", 0);
  }
  ~TScriptedCapture() { Source.VideoStop(); }
};

// libjpeg-turbo alone: the frame decoded into one 24-bit buffer, nothing
// else (no checks, no bitmap): the peer of the frame source's MJPG road.
void DecodeWithLibjpeg(const std::vector<std::uint8_t>& jpeg, std::vector<std::uint8_t>& bgr) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  bgr.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = bgr.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// One MJPG frame of w x h through the frame source (ring, MJPG decoding,
// the picture handed out), against libjpeg-turbo alone.
void MjpegFrame(int w, int h) {
  const std::vector<std::uint8_t> jpeg = CameraLikeJpeg(w, h);
  std::vector<std::uint8_t> decoded;
  const double peer = Time([&] { DecodeWithLibjpeg(jpeg, decoded); });

  TScriptedCapture capture(FourCC_MJPG, w, h);
  FakeGraphScript& script = capture.Script;
  TVideoImage& source = capture.Source;
  TBitmap picture;
  // Every round publishes the frame anew, so that it is converted again
  // (its message handed over, so that the next one is not dropped).
  const double road = Time([&] {
    script.Push(jpeg);
    Application->ProcessMessages();
    source.GetBitmap(picture);
  });
  const int skipped = source.FramesSkipped();
  source.VideoStop();
  Application->ProcessMessages();
  std::printf("  MJPG %d x %d (%zu bytes): frame source %.3f ms, libjpeg-turbo alone %.3f ms (%.2fx)%s\n", w, h,
              jpeg.size(), road * 1e3, peer * 1e3, road / peer, skipped ? "  [frames were dropped]" : "");
}

void Converters(int w, int h) {
  TYuvTables tables;
  PrepareYuvTables(tables);
  TYuvConverter fast(tables), avx2(tables), plain(tables);
  avx2.UsePath(TVectorPath::Avx2);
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
      {"I420 (AVX2)", Time([&] { avx2.ConvertPlanarYuv420(i420.data(), false, rows); })},
      {"I420 (table loop)", Time([&] { plain.ConvertPlanarYuv420(i420.data(), false, rows); })},
      {"YUY2 (vector)", Time([&] { fast.ConvertPackedYuv422(yuy2.data(), rows); })},
      {"YUY2 (AVX2)", Time([&] { avx2.ConvertPackedYuv422(yuy2.data(), rows); })},
      {"YUY2 (table loop)", Time([&] { plain.ConvertPackedYuv422(yuy2.data(), rows); })},
      {"MJPG decode", Time([&] { image.LoadFromMemory(jpeg.data(), jpeg.size()); })},
      {"MJPG decode + draw", Time([&] {
         image.LoadFromMemory(jpeg.data(), jpeg.size());
         bitmap.Canvas().Draw(0, 0, &image);
       })},
  };
  const char* path = fast.Path() == TVectorPath::Avx512 ? "vector = AVX-512"
                     : fast.Path() == TVectorPath::Avx2 ? "vector = AVX2"
                                                        : "no vector path on this processor";
  std::printf("\n%d x %d (plain copy of %zu bytes: %.3f ms, %.0f MP/s)  [%s]\n", w, h, copyTarget.size(), copy * 1e3,
              mp / copy, path);
  std::printf("  %-20s %10s %10s %12s\n", "converter", "ms/frame", "MP/s", "vs copy");
  for (const Row& r : results)
    std::printf("  %-20s %10.3f %10.0f %11.2fx\n", r.name, r.seconds * 1e3, mp / r.seconds, copy / r.seconds);
  std::printf("  (MJPG frame of %zu bytes)\n", jpeg.size());
}

// The streaming thread's side of the hand-over: FrameArrived per frame.
void StreamingCost(int w, int h) {
  TScriptedCapture capture(FourCC_YUY2, w, h);
  FakeGraphScript& script = capture.Script;
  const std::vector<std::uint8_t> frame = RandomBytes(static_cast<size_t>(w) * h * 2, 4);
  double total = 0, worst = 0;
  const int frames = 200;
  for (int i = 0; i < frames; ++i) {
    const auto start = Clock::now();
    script.Push(frame);
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    total += t;
    worst = std::max(worst, t);
    // Handed over (nothing converts it), so that the next frame is taken
    // too: only the push is timed.
    Application->ProcessMessages();
  }
  std::printf("  streaming thread, %d x %d YUY2 (%zu bytes): %.3f ms a frame on average, %.3f ms at worst\n", w, h,
              frame.size(), total / frames * 1e3, worst * 1e3);
}

// A capture at 30 frames a second into a window thread that converts each
// frame, as the camera window does, and is otherwise idle.
void ThirtyFramesASecond(std::uint32_t fourCC, const char* name, const std::vector<std::uint8_t>& frame, int w,
                         int h, int seconds) {
  TScriptedCapture capture(fourCC, w, h);
  FakeGraphScript& script = capture.Script;
  TVideoImage& source = capture.Source;
  TBitmap picture;
  int handled = 0;
  source.OnNewVideoFrame = [&](TObject*, int, int, const std::uint8_t*) {
    source.GetBitmap(picture);
    ++handled;
  };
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
  std::printf("  %d x %d %s at 30 frames a second for %d s: %d frames, %d handled, %d skipped\n", w, h, name,
              seconds, source.FramesReceived(), handled, source.FramesSkipped());
}

}  // namespace

int main() {
  std::printf("Frame converters (best of 5 runs)\n");
  Converters(640, 480);
  Converters(1920, 1080);
  std::printf("\nHand-over\n");
  StreamingCost(640, 480);
  StreamingCost(1920, 1080);
  ThirtyFramesASecond(FourCC_YUY2, "YUY2", RandomBytes(1920 * 1080 * 2, 5), 1920, 1080, 3);
  ThirtyFramesASecond(FourCC_MJPG, "MJPG", CameraLikeJpeg(1920, 1080), 1920, 1080, 3);
  std::printf("\nMJPG decoding (best of 5 runs)\n");
  MjpegFrame(1920, 1080);
  return 0;
}
