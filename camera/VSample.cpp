/*
 * Builds a capture graph (device, sample grabber and, for a hidden picture, a null renderer) and
 * runs it so that every sample reaches the callback installed with SetCallBack. The constructor
 * creates the graph's objects, StartVideo finds the device, records its stream formats and
 * connects and runs the graph, and the destructor stops, dismantles and detaches it. g_psCurrent
 * holds the play state that pause, resume, stop and the size list go by. Methods that change the
 * format or show a page stop the graph first and run it again afterwards, whatever the step in
 * between returned.
 */
#include "VSample.h"

#include "CaptureDialogs.h"
#include "HResultLog.h"
#include "PictureSettings.h"

namespace {

// Task memory that the platform hands out and the caller frees.
struct PageList {
  CAUUID pages{0, nullptr};
  ~PageList() { CoTaskMemFree(pages.pElems); }
};

}  // namespace

TVideoSample::TVideoSample(HWND VideoCanvasHandle, bool ForceRGB, int WhichMethodToCallback,
                           HRESULT& HR) {
  // ghApp is kept for the whole life of the object: graph events are announced to it, the preview
  // window is owned and sized by it, and property pages are parented to it.
  ghApp = VideoCanvasHandle;
  try {
    HR = CreateGraphObjects(ForceRGB, WhichMethodToCallback);
  } catch (...) {
    // An exception never leaves the constructor; HR is then E_OUTOFMEMORY, and the caller learns
    // of every failure only through HR.
    HR = LogHResult(L"TVideoSample", L"CreateGraphObjects raised", E_OUTOFMEMORY);
  }
}

// Each step stops at the first failure and returns its HRESULT, so the objects made up to that
// step stay set and later ones stay empty; StartVideo and BuildAndRunGraph check the ones they
// need before using them.
HRESULT TVideoSample::CreateGraphObjects(bool ForceRGB, int WhichMethodToCallback) {
  const wchar_t* const step = L"CreateGraphObjects";
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC,
                                IID_PPV_ARGS(&pIGraphBuilder));
  if (LogFailed(step, L"CoCreateInstance(FilterGraph)", hr)) return hr;
  hr = CoCreateInstance(CLSID_VelkaroSampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                        IID_PPV_ARGS(&piBFSampleGrabber));
  if (LogFailed(step, L"CoCreateInstance(SampleGrabber)", hr)) return hr;
  hr = CoCreateInstance(CLSID_VelkaroNullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                        IID_PPV_ARGS(&pIBFNullRenderer));
  if (LogFailed(step, L"CoCreateInstance(NullRenderer)", hr)) return hr;
  hr = piBFSampleGrabber.As(pISampleGrabber);
  if (LogFailed(step, L"QueryInterface(ISampleGrabber)", hr)) return hr;

  // No copy of the samples: the callback gets the grabber's own buffer.
  LogHResult(step, L"ISampleGrabber::SetBufferSamples", pISampleGrabber->SetBufferSamples(FALSE));

  // The media type is set before any connection is made, so the grabber accepts only 24-bit RGB
  // video when the graph is built.
  if (ForceRGB) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    hr = pISampleGrabber->SetMediaType(&mt);
    if (LogFailed(step, L"ISampleGrabber::SetMediaType", hr)) return hr;
  }

  // The callback object is made once and then reused; SGrabberCBInt holds the same object through
  // the interface that the grabber is given.
  if (!SGrabberCB) {
    SGrabberCB = TSampleGrabberCB::Create();
    SGrabberCBInt = ComPtr<TSampleGrabberCBInt>(SGrabberCB.Get());
  }
  LogHResult(step, L"ISampleGrabber::SetCallback",
             pISampleGrabber->SetCallback(SGrabberCBInt.Get(), WhichMethodToCallback));

  hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC,
                        IID_PPV_ARGS(&pICapGraphBuild2));
  if (LogFailed(step, L"CoCreateInstance(CaptureGraphBuilder2)", hr)) return hr;
  hr = pIGraphBuilder.As(pIMediaControl);
  if (LogFailed(step, L"QueryInterface(IMediaControl)", hr)) return hr;
  hr = pIGraphBuilder.As(pIVideoWindow);
  if (LogFailed(step, L"QueryInterface(IVideoWindow)", hr)) return hr;
  hr = pIGraphBuilder.As(pIMediaEventEx);
  if (LogFailed(step, L"QueryInterface(IMediaEventEx)", hr)) return hr;
  // Graph events are announced to ghApp; nothing here handles them.
  return LogHResult(step, L"IMediaEventEx::SetNotifyWindow",
                    pIMediaEventEx->SetNotifyWindow(reinterpret_cast<OAHWND>(ghApp), WM_GRAPHNOTIFY, 0));
}

