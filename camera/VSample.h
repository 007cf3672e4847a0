#pragma once
// One DirectShow capture graph for one video input device: the device's
// capture filter, a sample grabber and a null renderer (or a video renderer
// in a window), connected by the capture graph builder. Every sample that
// the device delivers goes to the callback set with SetCallBack, on the
// graph's streaming thread.
//
// Everything here runs on the thread that created the object, which must
// have COM initialised; only the callback runs on the streaming thread.
// Operations report through their HRESULT and never show a message. A
// result of the platform can be S_FALSE where the call worked (IMediaControl
// Run answers S_FALSE while the graph gets going): test with FAILED/SUCCEEDED.

#include <vector>

#include "CaptureDevices.h"
#include "CaptureFormats.h"
#include "DShowIds.h"
#include "SampleGrabberCB.h"
#include "rtl/ComPtr.h"
#include "rtl/StringList.h"
#include "rtl/UnicodeString.h"

enum TPLAYSTATE { PS_Stopped = 0, PS_Paused = 1, PS_Running = 2 };

// Message that the graph's events are announced with to the creation window.
inline constexpr UINT WM_GRAPHNOTIFY = WM_APP + 1;

class TVideoSample {
 public:
  // Builds the graph's objects. WhichMethodToCallback: 0 = SampleCB,
  // 1 = BufferCB. HR receives the first failure, or SetNotifyWindow's result;
  // the object exists (and must be destroyed) either way.
  TVideoSample(HWND VideoCanvasHandle, bool ForceRGB, int WhichMethodToCallback, HRESULT& HR);
  // Stops and dismantles the graph. Returns only when no callback runs any
  // more and none will.
  ~TVideoSample();
  TVideoSample(const TVideoSample&) = delete;
  TVideoSample& operator=(const TVideoSample&) = delete;

  // Finds the device (see FindCaptureDevice), reads its formats, builds and
  // runs the graph. DeviceSelected receives the device's trimmed friendly
  // name. Fails with VFW_E_NO_CAPTURE_HARDWARE when no device matches.
  HRESULT StartVideo(const UnicodeString& CaptureDeviceName, bool Visible,
                     UnicodeString& DeviceSelected);
  // Builds and runs the graph again with the kept Visible.
  HRESULT RestartVideo();

  // From now on every sample goes to CB (an empty CB drops them, and returns
  // only when no callback runs any more). Safe while the graph runs. CB
  // runs on the streaming thread and must never wait for the creating
  // thread: stopping the graph and the destructor wait for CB.
  void SetCallBack(TVideoSampleCallBack CB);

  // The current capture format; the graph is stopped and run again. Width
  // and Height are 0 unless the format is FORMAT_VideoInfo; FourCC is the
  // format's biCompression (0 for uncompressed RGB), untouched otherwise.
  HRESULT GetStreamInfo(int& Width, int& Height, DWORD& FourCC);
  // The device's capture pin's IAMStreamConfig (cleared first).
  HRESULT GetCaptureIAMStreamConfig(ComPtr<IAMStreamConfig>& config);

  // PauseVideo: S_OK when paused already, S_FALSE when stopped.
  // ResumeVideo: S_OK when running already, S_FALSE when stopped.
  HRESULT PauseVideo();
  HRESULT ResumeVideo();
  // StopWhenReady, PS_Stopped, formats forgotten.
  HRESULT StopVideo();
  HRESULT SetPreviewState(bool nShow);
  TPLAYSTATE GetPlayState() const { return g_psCurrent; }
  TPLAYSTATE PlayState() const { return g_psCurrent; }

  // The device's property pages, captioned with its name in the graph.
  HRESULT ShowPropertyDialog();
  // The capture format's pages (graph stopped meanwhile).
  HRESULT ShowPropertyDialog_CaptureStream();
  // The device's own source dialog, when it has one (graph stopped meanwhile).
  HRESULT ShowVfWCaptureDlg();

  // One line per format, "640*480  (YUY2)", ascending by size; empty while
  // the graph is stopped.
  HRESULT GetListOfVideoSizes(TStringList& VidSize);
  // Switches to format ListIndex of that list; S_FALSE (nothing done) when
  // it is outside the list.
  HRESULT SetVideoSizeByListIndex(int ListIndex);
  // The sorted formats read by StartVideo (emptied by StopVideo).
  const std::vector<TFormatInfo>& Formats() const { return FormatArr; }

