#pragma once
// Media types and frame contents of the virtual camera's formats.

#include <windows.h>
#include <dshow.h>

#include <vector>

#include "VirtualCamConfig.h"

namespace virtualcam {

// The bytes of one frame in spec's format; for MJPG the JPEG file of the
// pattern, followed by zeros up to the format's sample size.
std::vector<BYTE> MakeFrame(const FormatSpec& spec, int instance);

// Size of one sample of the format (the upper bound for MJPG).
long SampleSize(const FormatSpec& spec);

// Fills mt (whose contents the caller owns afterwards, format block in task
// memory) with the VIDEOINFOHEADER media type of spec.
HRESULT FillMediaType(const FormatSpec& spec, AM_MEDIA_TYPE& mt);

// The index in kFormats of the format that mt describes (subtype, width and
// height; a partial type, with a null subtype or format, matches on what it
// gives), or -1.
int MatchFormat(const AM_MEDIA_TYPE& mt);
bool FormatMatches(const AM_MEDIA_TYPE& mt, int index);

// The index of the format named by the process's kFormatVariable, or -1.
int FormatFromEnvironment();

// The device loss asked for by the process's kLossVariable: the event code
// and the frame after which it comes; false when none is asked for.
bool LossFromEnvironment(long& code, LONGLONG& afterFrames);

// The stalls asked for by the process's kStallVariable.
struct StallPlan {
  DWORD MinMs = 0;
  DWORD MaxMs = 0;
  bool EveryFrame = false;
  std::vector<LONGLONG> BeforeFrames;  // when not EveryFrame; each taken once
  // The wait before frame n, in milliseconds (0: none).
  DWORD TakeWaitBefore(LONGLONG frame);
};
// False (and an empty plan) when none is asked for.
bool StallsFromEnvironment(StallPlan& plan);

// Fills caps for spec.
void FillCaps(const FormatSpec& spec, VIDEO_STREAM_CONFIG_CAPS& caps);

}  // namespace virtualcam