// Order matters here: the preview is stopped and the graph is stopped before the device filter is
// stopped and its downstream filters are removed.
TVideoSample::~TVideoSample() {
  // Steps that need a missing interface end the stopping quietly; the
  // callbacks are detached in any case.
  try {
    if (pIMediaControl) {
      SetPreviewState(false);
      LogHResult(L"~TVideoSample", L"IMediaControl::Stop", pIMediaControl->Stop());
      if (pIBFVideoSource) {
        LogHResult(L"~TVideoSample", L"IBaseFilter::Stop (device)", pIBFVideoSource->Stop());
        DeleteCaptureGraph();
      }
    }
  } catch (...) {
  }
  try {
    // Detaching the grabber's callback and the notify window comes after the graph is stopped; a
    // failure in the earlier block is swallowed, so this step still runs.
    ReleaseGraphCallbacks();
  } catch (...) {
  }
  // Whatever the graph did, no sample reaches a callback past this point.
  if (SGrabberCB) SGrabberCB->SampleGrabberCB().DetachCallBack();
  FormatArr.clear();
}

void TVideoSample::DeleteCaptureGraph() {
  LogHResult(L"DeleteCaptureGraph", L"IBaseFilter::Stop (device)", pIBFVideoSource->Stop());
  RemoveDownstreamFilters(pIBFVideoSource.Get());
}

// Walks the filter's pins depth first: a filter downstream of an output pin has its own downstream
// filters removed before both ends of the connection are broken and it is taken out of the graph.
void TVideoSample::RemoveDownstreamFilters(IBaseFilter* filter) {
  if (!filter || !pIGraphBuilder) return;
  const wchar_t* const step = L"RemoveDownstreamFilters";
  ComPtr<IEnumPins> pins;
  if (LogHResult(step, L"IBaseFilter::EnumPins", filter->EnumPins(&pins)) != S_OK || !pins) return;
  ComPtr<IPin> pin;
  ComPtr<IPin> other;
  while (LogHResult(step, L"IEnumPins::Next", pins->Next(1, &pin, nullptr)) == S_OK) {
    // An unconnected pin ends the walk (ConnectedTo is not S_OK then).
    if (LogHResult(step, L"IPin::ConnectedTo", pin->ConnectedTo(&other)) != S_OK) break;
    PIN_INFO info{};
    if (LogHResult(step, L"IPin::QueryPinInfo", other->QueryPinInfo(&info)) != S_OK) break;
    ComPtr<IBaseFilter> otherFilter;
    otherFilter.Attach(info.pFilter);  // QueryPinInfo added a reference
    // Only a connection to an input pin leads downstream; pins that feed this filter are left as
    // they are.
    if (info.dir == PINDIR_INPUT) {
      RemoveDownstreamFilters(otherFilter.Get());
      LogHResult(step, L"IGraphBuilder::Disconnect (downstream pin)", pIGraphBuilder->Disconnect(other.Get()));
      LogHResult(step, L"IGraphBuilder::Disconnect (own pin)", pIGraphBuilder->Disconnect(pin.Get()));
      LogHResult(step, L"IGraphBuilder::RemoveFilter", pIGraphBuilder->RemoveFilter(otherFilter.Get()));
    }
  }
}