  // The device's VideoProcAmp setting Prop: range, step, default, flags and
  // current value. S_FALSE, outputs untouched, without a VideoProcAmp.
  HRESULT GetVideoPropAmpEx(VideoProcAmpProperty Prop, long& Min, long& Max, long& Step,
                            long& Default, long& Flags, long& Value);
  HRESULT SetVideoPropAmpEx(VideoProcAmpProperty Prop, long Flags, long Value);
  // AcPerCent := the current value as a percent of the range, or -1 when
  // the setting cannot be read.
  HRESULT GetVideoPropAmpPercent(VideoProcAmpProperty Prop, int& AcPerCent);
  // Sets Prop to AcPerCent of its range (the default when outside 0..100),
  // cut down to a multiple of its step. Nothing when it cannot be read.
  void SetVideoPropAmpPercent(VideoProcAmpProperty Prop, int AcPerCent);

  // IKsPropertySet Get/Set of the device filter, unchanged. E_NOINTERFACE
  // when the device has none.
  HRESULT GetExProp(REFGUID guidPropSet, DWORD dwPropID, void* pInstanceData, DWORD cbInstanceData,
                    void* pPropData, DWORD cbPropData, DWORD& pcbReturned);
  HRESULT SetExProp(REFGUID guidPropSet, DWORD dwPropID, void* pInstanceData, DWORD cbInstanceData,
                    void* pPropData, DWORD cbPropData);

  // The video renderer's picture size (preview variant); 0, 0 otherwise.
  void GetVideoSize(int& Width, int& Height);
  // A copy of the grabber's buffered sample into Buffer (resized to fit).
  // Construction switches buffering off, so this fails unless a caller
  // switched it on.
  HRESULT GetImageBuffer(std::vector<BYTE>& Buffer);
  // Fits the preview window to the creation window's client area.
  void ResizeVideoWindow();

  // Announces the graph's events to Window with Message from now on, in
  // place of the creation window (null: to no window). E_NOINTERFACE
  // without the graph's event interface.
  HRESULT NotifyEventsTo(HWND Window, UINT Message);
  // Takes the oldest waiting event without waiting and frees what its
  // parameters hold: S_OK with an event, E_ABORT when none waits.
  HRESULT NextEvent(long& Code, LONG_PTR& Param1, LONG_PTR& Param2);

 private:
  HRESULT CreateGraphObjects(bool ForceRGB, int WhichMethodToCallback);
  HRESULT BuildAndRunGraph(bool Visible);
  HRESULT AttachPreviewWindow();
  HRESULT ShowObjectPropertyPages(IUnknown* object, const UnicodeString& caption);
  // IMediaControl Run and Stop, failures recorded under step.
  HRESULT RunGraph(const wchar_t* step);
  HRESULT StopGraph(const wchar_t* step);
  void DeleteCaptureGraph();
  void RemoveDownstreamFilters(IBaseFilter* filter);
  void ReleaseGraphCallbacks();

  HWND ghApp = nullptr;
  ComPtr<IVideoWindow> pIVideoWindow;
  ComPtr<IMediaControl> pIMediaControl;
  ComPtr<IMediaEventEx> pIMediaEventEx;
  ComPtr<IGraphBuilder> pIGraphBuilder;
  ComPtr<ICaptureGraphBuilder2> pICapGraphBuild2;
  TPLAYSTATE g_psCurrent = PS_Stopped;
  ComPtr<IBaseFilter> piBFSampleGrabber;
  ComPtr<IAMVideoProcAmp> pIAMVideoProcAmp;
  ComPtr<IBaseFilter> pIBFNullRenderer;
  ComPtr<IKsPropertySet> pIKsPropertySet;
  ComPtr<ISampleGrabber> pISampleGrabber;
  ComPtr<IBaseFilter> pIBFVideoSource;
  ComPtr<TSampleGrabberCB> SGrabberCB;     // the callback object
  ComPtr<TSampleGrabberCBInt> SGrabberCBInt;  // its interface, given to the grabber (_SGrabberCB, a name C++ reserves)
  bool fVisible = false;
  TVideoSampleCallBack CallBack;
  std::vector<TFormatInfo> FormatArr;
};
