/*
 * Turns a device's IAMStreamConfig capabilities into a sorted list of TFormatInfo records, each
 * owning the media type the device returned, and formats them as text lines. It also reads the
 * size and compression of a video-info media type.
 */
#include "CaptureFormats.h"

#include <algorithm>
#include <cstring>

#include "HResultLog.h"

std::array<wchar_t, 4> FourCCOfSubtype(const GUID& subtype) {
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) return {L'R', L'G', L'B', L' '};
  unsigned char bytes[4];
  // Copies the first four bytes of the GUID as stored, one character per byte.
  std::memcpy(bytes, &subtype, 4);
  return {wchar_t(bytes[0]), wchar_t(bytes[1]), wchar_t(bytes[2]), wchar_t(bytes[3])};
}

void SortFormats(std::vector<TFormatInfo>& formats) {
  std::stable_sort(formats.begin(), formats.end(), [](const TFormatInfo& a, const TFormatInfo& b) {
    return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
  });
}

UnicodeString FormatLine(const TFormatInfo& format) {
  UnicodeString line = IntToStr(format.Width) + L"*" + IntToStr(format.Height) + L"  (";
  for (wchar_t c : format.FourCC) {
    if (c == 0) break;
    line += c;
  }
  return line + L")";
}

HRESULT EnumerateStreamFormats(IAMStreamConfig* config, std::vector<TFormatInfo>& formats) {
  formats.clear();
  if (!config) return E_POINTER;
  int count = 0;
  int capsSize = 0;
  const wchar_t* const step = L"EnumerateStreamFormats";
  HRESULT hr = LogHResult(step, L"IAMStreamConfig::GetNumberOfCapabilities",
                          config->GetNumberOfCapabilities(&count, &capsSize));
  if (hr != S_OK) return hr;
  // The caps record of a video device is a VIDEO_STREAM_CONFIG_CAPS; a
  // device that announces a larger one gets the room it asks for.
  std::vector<BYTE> caps(std::max<size_t>(sizeof(VIDEO_STREAM_CONFIG_CAPS), size_t(std::max(capsSize, 0))));
  for (int j = 0; j < count; ++j) {
    AM_MEDIA_TYPE* returned = nullptr;
    // One caps buffer is reused for every index; it is read right after each successful call.
    hr = config->GetStreamCaps(j, &returned, caps.data());
    if (LogFailed(step, L"IAMStreamConfig::GetStreamCaps", hr)) continue;
    MediaTypePtr mt(returned);
    if (!mt) continue;
    const auto& video = *reinterpret_cast<const VIDEO_STREAM_CONFIG_CAPS*>(caps.data());
    TFormatInfo info;
    // OIndex keeps the device's own index, since the sort below reorders the list.
    info.OIndex = j;
    info.Width = video.InputSize.cx;
    info.Height = video.InputSize.cy;
    info.SSize = mt->lSampleSize;
    info.FourCC = FourCCOfSubtype(mt->subtype);
    info.pmt = std::move(mt);
    formats.push_back(std::move(info));
  }
  SortFormats(formats);
  // hr is the last GetStreamCaps result, so an earlier failure followed by a success returns S_OK;
  // with zero capabilities it is still the S_OK of GetNumberOfCapabilities.
  return hr;
}

bool ReadVideoInfo(const AM_MEDIA_TYPE& mt, int& width, int& height, DWORD& fourcc) {
  if (!IsEqualGUID(mt.formattype, FORMAT_VideoInfo) || !mt.pbFormat ||
      mt.cbFormat < sizeof(VIDEOINFOHEADER)) {
    return false;
  }
  const auto& vih = *reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
  width = vih.bmiHeader.biWidth;
  // A negative biHeight marks a top-down bitmap; only its magnitude is kept, so -480 gives 480.
  height = vih.bmiHeader.biHeight < 0 ? -vih.bmiHeader.biHeight : vih.bmiHeader.biHeight;
  fourcc = vih.bmiHeader.biCompression;
  return true;
}