void TVideoSample::ReleaseGraphCallbacks() {
  const wchar_t* const step = L"ReleaseGraphCallbacks";
  // Clearing the callback uses BufferCB's selector, 1; with a null object the selector makes no
  // difference.
  if (pISampleGrabber) LogHResult(step, L"ISampleGrabber::SetCallback", pISampleGrabber->SetCallback(nullptr, 1));
  if (pIMediaControl) LogHResult(step, L"IMediaControl::StopWhenReady", pIMediaControl->StopWhenReady());
  g_psCurrent = PS_Stopped;
  if (pIMediaEventEx)
    LogHResult(step, L"IMediaEventEx::SetNotifyWindow", pIMediaEventEx->SetNotifyWindow(0, WM_GRAPHNOTIFY, 0));
  if (pIVideoWindow) {
    // A video window is hidden and given up before its graph goes.
    LogHResult(step, L"IVideoWindow::put_Visible", pIVideoWindow->put_Visible(OAFALSE));
    LogHResult(step, L"IVideoWindow::put_Owner", pIVideoWindow->put_Owner(0));
  }
}

HRESULT TVideoSample::StartVideo(const UnicodeString& CaptureDeviceName, bool Visible,
                                 UnicodeString& DeviceSelected) {
  // The device from an earlier start is dropped before anything can fail, so a failed start leaves
  // no device for BuildAndRunGraph or the property calls.
  pIBFVideoSource.Reset();
  fVisible = Visible;
  if (!pICapGraphBuild2 || !pIGraphBuilder) return E_POINTER;
  const wchar_t* const step = L"StartVideo";
  HRESULT hr = pICapGraphBuild2->SetFiltergraph(pIGraphBuilder.Get());
  if (LogFailed(step, L"ICaptureGraphBuilder2::SetFiltergraph", hr)) return hr;
  try {
    hr = FindCaptureDevice(CaptureDeviceName, DeviceSelected, pIBFVideoSource);
  } catch (...) {
    hr = E_FAIL;
  }
  if (LogFailed(step, L"FindCaptureDevice", hr)) return hr;
  ComPtr<IAMStreamConfig> config;
  // FormatArr is filled only when the capture pin's stream configuration is found;
  // GetListOfVideoSizes and SetVideoSizeByListIndex read it by index.
  if (GetCaptureIAMStreamConfig(config) == S_OK) {
    try {
      EnumerateStreamFormats(config.Get(), FormatArr);  // its failures are recorded where they happen
    } catch (...) {
      FormatArr.clear();
    }
  }
  return BuildAndRunGraph(fVisible);
}

// Builds again with the Visible value of the last StartVideo.
HRESULT TVideoSample::RestartVideo() { return BuildAndRunGraph(fVisible); }

HRESULT TVideoSample::BuildAndRunGraph(bool Visible) {
  // A graph is never run without its device.
  if (!pIBFVideoSource) return VFW_E_NO_CAPTURE_HARDWARE;
  if (!pIGraphBuilder || !pICapGraphBuild2 || !pIMediaControl) return E_POINTER;
  const wchar_t* const step = L"BuildAndRunGraph";
  // A device without them leaves the fields empty.
  if (!pIAMVideoProcAmp) LogHResult(step, L"QueryInterface(IAMVideoProcAmp)", pIBFVideoSource.As(pIAMVideoProcAmp));
  if (!pIKsPropertySet) LogHResult(step, L"QueryInterface(IKsPropertySet)", pIBFVideoSource.As(pIKsPropertySet));

  HRESULT hr = pIGraphBuilder->AddFilter(pIBFVideoSource.Get(), L"Video Capture");
  if (LogFailed(step, L"IGraphBuilder::AddFilter(Video Capture)", hr)) return hr;
  hr = pIGraphBuilder->AddFilter(piBFSampleGrabber.Get(), L"Sample Grabber");
  if (LogFailed(step, L"IGraphBuilder::AddFilter(Sample Grabber)", hr)) return hr;
  // A visible graph has no null renderer: RenderStream is given no sink and renders the stream to
  // a renderer of its own choosing, whose window AttachPreviewWindow then takes over.
  if (!Visible) {
    hr = pIGraphBuilder->AddFilter(pIBFNullRenderer.Get(), L"Null Renderer");
    if (LogFailed(step, L"IGraphBuilder::AddFilter(Null Renderer)", hr)) return hr;
  }
  try {
    hr = pICapGraphBuild2->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                        pIBFVideoSource.Get(), piBFSampleGrabber.Get(),
                                        Visible ? nullptr : pIBFNullRenderer.Get());
  } catch (...) {
    hr = -1;
  }
  if (LogFailed(step, L"ICaptureGraphBuilder2::RenderStream", hr)) return hr;
  if (Visible) {
    hr = AttachPreviewWindow();
    if (LogFailed(step, L"AttachPreviewWindow", hr)) return hr;
  }
  hr = LogHResult(step, L"IMediaControl::Run", pIMediaControl->Run());
  // The state is recorded as running whatever Run returned; the returned HRESULT carries a failure
  // to the caller.
  g_psCurrent = PS_Running;
  return hr;
}

