#pragma once
// What the virtual camera DLL registers, for the tests that use it.
//
// DllRegisterServer registers two instances of one source filter in the
// video input category, both with the friendly name kFriendlyName (so that
// lookups by name find the first and "#2" the second). Each instance knows
// its number (1 or 2) from its property bag; its frames depend on it (see
// Pattern.h) and its property set kPropSetVelkaroCam answers it too.
//
// The pin offers kFormats; the format used when none was chosen through
// IAMStreamConfig::SetFormat is kFormats[0], unless the process sets the
// environment variable kFormatVariable to "FOURCC WIDTHxHEIGHT" (for
// example "YUY2 320x240"; the FourCC "RGB3" stands for RGB24), which lets a
// test choose the format of a capture it starts through other code.
//
// A test that sets kLossVariable to "lost N" or "abort N" makes the device
// go away after the N-th frame of each capture: it delivers nothing more
// and tells the graph EC_DEVICE_LOST (the device was removed) or
// EC_ERRORABORT (the stream broke off), as a camera pulled out does.
//
// A test that sets kStallVariable to "MS N1 N2..." makes each capture wait
// MS milliseconds, sending nothing, before its frames number N1, N2...
// (0 is the first), as a camera that settles slowly after its start or
// stalls for a moment does. "MIN-MAX *" makes it wait before every frame,
// from MIN to MAX milliseconds (MIN, the middle, MAX, MIN...), as a camera
// with a long exposure or a still mode does.

#include <windows.h>

namespace virtualcam {

inline constexpr const wchar_t* kFriendlyName = L"C\u00e1mara virtual Velkaro";
inline constexpr const wchar_t* kFormatVariable = L"VELKARO_VIRTUALCAM_FORMAT";
inline constexpr const wchar_t* kLossVariable = L"VELKARO_VIRTUALCAM_LOSS";
inline constexpr const wchar_t* kStallVariable = L"VELKARO_VIRTUALCAM_STALL";
inline constexpr int kInstanceCount = 2;

// {6E1C2B57-4A0D-4C8E-9B3F-5D7A21C0E481}
inline constexpr CLSID CLSID_VelkaroVirtualCam = {
    0x6e1c2b57, 0x4a0d, 0x4c8e, {0x9b, 0x3f, 0x5d, 0x7a, 0x21, 0xc0, 0xe4, 0x81}};
// {0B3D5E71-92C4-4F6A-8E1D-3C7B49A2F015}: property 0 is the instance number
// (DWORD); property 1 (DWORD, read only) is 1 once the stream has taken a
// pause or stop: it sends nothing and no frame is on its way downstream.
inline constexpr GUID kPropSetVelkaroCam = {
    0x0b3d5e71, 0x92c4, 0x4f6a, {0x8e, 0x1d, 0x3c, 0x7b, 0x49, 0xa2, 0xf0, 0x15}};
inline constexpr DWORD kPropInstance = 0;
inline constexpr DWORD kPropStreamQuiet = 1;

struct FormatSpec {
  char FourCC[5];  // "RGB3" for RGB24
  int Width;
  int Height;
};

// The capabilities in their index order at the device.
inline constexpr FormatSpec kFormats[] = {
    {"RGB3", 320, 240}, {"RGB3", 640, 480}, {"I420", 320, 240}, {"I420", 640, 480},
    {"YUY2", 320, 240}, {"YUY2", 640, 480}, {"MJPG", 320, 240}, {"MJPG", 640, 480},
};
inline constexpr int kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

// The picture-setting ranges of the device's VideoProcAmp (min, max, step,
// default); every other property is unsupported.
inline constexpr long kBrightness[4] = {0, 255, 2, 128};
inline constexpr long kContrast[4] = {0, 100, 1, 50};

inline constexpr double kFramesPerSecond = 30.0;

}  // namespace virtualcam
