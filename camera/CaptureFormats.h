#pragma once
// The capture formats that a device offers through IAMStreamConfig.

#include <array>
#include <vector>

#include "DShowIds.h"
#include "MediaType.h"
#include "rtl/ComPtr.h"
#include "rtl/StringList.h"

struct TFormatInfo {
  int Width = 0;
  int Height = 0;
  unsigned SSize = 0;  // the media type's lSampleSize
  int OIndex = 0;      // the capability index at the device
  MediaTypePtr pmt;    // the media type that the device returned, owned
  std::array<wchar_t, 4> FourCC{};
};

// "RGB " for MEDIASUBTYPE_RGB24, else the first four bytes of the subtype
// GUID in memory order ("YUY2" for MEDIASUBTYPE_YUY2).
std::array<wchar_t, 4> FourCCOfSubtype(const GUID& subtype);

// Ascending by width, then by height; equal sizes keep their order.
void SortFormats(std::vector<TFormatInfo>& formats);

// "640*480  (YUY2)": the FourCC up to its first null character.
UnicodeString FormatLine(const TFormatInfo& format);

// Reads every capability of config into formats (emptied first) and sorts
// them. A capability whose GetStreamCaps fails is skipped. Returns the last
// result obtained: that of the last GetStreamCaps, or of
// GetNumberOfCapabilities when it was not S_OK or there was none.
HRESULT EnumerateStreamFormats(IAMStreamConfig* config, std::vector<TFormatInfo>& formats);

// Width, positive height and compression of a FORMAT_VideoInfo media type.
// Returns false (outputs untouched) for any other format type or a format
// block too small for a VIDEOINFOHEADER.
bool ReadVideoInfo(const AM_MEDIA_TYPE& mt, int& width, int& height, DWORD& fourcc);
