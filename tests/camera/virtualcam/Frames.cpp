/*
 * Produces everything format-specific for the kFormats entries: frame bytes drawn from the Pattern
 * functions, VIDEOINFOHEADER media types and stream caps. It also matches requested media types
 * against the table and reads the environment variables that choose a format, a device loss or
 * stalls. The entry's FourCC string decides the layout: RGB3 gives bottom-up RGB24, I420 and YUY2
 * give their YUV layouts, and any other gives a JPEG.
 */
#include "Frames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "Pattern.h"
#include "camera/DShowIds.h"
#include "jpeglib.h"

namespace virtualcam {
namespace {

// The same per-frame duration that CamPin uses for time stamps.
constexpr REFERENCE_TIME kFrameTime = REFERENCE_TIME(10000000.0 / kFramesPerSecond);

// RGB3 names RGB24 in the table. It has no FourCC subtype and uses BI_RGB.
bool IsRgb(const FormatSpec& spec) { return std::strcmp(spec.FourCC, "RGB3") == 0; }

DWORD FourCCOf(const FormatSpec& spec) {
  return MakeFourCC(spec.FourCC[0], spec.FourCC[1], spec.FourCC[2], spec.FourCC[3]);
}

GUID SubtypeOf(const FormatSpec& spec) {
  return IsRgb(spec) ? MEDIASUBTYPE_RGB24 : FourCCSubtype(FourCCOf(spec));
}

// MJPG reports 24 bits to match the three bytes per pixel that SampleSize reserves for it.
WORD BitCountOf(const FormatSpec& spec) {
  if (IsRgb(spec) || std::strcmp(spec.FourCC, "MJPG") == 0) return 24;
  if (std::strcmp(spec.FourCC, "I420") == 0) return 12;
  return 16;
}

// RGB24 rows bottom-up, blue-green-red.
void FillRgb(std::vector<BYTE>& frame, int w, int h, int instance) {
  for (int y = 0; y < h; ++y) {
    BYTE* row = frame.data() + size_t(h - 1 - y) * w * 3;
    for (int x = 0; x < w; ++x) {
      row[x * 3 + 0] = PatternBlue(x, y, instance);
      row[x * 3 + 1] = PatternGreen(x, y, instance);
      row[x * 3 + 2] = PatternRed(x, y, instance);
    }
  }
}

// Three planes in a row: Y of w*h bytes, then U and V of (w/2)*(h/2) each. For 640x480, U starts
// at 307200 and V at 384000, and the total of 460800 equals SampleSize. Chroma is sampled at
// chroma coordinates.
void FillI420(std::vector<BYTE>& frame, int w, int h, int instance) {
  BYTE* luma = frame.data();
  BYTE* u = luma + size_t(w) * h;
  BYTE* v = u + size_t(w / 2) * (h / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) luma[size_t(y) * w + x] = PatternY(x, y, instance);
  for (int cy = 0; cy < h / 2; ++cy)
    for (int cx = 0; cx < w / 2; ++cx) {
      u[size_t(cy) * (w / 2) + cx] = PatternU(cx, cy, instance);
      v[size_t(cy) * (w / 2) + cx] = PatternV(cx, cy, instance);
    }
}

// Each 4-byte group holds Y0 U Y1 V for a pair of pixels. Chroma keeps full vertical resolution,
// and a row is w*2 bytes.
void FillYuy2(std::vector<BYTE>& frame, int w, int h, int instance) {
  for (int y = 0; y < h; ++y) {
    BYTE* row = frame.data() + size_t(y) * w * 2;
    for (int cx = 0; cx < w / 2; ++cx) {
      row[cx * 4 + 0] = PatternY(2 * cx, y, instance);
      row[cx * 4 + 1] = PatternU(cx, y, instance);
      row[cx * 4 + 2] = PatternY(2 * cx + 1, y, instance);
      row[cx * 4 + 3] = PatternV(cx, y, instance);
    }
  }
}

// The RGB pattern as a baseline JPEG (top-down RGB input).
void FillJpeg(std::vector<BYTE>& frame, int w, int h, int instance) {
  std::vector<BYTE> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = rgb.data() + (size_t(y) * w + x) * 3;
      p[0] = PatternRed(x, y, instance);
      p[1] = PatternGreen(x, y, instance);
      p[2] = PatternBlue(x, y, instance);
    }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // libjpeg allocates out and grows it as needed. It is released with free below.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rgb.data() + size_t(cinfo.next_scanline) * w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // A JPEG larger than the frame is not copied, and the frame then stays all zeros.
  if (out && outSize <= frame.size()) std::memcpy(frame.data(), out, outSize);
  std::free(out);
}

}  // namespace

