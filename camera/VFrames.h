#pragma once
// TVideoImage: the camera library's frame source. It runs one capture at
// a time through a capture graph, takes every frame on the graph's
// streaming thread into a ring of three buffers, hands it to the window's
// thread through a message posted to a hidden window of its own, and
// converts the newest frame on demand into a 24-bit bitmap according to
// the frame's compression code.
//
// Every operation runs on the thread that made the object (it must run a
// message loop), except FrameArrived, which the graph calls on its
// streaming thread.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "camera/CaptureGraph.h"
#include "camera/Conversiones.h"
#include "camera/FrameRing.h"
#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "rtl/StringList.h"
#include "rtl/Streams.h"
#include "graphics/Canvas.h"
#include "ui/Controls.h"
#include "ui/Classes.h"

// Raised once for every frame message handled: the sender, the size of
// the current format and the newest frame's raw bytes, which stay valid
// until the handler returns.
using TNewVideoFrameEvent =
    std::function<void(TObject* Sender, int Width, int Height, const std::uint8_t* DataPtr)>;

enum TVideoProperty {
  VP_Brightness, VP_Contrast, VP_Hue, VP_Saturation, VP_Sharpness,
  VP_Gamma, VP_ColorEnable, VP_WhiteBalance, VP_BacklightCompensation, VP_Gain,
};

class TVideoImage : public TObject {
 public:
  // The new-frame message: WM_USER + 662. At most one is queued at a
  // time: a frame that arrives while one waits to be handled is dropped.
  static constexpr UINT MsgNewFrame = 1686;

  using TClock = std::uint32_t (*)();

  // backend makes the capture graphs; clock is timeGetTime unless a test
  // gives its own.
  explicit TVideoImage(TCaptureBackend backend = VideoSampleBackend(), TClock clock = nullptr);
  // Stops a capture that still runs, then releases everything. During a
  // property call the graph is cut off from this object at once (no frame
  // and no event reaches it any more) and released when the call returns.
  ~TVideoImage() override;

  void GetListOfDevices(TStringList& DeviceList);
  // 0 started, 1 failed (the capture is then stopped). The picture of an
  // earlier capture is dropped: until this capture's first frame the
  // bitmap is blank. Frame messages still queued are dropped too, and the
  // next frame is posted whatever became of the last one's message.
  // Refused (1, nothing changed) during a property call.
  int VideoStart(const UnicodeString& DeviceName, std::uintptr_t ApplicationMainFormHandle);
  // During a property call the stop is carried out when the call returns.
  void VideoStop();
  void VideoPause();
  void VideoResume();

  // Converts the newest frame unless the bitmap holds it already, then
  // makes BMP a copy of the picture.
  void GetBitmap(TBitmap& BMP);
  // Every handled frame is drawn on canvas (null: none). Not owned.
  void SetDisplayCanvas(TCanvas* Canvas) { fDisplayCanvas = Canvas; }

  // The property calls: modal pages owned by the window given to
  // VideoStart. While one runs, the capture it shows is not torn down: a
  // stop, or a loss of the device reported meanwhile, is carried out (and
  // told) when it returns.
  void ShowProperty();
  void ShowProperty_Stream();
  HRESULT ShowVfWCaptureDlg();
  void GetBrightnessSettings(int& /*Actual*/) {}
  void SetBrightnessSettings(int /*Actual*/) {}
  void GetListOfSupportedVideoSizes(TStringList& VidSize);
  void SetResolutionByIndex(int Index);
  HRESULT GetVideoPropertySettings(TVideoProperty VP, int& MinVal, int& MaxVal, int& StepSize, int& Default,
                                   int& Actual, bool& AutoMode);
  HRESULT SetVideoPropertySettings(TVideoProperty VP, int Actual, bool AutoMode);

  TNewVideoFrameEvent OnNewVideoFrame;
  // Raised on the window's thread when the graph reports that the device
  // went away or the stream broke off; the capture is stopped already.
  TNotifyEvent OnVideoLost;