// The owner and child style are set before sizing and showing, so the video window first appears
// inside ghApp rather than as a window of its own.
HRESULT TVideoSample::AttachPreviewWindow() {
  const wchar_t* const step = L"AttachPreviewWindow";
  HRESULT hr = pIVideoWindow->put_Owner(reinterpret_cast<OAHWND>(ghApp));
  if (LogFailed(step, L"IVideoWindow::put_Owner", hr)) return hr;
  hr = pIVideoWindow->put_WindowStyle(WS_CHILD | WS_CLIPCHILDREN);
  if (LogFailed(step, L"IVideoWindow::put_WindowStyle", hr)) return hr;
  ResizeVideoWindow();
  return LogHResult(step, L"IVideoWindow::put_Visible", pIVideoWindow->put_Visible(OATRUE));
}

void TVideoSample::ResizeVideoWindow() {
  if (!pIVideoWindow) return;
  RECT client{};
  // The video fills the whole client area of ghApp, from its top left corner.
  GetClientRect(ghApp, &client);
  LogHResult(L"ResizeVideoWindow", L"IVideoWindow::SetWindowPosition",
             pIVideoWindow->SetWindowPosition(0, 0, client.right, client.bottom));
}

// Redirects the graph's event notices to Window, replacing the window that CreateGraphObjects set;
// a null window stops the notices.
HRESULT TVideoSample::NotifyEventsTo(HWND Window, UINT Message) {
  if (!pIMediaEventEx) return E_NOINTERFACE;
  return LogHResult(L"NotifyEventsTo", L"IMediaEventEx::SetNotifyWindow",
                    pIMediaEventEx->SetNotifyWindow(reinterpret_cast<OAHWND>(Window), static_cast<long>(Message), 0));
}

// Takes one event without waiting (timeout 0). Any result that is not S_OK but not a failure is
// returned as E_ABORT, so a caller that loops while the result is S_OK stops at the end of the
// queue or at the first error.
HRESULT TVideoSample::NextEvent(long& Code, LONG_PTR& Param1, LONG_PTR& Param2) {
  if (!pIMediaEventEx) return E_NOINTERFACE;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  const HRESULT hr = pIMediaEventEx->GetEvent(&code, &param1, &param2, 0);
  // E_ABORT: no event waits, the usual end of the queue.
  if (hr != E_ABORT) LogHResult(L"NextEvent", L"IMediaEventEx::GetEvent", hr);
  if (hr != S_OK) return FAILED(hr) ? hr : E_ABORT;
  // The parameters are copied out after FreeEventParams; the caller is given them only as numbers
  // and must not use them as pointers that the event owned.
  LogHResult(L"NextEvent", L"IMediaEventEx::FreeEventParams", pIMediaEventEx->FreeEventParams(code, param1, param2));
  Code = code;
  Param1 = param1;
  Param2 = param2;
  return S_OK;
}

// A copy is kept in CallBack and the callback object receives the other; that object keeps every
// callback it was given alive until it is destroyed, so replacing one here never frees one that a
// sample may still be inside.
void TVideoSample::SetCallBack(TVideoSampleCallBack CB) {
  CallBack = CB;
  if (SGrabberCB) SGrabberCB->SampleGrabberCB().SetCallBack(std::move(CB));
}