// For 640x480 this gives 921600 bytes for RGB and MJPG, 460800 for I420 and 614400 for the
// remaining FourCCs.
long SampleSize(const FormatSpec& spec) {
  const long pixels = long(spec.Width) * spec.Height;
  if (IsRgb(spec) || std::strcmp(spec.FourCC, "MJPG") == 0) return pixels * 3;
  if (std::strcmp(spec.FourCC, "I420") == 0) return pixels * 3 / 2;
  return pixels * 2;
}

std::vector<BYTE> MakeFrame(const FormatSpec& spec, int instance) {
  // Zero-filled, so the bytes after a JPEG are zeros.
  std::vector<BYTE> frame(size_t(SampleSize(spec)), 0);
  if (IsRgb(spec)) {
    FillRgb(frame, spec.Width, spec.Height, instance);
  } else if (std::strcmp(spec.FourCC, "I420") == 0) {
    FillI420(frame, spec.Width, spec.Height, instance);
  } else if (std::strcmp(spec.FourCC, "YUY2") == 0) {
    FillYuy2(frame, spec.Width, spec.Height, instance);
  } else {
    FillJpeg(frame, spec.Width, spec.Height, instance);
  }
  return frame;
}

// Resets mt first, so on failure it holds no format block to free. The VIDEOINFOHEADER is the only
// allocation. Its bit rate is the sample size in bits times the frame rate.
HRESULT FillMediaType(const FormatSpec& spec, AM_MEDIA_TYPE& mt) {
  mt = AM_MEDIA_TYPE{};
  auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  if (!vih) return E_OUTOFMEMORY;
  *vih = VIDEOINFOHEADER{};
  vih->AvgTimePerFrame = kFrameTime;
  vih->dwBitRate = DWORD(SampleSize(spec) * 8 * kFramesPerSecond);
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = spec.Width;
  vih->bmiHeader.biHeight = spec.Height;
  vih->bmiHeader.biPlanes = 1;
  vih->bmiHeader.biBitCount = BitCountOf(spec);
  vih->bmiHeader.biCompression = IsRgb(spec) ? BI_RGB : FourCCOf(spec);
  vih->bmiHeader.biSizeImage = DWORD(SampleSize(spec));
  mt.majortype = MEDIATYPE_Video;
  mt.subtype = SubtypeOf(spec);
  // Only MJPG samples vary in size, since a JPEG's length depends on the picture.
  mt.bFixedSizeSamples = std::strcmp(spec.FourCC, "MJPG") != 0;
  mt.bTemporalCompression = FALSE;
  mt.lSampleSize = ULONG(SampleSize(spec));
  mt.formattype = FORMAT_VideoInfo;
  mt.cbFormat = sizeof(VIDEOINFOHEADER);
  mt.pbFormat = reinterpret_cast<BYTE*>(vih);
  return S_OK;
}

// GUID_NULL fields act as wildcards. A null format type matches on major type and subtype alone.
// Width must be equal, and height may have either sign, so a top-down YUY2 640x-480 request
// matches the YUY2 640x480 entry. Indexes outside the table never match.
bool FormatMatches(const AM_MEDIA_TYPE& mt, int index) {
  if (index < 0 || index >= kFormatCount) return false;
  if (!IsEqualGUID(mt.majortype, GUID_NULL) && !IsEqualGUID(mt.majortype, MEDIATYPE_Video)) return false;
  const FormatSpec& spec = kFormats[index];
  if (!IsEqualGUID(mt.subtype, GUID_NULL) && !IsEqualGUID(mt.subtype, SubtypeOf(spec))) return false;
  if (IsEqualGUID(mt.formattype, GUID_NULL)) return true;
  if (!IsEqualGUID(mt.formattype, FORMAT_VideoInfo) || !mt.pbFormat ||
      mt.cbFormat < sizeof(VIDEOINFOHEADER)) {
    return false;
  }
  const auto& bmi = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
  return bmi.biWidth == spec.Width && (bmi.biHeight == spec.Height || bmi.biHeight == -spec.Height);
}

// The first entry in table order wins, so a type that gives only MEDIATYPE_Video yields 0.
int MatchFormat(const AM_MEDIA_TYPE& mt) {
  for (int i = 0; i < kFormatCount; ++i) {
    if (FormatMatches(mt, i)) return i;
  }
  return -1;
}