  bool IsPaused() const;
  bool VideoRunning() const { return fVideoRunning; }
  int VideoWidth() const { return fWidth; }
  int VideoHeight() const { return fHeight; }
  std::uint32_t FourCC() const { return fFourCC; }
  double FramesPerSecond() const;
  int FramesSkipped() const { return fSkipCnt.load(std::memory_order_relaxed); }
  int FramesReceived() const { return fFrameCnt.load(std::memory_order_relaxed); }

  // The frame callback, on the graph's streaming thread: counts, drops the
  // frame while the previous frame's message waits to be handled, else
  // copies it into the ring and posts the new-frame message. Never waits
  // and never converts. Size is not changed.
  void FrameArrived(std::uint8_t* pb, int& Size) noexcept;

  HWND MessageWindow() const { return fMessageHWND; }
  // The ring, read-only, for diagnostics and tests.
  const frames::TFrameRing& Ring() const { return ring_; }

 private:
  void MessageWindowProc(TMessage& message);
  // Detaches the running graph from this object for a destructor that runs
  // during a property call, and hands it to the outermost call.
  void OrphanGraph();
  void HandleNewFrame();
  void HandleGraphEvents();
  void TellVideoLost();
  // Runs one property call of the graph, then what was deferred during it;
  // false when the capture has ended or this object was destroyed meanwhile
  // (nothing of it may be touched then).
  bool PropertyCall(const wchar_t* step, const wchar_t* call, HRESULT (TCaptureGraph::*show)());
  void PaintOnDisplayCanvas();
  void PrepareYuvTables();
  // Converts the newest ring entry into fBitmap unless it is there already.
  void UnpackNewest();
  void UnpackFrame(int size, const std::uint8_t* data);
  void DrawUnknown(int size);
  // Takes the current format from the graph; false when it cannot be read
  // or is not a sane size.
  bool ReadFormat();
  void InstallCallBack();
  static long MapVideoProperty(TVideoProperty VP) { return static_cast<long>(VP); }

  TCaptureBackend backend_;
  TClock clock_;
  std::unique_ptr<TCaptureGraph> VideoSample;
  bool fVideoRunning = false;
  bool fBusy = false;
  std::atomic<int> fSkipCnt{0};
  std::atomic<int> fFrameCnt{0};
  std::atomic<std::uint32_t> f30FrameTick{0};
  // Milliseconds the last 30 frames took; 0 = no rate yet.
  std::atomic<std::uint32_t> f30FrameSpan{0};
  int fWidth = 0;
  int fHeight = 0;
  std::uint32_t fFourCC = 0;
  TBitmap fBitmap;
  TCanvas* fDisplayCanvas = nullptr;
  frames::TFrameRing ring_;
  HWND fMessageHWND = nullptr;
  // A new-frame message is in the queue, not yet handled.
  std::atomic<bool> fFramePending{false};
  // Ring sequence number at the last VideoStart or format change: frames
  // up to it belong to an earlier capture or format.
  std::uint32_t fStartSequence = 0;
  // Property calls running, and what came during them. A destructor that
  // runs during one hands the graph to the call (Orphan) to release once
  // the graph's own call has returned.
  struct TPropertyCallFrame {
    TPropertyCallFrame* Outer = nullptr;
    bool Destroyed = false;
    std::unique_ptr<TCaptureGraph> Orphan;
  };
  TPropertyCallFrame* fInnermostCall = nullptr;
  bool fStopPending = false;
  bool fLostPending = false;
  std::unique_ptr<frames::TYuvTables> tables_;
  std::unique_ptr<frames::TYuvConverter> converter_;
  bool fYUY2TablesPrepared = false;
  TJPEGImage JPG;
  TMemoryStream MemStream;
  // fBitmap holds the frame of this ring sequence number (when valid).
  bool fImageUnpacked = false;
  std::uint32_t fUnpackedSequence = 0;
};