HRESULT TVideoSample::RunGraph(const wchar_t* step) {
  return pIMediaControl ? LogHResult(step, L"IMediaControl::Run", pIMediaControl->Run()) : E_POINTER;
}

HRESULT TVideoSample::StopGraph(const wchar_t* step) {
  return pIMediaControl ? LogHResult(step, L"IMediaControl::Stop", pIMediaControl->Stop()) : E_POINTER;
}

// config is emptied first and set only on success, so on any failure the caller's pointer is null;
// both the builder and the device are needed.
HRESULT TVideoSample::GetCaptureIAMStreamConfig(ComPtr<IAMStreamConfig>& config) {
  config.Reset();
  if (!pICapGraphBuild2 || !pIBFVideoSource) return E_POINTER;
  ComPtr<IAMStreamConfig> found;
  const HRESULT hr = pICapGraphBuild2->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                                     pIBFVideoSource.Get(), IID_PPV_ARGS(&found));
  if (!LogFailed(L"GetCaptureIAMStreamConfig", L"ICaptureGraphBuilder2::FindInterface", hr)) config = std::move(found);
  return hr;
}

// The format is read with the graph and device stopped, and both are run again afterwards. Width
// and Height stay 0 when the format cannot be read or ReadVideoInfo refuses it, even though the
// HRESULT of GetFormat, possibly S_OK, is returned.
HRESULT TVideoSample::GetStreamInfo(int& Width, int& Height, DWORD& FourCC) {
  Width = 0;
  Height = 0;
  const wchar_t* const step = L"GetStreamInfo";
  StopGraph(step);
  if (pIBFVideoSource) LogHResult(step, L"IBaseFilter::Stop (device)", pIBFVideoSource->Stop());
  ComPtr<IAMStreamConfig> config;
  HRESULT hr = GetCaptureIAMStreamConfig(config);
  if (hr == S_OK) {
    AM_MEDIA_TYPE* returned = nullptr;
    hr = config->GetFormat(&returned);
    MediaTypePtr mt(returned);
    if (!LogFailed(step, L"IAMStreamConfig::GetFormat", hr) && mt) {
      int width = 0;
      int height = 0;
      DWORD fourcc = 0;
      if (ReadVideoInfo(*mt, width, height, fourcc)) {
        Width = width;
        Height = height;
        FourCC = fourcc;
      }
    }
  }
  // The device filter is run directly, then the whole graph.
  if (pIBFVideoSource) LogHResult(step, L"IBaseFilter::Run (device)", pIBFVideoSource->Run(0));
  RunGraph(step);
  return hr;
}

// Pausing works only from running: paused returns S_OK with no change, and stopped returns
// S_FALSE. The state changes only when Pause succeeds.
HRESULT TVideoSample::PauseVideo() {
  switch (g_psCurrent) {
    case PS_Paused:
      return S_OK;
    case PS_Running: {
      if (!pIMediaControl) return E_POINTER;
      const HRESULT hr = pIMediaControl->Pause();
      if (!LogFailed(L"PauseVideo", L"IMediaControl::Pause", hr)) g_psCurrent = PS_Paused;
      return hr;
    }
    case PS_Stopped:
      break;
  }
  return S_FALSE;
}

// The mirror of PauseVideo: only a paused graph is run again, running gives S_OK and stopped gives
// S_FALSE.
HRESULT TVideoSample::ResumeVideo() {
  switch (g_psCurrent) {
    case PS_Running:
      return S_OK;
    case PS_Paused: {
      const HRESULT hr = RunGraph(L"ResumeVideo");
      if (SUCCEEDED(hr)) g_psCurrent = PS_Running;
      return hr;
    }
    case PS_Stopped:
      break;
  }
  return S_FALSE;
}

HRESULT TVideoSample::StopVideo() {
  const HRESULT hr =
      pIMediaControl ? LogHResult(L"StopVideo", L"IMediaControl::StopWhenReady", pIMediaControl->StopWhenReady())
                     : E_POINTER;
  // Clearing FormatArr here makes GetListOfVideoSizes return an empty list and
  // SetVideoSizeByListIndex return S_FALSE for every index until formats are enumerated again.
  g_psCurrent = PS_Stopped;
  FormatArr.clear();
  return hr;
}