// Expects the form FOURCC WxH, for example YUY2 640x480, which must name a table entry exactly. A
// return of 64 or more means the value did not fit, since the call then reports the size it needs.
int FormatFromEnvironment() {
  char value[64] = {};
  const DWORD n = GetEnvironmentVariableA("VELKARO_VIRTUALCAM_FORMAT", value, sizeof(value));
  if (n == 0 || n >= sizeof(value)) return -1;
  char fourcc[5] = {};
  int width = 0;
  int height = 0;
  // %4s reads at most four characters, which fit fourcc with its null.
  if (std::sscanf(value, "%4s %dx%d", fourcc, &width, &height) != 3) return -1;
  for (int i = 0; i < kFormatCount; ++i) {
    if (std::strcmp(kFormats[i].FourCC, fourcc) == 0 && kFormats[i].Width == width &&
        kFormats[i].Height == height)
      return i;
  }
  return -1;
}

// Expects lost N or abort N with N at least 1. For example, lost 30 gives EC_DEVICE_LOST and 30,
// and CamPin sends the event in place of frame 30. On false, code and afterFrames are left
// unchanged.
bool LossFromEnvironment(long& code, LONGLONG& afterFrames) {
  wchar_t value[64] = {};
  const DWORD n = GetEnvironmentVariableW(kLossVariable, value, 64);
  if (n == 0 || n >= 64) return false;
  wchar_t kind[16] = {};
  int frames = 0;
  if (swscanf(value, L"%15ls %d", kind, &frames) != 2 || frames < 1) return false;
  if (std::wcscmp(kind, L"lost") == 0) {
    code = EC_DEVICE_LOST;
  } else if (std::wcscmp(kind, L"abort") == 0) {
    code = EC_ERRORABORT;
  } else {
    return false;
  }
  afterFrames = frames;
  return true;
}

DWORD StallPlan::TakeWaitBefore(LONGLONG frame) {
  // Cycles through MinMs, the midpoint and MaxMs with frame % 3. With 100-300: frame 0 waits 100,
  // frame 1 200, frame 2 300, frame 3 100 again.
  if (EveryFrame) return MinMs + DWORD((MaxMs - MinMs) * (frame % 3) / 2);
  const auto at = std::find(BeforeFrames.begin(), BeforeFrames.end(), frame);
  if (at == BeforeFrames.end()) return 0;
  // Erased so that each listed frame stalls once. MaxMs plays no part in list mode.
  BeforeFrames.erase(at);
  return MinMs;
}

// Expects MIN[-MAX] followed by either * or a list of frame numbers. For example, 200 5 10 stalls
// 200 ms before frames 5 and 10, and 100-300 * stalls before every frame. MIN must be positive and
// MAX at least MIN. The reset at the top means a rejected value leaves a plan without waits, even
// though MinMs and MaxMs may already be set when the list is empty.
bool StallsFromEnvironment(StallPlan& plan) {
  plan = StallPlan{};
  wchar_t value[128] = {};
  const DWORD n = GetEnvironmentVariableW(kStallVariable, value, 128);
  if (n == 0 || n >= 128) return false;
  wchar_t* next = value;
  const long ms = std::wcstol(next, &next, 10);
  if (ms <= 0) return false;
  long maxMs = ms;
  if (*next == L'-') maxMs = std::wcstol(next + 1, &next, 10);
  if (maxMs < ms) return false;
  plan.MinMs = DWORD(ms);
  plan.MaxMs = DWORD(maxMs);
  while (*next == L' ') ++next;
  if (*next == L'*') {
    plan.EveryFrame = true;
    return true;
  }
  // Reads numbers until the first text that is not one. Negative frame numbers are skipped.
  for (wchar_t* end = next;; next = end) {
    const long long frame = std::wcstoll(next, &end, 10);
    if (end == next) break;
    if (frame >= 0) plan.BeforeFrames.push_back(frame);
  }
  return !plan.BeforeFrames.empty();
}

// Describes one fixed size and frame rate: minimum equals maximum everywhere, with no cropping or
// scaling range.
void FillCaps(const FormatSpec& spec, VIDEO_STREAM_CONFIG_CAPS& caps) {
  caps = VIDEO_STREAM_CONFIG_CAPS{};
  caps.guid = FORMAT_VideoInfo;
  caps.VideoStandard = 0;
  caps.InputSize = {spec.Width, spec.Height};
  caps.MinCroppingSize = caps.MaxCroppingSize = caps.InputSize;
  caps.CropGranularityX = caps.CropGranularityY = 1;
  caps.CropAlignX = caps.CropAlignY = 1;
  caps.MinOutputSize = caps.MaxOutputSize = caps.InputSize;
  caps.OutputGranularityX = caps.OutputGranularityY = 1;
  caps.MinFrameInterval = caps.MaxFrameInterval = kFrameTime;
  caps.MinBitsPerSecond = caps.MaxBitsPerSecond = LONG(SampleSize(spec) * 8 * kFramesPerSecond);
}

}  // namespace virtualcam
