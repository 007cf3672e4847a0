#include "camera/VFrames.h"

#include <mmsystem.h>
#include <dshow.h>

#include <exception>
#include <utility>

#include "camera/HResultLog.h"
#include "ui/Application.h"
#include "ui/MessageWindow.h"

namespace {

std::uint32_t SystemClock() { return timeGetTime(); }

// The four characters of a compression code in memory order, read in the
// system's ANSI code page; "RGB" for 0.
UnicodeString FourCCText(std::uint32_t fourCC) {
  if (fourCC == 0) return L"RGB";
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
  wchar_t text[8] = {};
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes, 4, text, 8);
  return UnicodeString(text, n > 0 ? static_cast<size_t>(n) : 0);
}

// Holds the newest ring entry for as long as it is read.
class TRingHold {
 public:
  explicit TRingHold(frames::TFrameRing& ring) : ring_(ring), view_(ring.Acquire()) {}
  ~TRingHold() { ring_.Release(); }
  TRingHold(const TRingHold&) = delete;
  TRingHold& operator=(const TRingHold&) = delete;
  const frames::TFrameRing::TView& View() const { return view_; }

 private:
  frames::TFrameRing& ring_;
  frames::TFrameRing::TView view_;
};

}  // namespace

TVideoImage::TVideoImage(TCaptureBackend backend, TClock clock)
    : backend_(std::move(backend)), clock_(clock ? clock : SystemClock) {
  fBitmap.SetPixelFormat(pf24bit);
  fMessageHWND = AllocateHWnd([this](TMessage& message) { MessageWindowProc(message); });
}

TVideoImage::~TVideoImage() {
  // The graph writes into the ring and posts to the hidden window: it must
  // not outlive them, not even while a property call of it runs.
  if (fInnermostCall) {
    OrphanGraph();
  } else if (VideoSample) {
    VideoStop();
  }
  fDisplayCanvas = nullptr;
  // Frame messages still queued are dropped with the window; the ring
  // frees its buffers (entries 2, 1, 0) after this.
  DeallocateHWnd(fMessageHWND);
}

void TVideoImage::OrphanGraph() {
  if (VideoSample) {
    // Once these return, no frame callback runs and no event is announced.
    VideoSample->SetCallBack(nullptr);
    LogHResult(L"~TVideoImage", L"NotifyEventsTo", VideoSample->NotifyEventsTo(nullptr, 0));
  }
  TPropertyCallFrame* frame = fInnermostCall;
  for (;; frame = frame->Outer) {
    frame->Destroyed = true;
    if (!frame->Outer) break;
  }
  // The outermost call's graph method returns last: the graph goes then.
  frame->Orphan = std::move(VideoSample);
  fVideoRunning = false;
}

void TVideoImage::MessageWindowProc(TMessage& message) {
  if (message.Msg == MsgNewFrame) {
    HandleNewFrame();
    return;
  }
  if (message.Msg == WM_GRAPHNOTIFY) {
    HandleGraphEvents();
    return;
  }
  message.Result = DefWindowProcW(fMessageHWND, message.Msg, message.WParam, message.LParam);
}