// The state follows the request whatever Run or Stop returned. Without IMediaControl nothing is
// done, and S_OK is returned.
HRESULT TVideoSample::SetPreviewState(bool nShow) {
  if (!pIMediaControl) return S_OK;
  if (nShow) {
    if (g_psCurrent == PS_Running) return S_OK;
    const HRESULT hr = RunGraph(L"SetPreviewState");
    g_psCurrent = PS_Running;
    return hr;
  }
  const HRESULT hr = StopGraph(L"SetPreviewState");
  g_psCurrent = PS_Stopped;
  return hr;
}

HRESULT TVideoSample::ShowObjectPropertyPages(IUnknown* object, const UnicodeString& caption) {
  if (!object) return E_POINTER;
  const wchar_t* const step = L"ShowObjectPropertyPages";
  ComPtr<ISpecifyPropertyPages> specify;
  ComPtr<IUnknown> unknown(object);
  HRESULT hr = LogHResult(step, L"QueryInterface(ISpecifyPropertyPages)", unknown.As(specify));
  if (hr != S_OK) return hr;
  PageList list;
  hr = LogHResult(step, L"ISpecifyPropertyPages::GetPages", specify->GetPages(&list.pages));
  if (hr != S_OK) return hr;
  // An object that names no pages gives S_OK, and no frame is shown.
  if (list.pages.cElems == 0) return S_OK;
  return LogHResult(step, L"OleCreatePropertyFrame",
                    CaptureDialogSeam().ShowPropertyFrame(ghApp, caption, object, list.pages));
}

HRESULT TVideoSample::ShowPropertyDialog() {
  if (!pIBFVideoSource) return E_POINTER;
  FILTER_INFO info{};
  const HRESULT hr = pIBFVideoSource->QueryFilterInfo(&info);
  if (LogFailed(L"ShowPropertyDialog", L"IBaseFilter::QueryFilterInfo", hr)) return hr;
  ComPtr<IFilterGraph> graph;
  // Attaching takes over the reference that QueryFilterInfo added to the graph, so it is released
  // when this method returns; the filter's own name becomes the caption.
  graph.Attach(info.pGraph);  // QueryFilterInfo added a reference
  return ShowObjectPropertyPages(pIBFVideoSource.Get(), info.achName);
}

// The graph is stopped while the stream page is open, because a format chosen there can only be
// set on a stopped pin, and it is run again on every path, even when the page could not be shown.
HRESULT TVideoSample::ShowPropertyDialog_CaptureStream() {
  const wchar_t* const step = L"ShowPropertyDialog_CaptureStream";
  StopGraph(step);
  ComPtr<IAMStreamConfig> config;
  HRESULT hr = GetCaptureIAMStreamConfig(config);
  if (hr == S_OK) hr = ShowObjectPropertyPages(config.Get(), L"");
  RunGraph(step);
  return hr;
}

HRESULT TVideoSample::ShowVfWCaptureDlg() {
  const wchar_t* const step = L"ShowVfWCaptureDlg";
  StopGraph(step);
  ComPtr<IAMVfwCaptureDialogs> dialogs;
  HRESULT hr = E_POINTER;
  // The dialogs interface is looked for on the capture pin first, then on the capture builder and
  // then on the graph; each lookup runs only while the previous one has failed.
  if (pICapGraphBuild2 && pIBFVideoSource) {
    hr = LogHResult(step, L"ICaptureGraphBuilder2::FindInterface",
                    pICapGraphBuild2->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                                    pIBFVideoSource.Get(), IID_PPV_ARGS(&dialogs)));
  }
  if (FAILED(hr) && pICapGraphBuild2)
    hr = LogHResult(step, L"ICaptureGraphBuilder2::QueryInterface", pICapGraphBuild2.As(dialogs));
  if (FAILED(hr) && pIGraphBuilder) hr = LogHResult(step, L"IGraphBuilder::QueryInterface", pIGraphBuilder.As(dialogs));
  if (SUCCEEDED(hr) && dialogs) {
    hr = LogHResult(step, L"IAMVfwCaptureDialogs::HasDialog", dialogs->HasDialog(VfwCaptureDialog_Source));
    // HasDialog returns S_FALSE when the device has no source dialog; only S_OK shows it.
    if (hr == S_OK)
      hr = LogHResult(step, L"IAMVfwCaptureDialogs::ShowDialog",
                      CaptureDialogSeam().ShowVfwDialog(dialogs.Get(), VfwCaptureDialog_Source, ghApp));
  }
  RunGraph(step);
  return hr;
}

