#pragma once
// What the frame source (TVideoImage) needs of a capture graph: the
// operations of TVideoSample it calls and the way it makes one graph per
// capture. VideoSampleBackend() makes real graphs (TVideoSample behind
// this interface); tests give the frame source graphs of their own.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "camera/VSample.h"
#include "rtl/StringList.h"
#include "rtl/UnicodeString.h"

class TCaptureGraph {
 public:
  // Destroying the graph stops it; no callback runs after it has returned.
  virtual ~TCaptureGraph() = default;

  // May raise; the frame source counts that as a failure.
  virtual HRESULT StartVideo(const UnicodeString& CaptureDeviceName, bool Visible, UnicodeString& DeviceSelected) = 0;
  // Width and Height of the current format (0 when it is not a video-info
  // format), FourCC its compression code (left as given in that case).
  virtual HRESULT GetStreamInfo(int& Width, int& Height, std::uint32_t& FourCC) = 0;
  // From now on every sample goes to CB, on the graph's streaming thread.
  // An empty CB detaches: once it has returned, no callback runs.
  virtual void SetCallBack(TVideoSampleCallBack CB) = 0;
  virtual HRESULT PauseVideo() = 0;
  virtual HRESULT ResumeVideo() = 0;
  virtual TPLAYSTATE PlayState() const = 0;
  virtual HRESULT ShowPropertyDialog() = 0;
  virtual HRESULT ShowPropertyDialog_CaptureStream() = 0;
  virtual HRESULT ShowVfWCaptureDlg() = 0;
  virtual void GetListOfVideoSizes(TStringList& VidSize) = 0;
  virtual HRESULT SetVideoSizeByListIndex(int ListIndex) = 0;
  virtual HRESULT GetVideoPropAmpEx(long Prop, int& Min, int& Max, int& Step, int& Default, int& Flags,
                                    int& Actual) = 0;
  virtual HRESULT SetVideoPropAmpEx(long Prop, int Flags, int Value) = 0;
  // From now on the graph's events (a device lost, an aborted stream...)
  // are announced to Window with Message; a null Window stops that.
  virtual HRESULT NotifyEventsTo(HWND Window, UINT Message) = 0;
  // Takes the oldest waiting event: S_OK with one, a failure when none
  // waits. The parameters are the event's own (integers for the events the
  // frame source looks at).
  virtual HRESULT NextEvent(long& Code, LONG_PTR& Param1, LONG_PTR& Param2) = 0;
};

// How the frame source makes its graphs and lists the devices.
struct TCaptureBackend {
  // TVideoSample's constructor: HR receives its result; the graph is
  // returned (to be destroyed) even when HR is a failure.
  std::function<std::unique_ptr<TCaptureGraph>(HWND VideoCanvasHandle, bool ForceRGB, int WhichMethodToCallback,
                                               HRESULT& HR)>
      Create;
  // ListVideoDevices: clears the list and adds every device's friendly name.
  std::function<HRESULT(TStringList& List)> ListDevices;
};

// Real graphs: TVideoSample and ListVideoDevices.
TCaptureBackend VideoSampleBackend();