void TVideoImage::HandleNewFrame() {
  // Taken from the queue: the next frame may be posted.
  fFramePending.store(false, std::memory_order_release);
  if (fBusy) {
    // A message loop running inside the handling of the previous frame.
    fSkipCnt.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Posted for a frame of an earlier capture: this one has none yet.
  if (ring_.Sequence() == fStartSequence) return;
  fBusy = true;
  try {
    // The entry handed to the handler stays unchanged until it returns.
    TRingHold hold(ring_);
    PaintOnDisplayCanvas();
    if (OnNewVideoFrame) OnNewVideoFrame(this, fWidth, fHeight, hold.View().Data);
  } catch (...) {
    Application->HandleException(this);
  }
  fBusy = false;
}

// Takes every waiting event of the graph. One that says the capture cannot
// go on (the device removed, the stream aborted) stops the capture, then
// tells the owner. Events of a graph already released are gone with it.
void TVideoImage::HandleGraphEvents() {
  bool lost = false;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (VideoSample && VideoSample->NextEvent(code, param1, param2) == S_OK) {
    // EC_DEVICE_LOST's second parameter is 1 when the device came back.
    if ((code == EC_DEVICE_LOST && param2 == 0) || code == EC_ERRORABORT || code == EC_ERRORABORTEX ||
        code == EC_STREAM_ERROR_STOPPED)
      lost = true;
  }
  if (!lost || !VideoSample) return;
  if (fInnermostCall) {
    fLostPending = true;
    return;
  }
  VideoStop();
  TellVideoLost();
}

void TVideoImage::TellVideoLost() {
  try {
    if (OnVideoLost) OnVideoLost(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

void TVideoImage::FrameArrived(std::uint8_t* pb, int& Size) noexcept {
  const int count = fFrameCnt.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::uint32_t now = clock_();
  if (count % 30 == 0) {
    const std::uint32_t last = f30FrameTick.load(std::memory_order_relaxed);
    // 30 frames within one millisecond keep the previous rate.
    if (last != 0 && now != last) f30FrameSpan.store(now - last, std::memory_order_relaxed);
    f30FrameTick.store(now, std::memory_order_relaxed);
  }
  // One frame message at a time, whatever the device's rate: while one
  // waits to be handled, frames are dropped, so a busy window's queue
  // never fills with them; a window that waits for messages gets the next
  // frame however long the device took for it.
  if (fFramePending.exchange(true, std::memory_order_acq_rel)) {
    fSkipCnt.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (!ring_.Publish(pb, Size) || !PostMessageW(fMessageHWND, MsgNewFrame, static_cast<WPARAM>(Size), 0)) {
    fFramePending.store(false, std::memory_order_release);
    fSkipCnt.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  Sleep(0);
}

double TVideoImage::FramesPerSecond() const {
  const std::uint32_t span = f30FrameSpan.load(std::memory_order_relaxed);
  return span == 0 ? 0.0 : 30000.0 / static_cast<double>(span);
}

void TVideoImage::GetListOfDevices(TStringList& DeviceList) {
  DeviceList.Clear();
  if (backend_.ListDevices) LogHResult(L"GetListOfDevices", L"ListVideoDevices", backend_.ListDevices(DeviceList));
}

void TVideoImage::InstallCallBack() {
  VideoSample->SetCallBack([this](BYTE* pb, int& size) { FrameArrived(pb, size); });
}

bool TVideoImage::ReadFormat() {
  int width = 0, height = 0;
  std::uint32_t fourCC = 0;
  if (LogFailed(L"ReadFormat", L"GetStreamInfo", VideoSample->GetStreamInfo(width, height, fourCC))) return false;
  if (width < 0 || height < 0 || width > frames::MaxFrameSide || height > frames::MaxFrameSide) return false;
  fBitmap.SetPixelFormat(pf24bit);
  fBitmap.SetSize(width, height);
  fWidth = width;
  fHeight = height;
  fFourCC = fourCC;
  fImageUnpacked = false;
  return true;
}

int TVideoImage::VideoStart(const UnicodeString& DeviceName, std::uintptr_t ApplicationMainFormHandle) {
  if (fInnermostCall) return 1;
  // The old capture stops first, so its streaming thread cannot count
  // into the new one's figures.
  if (VideoSample) VideoStop();
  // Its picture is not this capture's: neither the converted one nor its
  // frames in the ring, nor the frame messages still queued for them.
  fStartSequence = ring_.Sequence();
  // No graph writes now. The frame messages still queued are taken out,
  // and the flag that one waits is cleared with them: a message that a
  // loop removed without dispatching it (a host's own loop can) would
  // otherwise hold back every frame of this capture too.
  MSG queued;
  while (fMessageHWND && PeekMessageW(&queued, fMessageHWND, MsgNewFrame, MsgNewFrame, PM_REMOVE)) {
  }
  fFramePending.store(false, std::memory_order_release);
  fBitmap.SetSize(0, 0);
  fSkipCnt = 0;
  fFrameCnt = 0;
  f30FrameTick = 0;
  f30FrameSpan = 0;
  fImageUnpacked = false;
  HRESULT created = E_FAIL;
  HRESULT started = E_FAIL;
  try {
    if (backend_.Create)
      VideoSample = backend_.Create(reinterpret_cast<HWND>(ApplicationMainFormHandle), false, 0, created);
    if (VideoSample && !LogFailed(L"VideoStart", L"capture graph constructor", created)) {
      UnicodeString selected;
      started = VideoSample->StartVideo(DeviceName, false, selected);
    }
  } catch (...) {
    started = E_FAIL;
  }
  if (!VideoSample || FAILED(created) || LogFailed(L"VideoStart", L"StartVideo", started)) {
    VideoStop();
    return 1;
  }
  bool formatRead = false;
  try {
    formatRead = ReadFormat();
  } catch (...) {
    formatRead = false;
  }
  if (!formatRead) {
    VideoStop();
    return 1;
  }
  InstallCallBack();
  // The graph's events come to the hidden window, whose thread handles them.
  LogHResult(L"VideoStart", L"NotifyEventsTo", VideoSample->NotifyEventsTo(fMessageHWND, WM_GRAPHNOTIFY));
  fVideoRunning = true;
  return 0;
}

void TVideoImage::VideoStop() {
  f30FrameSpan = 0;
  if (!VideoSample) return;
  if (fInnermostCall) {
    fStopPending = true;
    return;
  }
  try {
    VideoSample.reset();
  } catch (...) {
  }
  VideoSample.reset();
  fVideoRunning = false;
}

void TVideoImage::VideoPause() {
  if (VideoSample) LogHResult(L"VideoPause", L"PauseVideo", VideoSample->PauseVideo());
}

void TVideoImage::VideoResume() {
  if (VideoSample) LogHResult(L"VideoResume", L"ResumeVideo", VideoSample->ResumeVideo());
}

bool TVideoImage::IsPaused() const { return VideoSample && VideoSample->PlayState() == PS_Paused; }

bool TVideoImage::PropertyCall(const wchar_t* step, const wchar_t* call, HRESULT (TCaptureGraph::*show)()) {
  TPropertyCallFrame frame;
  frame.Outer = fInnermostCall;
  fInnermostCall = &frame;
  TCaptureGraph* graph = VideoSample.get();
  std::exception_ptr error;
  try {
    LogHResult(step, call, (graph->*show)());
  } catch (...) {
    error = std::current_exception();
  }
  if (frame.Destroyed) {
    // This object is gone: nothing of it is touched. The outermost call
    // releases the graph when it leaves.
    if (error) std::rethrow_exception(error);
    return false;
  }
  fInnermostCall = frame.Outer;
  if (!fInnermostCall) {
    const bool lost = std::exchange(fLostPending, false);
    if (std::exchange(fStopPending, false) || lost) VideoStop();
    if (lost) TellVideoLost();
  }
  if (error) std::rethrow_exception(error);
  return VideoSample != nullptr;
}

void TVideoImage::ShowProperty() {
  if (VideoSample) PropertyCall(L"ShowProperty", L"ShowPropertyDialog", &TCaptureGraph::ShowPropertyDialog);
}

void TVideoImage::ShowProperty_Stream() {
  if (!VideoSample) return;
  if (!PropertyCall(L"ShowProperty_Stream", L"ShowPropertyDialog_CaptureStream",
                    &TCaptureGraph::ShowPropertyDialog_CaptureStream))
    return;
  if (!ReadFormat()) {
    VideoStop();
    return;
  }
  // Frames of the old format still in the ring, and their queued messages,
  // would be read as frames of the new one: they are dropped.
  fStartSequence = ring_.Sequence();
  InstallCallBack();
}

HRESULT TVideoImage::ShowVfWCaptureDlg() { return VideoSample ? VideoSample->ShowVfWCaptureDlg() : S_FALSE; }

void TVideoImage::GetListOfSupportedVideoSizes(TStringList& VidSize) {
  if (VideoSample)
    VideoSample->GetListOfVideoSizes(VidSize);
  else
    VidSize.Clear();
}

void TVideoImage::SetResolutionByIndex(int Index) {
  if (!VideoSample) return;
  LogHResult(L"SetResolutionByIndex", L"SetVideoSizeByListIndex", VideoSample->SetVideoSizeByListIndex(Index));
  if (ReadFormat()) fStartSequence = ring_.Sequence();  // frames of the old size are not read as new ones
}

HRESULT TVideoImage::GetVideoPropertySettings(TVideoProperty VP, int& MinVal, int& MaxVal, int& StepSize,
                                              int& Default, int& Actual, bool& AutoMode) {
  auto preset = [&] {
    MinVal = -1;
    MaxVal = -1;
    StepSize = 0;
    Default = 0;
    Actual = 0;
    AutoMode = true;
  };
  preset();
  if (!VideoSample) return S_FALSE;
  int flags = 0;
  const HRESULT hr =
      VideoSample->GetVideoPropAmpEx(MapVideoProperty(VP), MinVal, MaxVal, StepSize, Default, flags, Actual);
  if (LogFailed(L"GetVideoPropertySettings", L"GetVideoPropAmpEx", hr)) {
    preset();
    return hr;
  }
  // 1 is the flag for automatic control, 2 for manual control.
  AutoMode = flags != 1;
  return hr;
}

HRESULT TVideoImage::SetVideoPropertySettings(TVideoProperty VP, int Actual, bool AutoMode) {
  if (!VideoSample) return S_OK;
  return VideoSample->SetVideoPropAmpEx(MapVideoProperty(VP), AutoMode ? 2 : 1, Actual);
}

// --- Conversion ---

void TVideoImage::PrepareYuvTables() {
  if (fYUY2TablesPrepared) return;
  tables_ = std::make_unique<frames::TYuvTables>();
  frames::PrepareYuvTables(*tables_);
  converter_ = std::make_unique<frames::TYuvConverter>(*tables_);
  fYUY2TablesPrepared = true;
}

void TVideoImage::PaintOnDisplayCanvas() {
  if (!fDisplayCanvas) return;
  UnpackNewest();
  if (fDisplayCanvas->LockCount() != 0) return;  // drawn on elsewhere: skip this frame
  fDisplayCanvas->Lock();
  try {
    fDisplayCanvas->Draw(0, 0, &fBitmap);
  } catch (...) {
    fDisplayCanvas->Unlock();
    throw;
  }
  fDisplayCanvas->Unlock();
}

void TVideoImage::GetBitmap(TBitmap& BMP) {
  UnpackNewest();
  BMP.Assign(fBitmap);
}

void TVideoImage::UnpackNewest() {
  TRingHold hold(ring_);
  const frames::TFrameRing::TView& view = hold.View();
  // No frame yet, or only frames of an earlier capture.
  if (!view.Data || view.Sequence == fStartSequence) return;
  if (fImageUnpacked && fUnpackedSequence == view.Sequence) return;
  try {
    UnpackFrame(view.Size, view.Data);
    fImageUnpacked = true;
    fUnpackedSequence = view.Sequence;
  } catch (...) {
    // The bitmap keeps what it held; the next request converts again.
    fImageUnpacked = false;
  }
}

void TVideoImage::UnpackFrame(int size, const std::uint8_t* data) {
  if (!data) return;
  const frames::TFrameFormat* format = frames::FindFrameFormat(fFourCC);
  const bool bitmapMatches = fBitmap.Width() == fWidth && fBitmap.Height() == fHeight;
  if (!format || !bitmapMatches) {
    DrawUnknown(size);
    return;
  }
  if (format->Layout == frames::TFrameLayout::Jpeg) {
    try {
      MemStream.Clear();
      MemStream.Write(data, static_cast<size_t>(size));
      MemStream.SetPosition(0);
      // Decoded straight into the picture (drawing a picture of its size
      // at (0, 0) would only copy it). A picture of another size than the
      // format's is refused from its headers, before memory is taken for
      // it; damage that libjpeg only warns about still gives the picture.
      JPG.DecodeInto(MemStream.Bytes().data(), MemStream.Bytes().size(), fBitmap);
    } catch (...) {
      DrawUnknown(size);
    }
    return;
  }
  if (frames::RequiredFrameBytes(*format, fWidth, fHeight) != size || fBitmap.Empty()) {
    DrawUnknown(size);
    return;
  }
  const frames::TPictureRows out{fBitmap.ScanLine(0), -static_cast<std::ptrdiff_t>(fBitmap.RowBytes()), fWidth,
                                 fHeight};
  switch (format->Layout) {
    case frames::TFrameLayout::Rgb24BottomUp:
      frames::CopyRgb24(data, out);
      break;
    case frames::TFrameLayout::Planar420:
      PrepareYuvTables();
      converter_->ConvertPlanarYuv420(data, format->VFirst, out);
      break;
    case frames::TFrameLayout::Packed422:
      PrepareYuvTables();
      converter_->ConvertPackedYuv422(data, out);
      break;
    case frames::TFrameLayout::Jpeg:
      break;
  }
}

void TVideoImage::DrawUnknown(int size) {
  TCanvas& canvas = fBitmap.Canvas();
  canvas.TextOut(0, 0, L"Unknown compression");
  const int h = canvas.TextHeight(L"X");
  canvas.TextOut(0, h, L"DataSize: " + IntToStr(size) + L"  FourCC: " + FourCCText(fFourCC));
}