HRESULT TVideoSample::GetListOfVideoSizes(TStringList& VidSize) {
  VidSize.Clear();
  // A stopped capture lists no sizes, even if formats were recorded.
  if (g_psCurrent == PS_Stopped) return S_OK;
  for (const TFormatInfo& format : FormatArr) VidSize.Add(FormatLine(format));
  return S_OK;
}

HRESULT TVideoSample::SetVideoSizeByListIndex(int ListIndex) {
  // The index counts lines of the list from GetListOfVideoSizes; an index out of range returns
  // S_FALSE before the graph is touched.
  if (ListIndex < 0 || ListIndex >= int(FormatArr.size())) return S_FALSE;
  const wchar_t* const step = L"SetVideoSizeByListIndex";
  StopGraph(step);
  ComPtr<IAMStreamConfig> config;
  HRESULT hr = GetCaptureIAMStreamConfig(config);
  if (SUCCEEDED(hr) && config) {
    int count = 0;
    int capsSize = 0;
    LogHResult(step, L"IAMStreamConfig::GetNumberOfCapabilities", config->GetNumberOfCapabilities(&count, &capsSize));
    // The caps buffer is never smaller than VIDEO_STREAM_CONFIG_CAPS: a reported size of -1
    // becomes 0, and sizeof(VIDEO_STREAM_CONFIG_CAPS) is used instead.
    std::vector<BYTE> caps(std::max<size_t>(sizeof(VIDEO_STREAM_CONFIG_CAPS), size_t(std::max(capsSize, 0))));
    AM_MEDIA_TYPE* returned = nullptr;
    // OIndex is the capability number that the list line came from; the media type of that
    // capability is set as the pin's format as it stands.
    hr = config->GetStreamCaps(FormatArr[ListIndex].OIndex, &returned, caps.data());
    MediaTypePtr mt(returned);
    if (!LogFailed(step, L"IAMStreamConfig::GetStreamCaps", hr) && mt)
      hr = LogHResult(step, L"IAMStreamConfig::SetFormat", config->SetFormat(mt.get()));
  }
  RunGraph(step);
  return hr;
}

HRESULT TVideoSample::GetVideoPropAmpEx(VideoProcAmpProperty Prop, long& Min, long& Max,
                                        long& Step, long& Default, long& Flags, long& Value) {
  // S_FALSE without the interface leaves every output as the caller had it.
  if (!pIAMVideoProcAmp) return S_FALSE;
  LONG min = 0, max = 0, step = 0, def = 0, flags = 0;
  HRESULT hr = LogHResult(L"GetVideoPropAmpEx", L"IAMVideoProcAmp::GetRange",
                          pIAMVideoProcAmp->GetRange(Prop, &min, &max, &step, &def, &flags));
  Min = min;
  Max = max;
  Step = step;
  Default = def;
  Flags = flags;
  // Until Get succeeds, the current value reads as the default and the flags as those from
  // GetRange; a failed Get leaves them so and returns its HRESULT.
  Value = def;
  if (hr == S_OK) {
    LONG value = def;
    LONG currentFlags = flags;
    hr = pIAMVideoProcAmp->Get(Prop, &value, &currentFlags);
    if (!LogFailed(L"GetVideoPropAmpEx", L"IAMVideoProcAmp::Get", hr)) {
      Value = value;
      Flags = currentFlags;
    }
  }
  return hr;
}

HRESULT TVideoSample::SetVideoPropAmpEx(VideoProcAmpProperty Prop, long Flags, long Value) {
  if (!pIAMVideoProcAmp) return S_FALSE;
  return LogHResult(L"SetVideoPropAmpEx", L"IAMVideoProcAmp::Set", pIAMVideoProcAmp->Set(Prop, Value, Flags));
}

HRESULT TVideoSample::GetVideoPropAmpPercent(VideoProcAmpProperty Prop, int& AcPerCent) {
  long min = 0, max = 0, step = 0, def = 0, flags = 0, value = 0;
  const HRESULT hr = GetVideoPropAmpEx(Prop, min, max, step, def, flags, value);
  // -1 marks a percent that could not be read; any result but S_OK, S_FALSE included, gives it.
  AcPerCent = (hr == S_OK) ? ProcAmpPercent(min, max, value) : -1;
  return hr;
}

void TVideoSample::SetVideoPropAmpPercent(VideoProcAmpProperty Prop, int AcPerCent) {
  long min = 0, max = 0, step = 0, def = 0, flags = 0, value = 0;
  // The range is read first so that the percent can be scaled into it; the property keeps the
  // flags that were read with the range.
  if (GetVideoPropAmpEx(Prop, min, max, step, def, flags, value) != S_OK) return;
  LogHResult(L"SetVideoPropAmpPercent", L"IAMVideoProcAmp::Set",
             pIAMVideoProcAmp->Set(Prop, ProcAmpValueFromPercent(min, max, step, def, AcPerCent), flags));
}

HRESULT TVideoSample::GetExProp(REFGUID guidPropSet, DWORD dwPropID, void* pInstanceData,
                                DWORD cbInstanceData, void* pPropData, DWORD cbPropData,
                                DWORD& pcbReturned) {
  if (!pIKsPropertySet) return E_NOINTERFACE;
  return LogHResult(L"GetExProp", L"IKsPropertySet::Get",
                    pIKsPropertySet->Get(guidPropSet, dwPropID, pInstanceData, cbInstanceData, pPropData,
                                         cbPropData, &pcbReturned));
}

HRESULT TVideoSample::SetExProp(REFGUID guidPropSet, DWORD dwPropID, void* pInstanceData,
                                DWORD cbInstanceData, void* pPropData, DWORD cbPropData) {
  if (!pIKsPropertySet) return E_NOINTERFACE;
  return LogHResult(L"SetExProp", L"IKsPropertySet::Set",
                    pIKsPropertySet->Set(guidPropSet, dwPropID, pInstanceData, cbInstanceData, pPropData,
                                         cbPropData));
}

void TVideoSample::GetVideoSize(int& Width, int& Height) {
  Width = 0;
  Height = 0;
  ComPtr<IBasicVideo> basic;
  // Both sizes stay 0 unless the graph exposes IBasicVideo and reports a size.
  if (!pIGraphBuilder || LogFailed(L"GetVideoSize", L"QueryInterface(IBasicVideo)", pIGraphBuilder.As(basic))) return;
  long width = 0;
  long height = 0;
  if (!LogFailed(L"GetVideoSize", L"IBasicVideo::GetVideoSize", basic->GetVideoSize(&width, &height))) {
    Width = width;
    Height = height;
  }
}

HRESULT TVideoSample::GetImageBuffer(std::vector<BYTE>& Buffer) {
  if (!pISampleGrabber) return E_POINTER;
  long size = 0;
  // Called twice: first with a null buffer to learn the size in bytes, then to copy into a buffer
  // of that size; a size of 0 or less returns E_UNEXPECTED.
  HRESULT hr = LogHResult(L"GetImageBuffer", L"ISampleGrabber::GetCurrentBuffer (size)",
                          pISampleGrabber->GetCurrentBuffer(&size, nullptr));
  if (hr != S_OK) return hr;
  if (size <= 0) return E_UNEXPECTED;
  std::vector<BYTE> copy(static_cast<size_t>(size));
  hr = pISampleGrabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(copy.data()));
  if (!LogFailed(L"GetImageBuffer", L"ISampleGrabber::GetCurrentBuffer (copy)", hr)) {
    // The copy is cut to the size the second call reports, and Buffer is replaced only on success,
    // so a failure leaves it as it was.
    copy.resize(size_t(size));
    Buffer = std::move(copy);
  }
  return hr;
}
