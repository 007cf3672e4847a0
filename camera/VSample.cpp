#include "VSample.h"

#include "CaptureDialogs.h"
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
  ghApp = VideoCanvasHandle;
  try {
    HR = CreateGraphObjects(ForceRGB, WhichMethodToCallback);
  } catch (...) {
    HR = E_OUTOFMEMORY;
  }
}

HRESULT TVideoSample::CreateGraphObjects(bool ForceRGB, int WhichMethodToCallback) {
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC,
                                IID_PPV_ARGS(&pIGraphBuilder));
  if (FAILED(hr)) return hr;
  hr = CoCreateInstance(CLSID_VelkaroSampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                        IID_PPV_ARGS(&piBFSampleGrabber));
  if (FAILED(hr)) return hr;
  hr = CoCreateInstance(CLSID_VelkaroNullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                        IID_PPV_ARGS(&pIBFNullRenderer));
  if (FAILED(hr)) return hr;
  hr = piBFSampleGrabber.As(pISampleGrabber);
  if (FAILED(hr)) return hr;

  // No copy of the samples: the callback gets the grabber's own buffer.
  pISampleGrabber->SetBufferSamples(FALSE);

  if (ForceRGB) {
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    hr = pISampleGrabber->SetMediaType(&mt);
    if (FAILED(hr)) return hr;
  }

  if (!SGrabberCB) {
    SGrabberCB = TSampleGrabberCB::Create();
    SGrabberCBInt = ComPtr<TSampleGrabberCBInt>(SGrabberCB.Get());
  }
  pISampleGrabber->SetCallback(SGrabberCBInt.Get(), WhichMethodToCallback);

  hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC,
                        IID_PPV_ARGS(&pICapGraphBuild2));
  if (FAILED(hr)) return hr;
  hr = pIGraphBuilder.As(pIMediaControl);
  if (FAILED(hr)) return hr;
  hr = pIGraphBuilder.As(pIVideoWindow);
  if (FAILED(hr)) return hr;
  hr = pIGraphBuilder.As(pIMediaEventEx);
  if (FAILED(hr)) return hr;
  // Graph events are announced to ghApp; nothing here handles them.
  return pIMediaEventEx->SetNotifyWindow(reinterpret_cast<OAHWND>(ghApp), WM_GRAPHNOTIFY, 0);
}

TVideoSample::~TVideoSample() {
  // Steps that need a missing interface end the stopping quietly; the
  // callbacks are detached in any case.
  try {
    if (pIMediaControl) {
      SetPreviewState(false);
      pIMediaControl->Stop();
      if (pIBFVideoSource) {
        pIBFVideoSource->Stop();
        DeleteCaptureGraph();
      }
    }
  } catch (...) {
  }
  try {
    ReleaseGraphCallbacks();
  } catch (...) {
  }
  // Whatever the graph did, no sample reaches a callback past this point.
  if (SGrabberCB) SGrabberCB->SampleGrabberCB().DetachCallBack();
  FormatArr.clear();
}

void TVideoSample::DeleteCaptureGraph() {
  pIBFVideoSource->Stop();
  RemoveDownstreamFilters(pIBFVideoSource.Get());
}

void TVideoSample::RemoveDownstreamFilters(IBaseFilter* filter) {
  if (!filter || !pIGraphBuilder) return;
  ComPtr<IEnumPins> pins;
  if (filter->EnumPins(&pins) != S_OK || !pins) return;
  ComPtr<IPin> pin;
  ComPtr<IPin> other;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    // An unconnected pin ends the walk (ConnectedTo is not S_OK then).
    if (pin->ConnectedTo(&other) != S_OK) break;
    PIN_INFO info{};
    if (other->QueryPinInfo(&info) != S_OK) break;
    ComPtr<IBaseFilter> otherFilter;
    otherFilter.Attach(info.pFilter);  // QueryPinInfo added a reference
    if (info.dir == PINDIR_INPUT) {
      RemoveDownstreamFilters(otherFilter.Get());
      pIGraphBuilder->Disconnect(other.Get());
      pIGraphBuilder->Disconnect(pin.Get());
      pIGraphBuilder->RemoveFilter(otherFilter.Get());
    }
  }
}

void TVideoSample::ReleaseGraphCallbacks() {
  if (pISampleGrabber) pISampleGrabber->SetCallback(nullptr, 1);
  if (pIMediaControl) pIMediaControl->StopWhenReady();
  g_psCurrent = PS_Stopped;
  if (pIMediaEventEx) pIMediaEventEx->SetNotifyWindow(0, WM_GRAPHNOTIFY, 0);
  if (pIVideoWindow) {
    // A video window is hidden and given up before its graph goes.
    pIVideoWindow->put_Visible(OAFALSE);
    pIVideoWindow->put_Owner(0);
  }
}

HRESULT TVideoSample::StartVideo(const UnicodeString& CaptureDeviceName, bool Visible,
                                 UnicodeString& DeviceSelected) {
  pIBFVideoSource.Reset();
  fVisible = Visible;
  if (!pICapGraphBuild2 || !pIGraphBuilder) return E_POINTER;
  HRESULT hr = pICapGraphBuild2->SetFiltergraph(pIGraphBuilder.Get());
  if (FAILED(hr)) return hr;
  try {
    hr = FindCaptureDevice(CaptureDeviceName, DeviceSelected, pIBFVideoSource);
  } catch (...) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) return hr;
  ComPtr<IAMStreamConfig> config;
  if (GetCaptureIAMStreamConfig(config) == S_OK) {
    try {
      EnumerateStreamFormats(config.Get(), FormatArr);
    } catch (...) {
      FormatArr.clear();
    }
  }
  return BuildAndRunGraph(fVisible);
}

HRESULT TVideoSample::RestartVideo() { return BuildAndRunGraph(fVisible); }

HRESULT TVideoSample::BuildAndRunGraph(bool Visible) {
  // A graph is never run without its device.
  if (!pIBFVideoSource) return VFW_E_NO_CAPTURE_HARDWARE;
  if (!pIGraphBuilder || !pICapGraphBuild2 || !pIMediaControl) return E_POINTER;
  if (!pIAMVideoProcAmp) pIBFVideoSource.As(pIAMVideoProcAmp);
  if (!pIKsPropertySet) pIBFVideoSource.As(pIKsPropertySet);

  HRESULT hr = pIGraphBuilder->AddFilter(pIBFVideoSource.Get(), L"Video Capture");
  if (FAILED(hr)) return hr;
  hr = pIGraphBuilder->AddFilter(piBFSampleGrabber.Get(), L"Sample Grabber");
  if (FAILED(hr)) return hr;
  if (!Visible) {
    hr = pIGraphBuilder->AddFilter(pIBFNullRenderer.Get(), L"Null Renderer");
    if (FAILED(hr)) return hr;
  }
  try {
    hr = pICapGraphBuild2->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                        pIBFVideoSource.Get(), piBFSampleGrabber.Get(),
                                        Visible ? nullptr : pIBFNullRenderer.Get());
  } catch (...) {
    hr = -1;
  }
  if (FAILED(hr)) return hr;
  if (Visible) {
    hr = AttachPreviewWindow();
    if (FAILED(hr)) return hr;
  }
  hr = pIMediaControl->Run();
  g_psCurrent = PS_Running;
  return hr;
}

HRESULT TVideoSample::AttachPreviewWindow() {
  HRESULT hr = pIVideoWindow->put_Owner(reinterpret_cast<OAHWND>(ghApp));
  if (FAILED(hr)) return hr;
  hr = pIVideoWindow->put_WindowStyle(WS_CHILD | WS_CLIPCHILDREN);
  if (FAILED(hr)) return hr;
  ResizeVideoWindow();
  return pIVideoWindow->put_Visible(OATRUE);
}

void TVideoSample::ResizeVideoWindow() {
  if (!pIVideoWindow) return;
  RECT client{};
  GetClientRect(ghApp, &client);
  pIVideoWindow->SetWindowPosition(0, 0, client.right, client.bottom);
}

HRESULT TVideoSample::NotifyEventsTo(HWND Window, UINT Message) {
  if (!pIMediaEventEx) return E_NOINTERFACE;
  return pIMediaEventEx->SetNotifyWindow(reinterpret_cast<OAHWND>(Window), static_cast<long>(Message), 0);
}

HRESULT TVideoSample::NextEvent(long& Code, LONG_PTR& Param1, LONG_PTR& Param2) {
  if (!pIMediaEventEx) return E_NOINTERFACE;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  const HRESULT hr = pIMediaEventEx->GetEvent(&code, &param1, &param2, 0);
  if (hr != S_OK) return FAILED(hr) ? hr : E_ABORT;
  pIMediaEventEx->FreeEventParams(code, param1, param2);
  Code = code;
  Param1 = param1;
  Param2 = param2;
  return S_OK;
}

void TVideoSample::SetCallBack(TVideoSampleCallBack CB) {
  CallBack = CB;
  if (SGrabberCB) SGrabberCB->SampleGrabberCB().SetCallBack(std::move(CB));
}

HRESULT TVideoSample::RunGraph() { return pIMediaControl ? pIMediaControl->Run() : E_POINTER; }

HRESULT TVideoSample::StopGraph() { return pIMediaControl ? pIMediaControl->Stop() : E_POINTER; }

HRESULT TVideoSample::GetCaptureIAMStreamConfig(ComPtr<IAMStreamConfig>& config) {
  config.Reset();
  if (!pICapGraphBuild2 || !pIBFVideoSource) return E_POINTER;
  ComPtr<IAMStreamConfig> found;
  const HRESULT hr = pICapGraphBuild2->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                                     pIBFVideoSource.Get(), IID_PPV_ARGS(&found));
  if (SUCCEEDED(hr)) config = std::move(found);
  return hr;
}

HRESULT TVideoSample::GetStreamInfo(int& Width, int& Height, DWORD& FourCC) {
  Width = 0;
  Height = 0;
  StopGraph();
  if (pIBFVideoSource) pIBFVideoSource->Stop();
  ComPtr<IAMStreamConfig> config;
  HRESULT hr = GetCaptureIAMStreamConfig(config);
  if (hr == S_OK) {
    AM_MEDIA_TYPE* returned = nullptr;
    hr = config->GetFormat(&returned);
    MediaTypePtr mt(returned);
    if (SUCCEEDED(hr) && mt) {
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
  if (pIBFVideoSource) pIBFVideoSource->Run(0);
  RunGraph();
  return hr;
}

HRESULT TVideoSample::PauseVideo() {
  switch (g_psCurrent) {
    case PS_Paused:
      return S_OK;
    case PS_Running: {
      if (!pIMediaControl) return E_POINTER;
      const HRESULT hr = pIMediaControl->Pause();
      if (SUCCEEDED(hr)) g_psCurrent = PS_Paused;
      return hr;
    }
    case PS_Stopped:
      break;
  }
  return S_FALSE;
}

HRESULT TVideoSample::ResumeVideo() {
  switch (g_psCurrent) {
    case PS_Running:
      return S_OK;
    case PS_Paused: {
      const HRESULT hr = RunGraph();
      if (SUCCEEDED(hr)) g_psCurrent = PS_Running;
      return hr;
    }
    case PS_Stopped:
      break;
  }
  return S_FALSE;
}

HRESULT TVideoSample::StopVideo() {
  const HRESULT hr = pIMediaControl ? pIMediaControl->StopWhenReady() : E_POINTER;
  g_psCurrent = PS_Stopped;
  FormatArr.clear();
  return hr;
}

HRESULT TVideoSample::SetPreviewState(bool nShow) {
  if (!pIMediaControl) return S_OK;
  if (nShow) {
    if (g_psCurrent == PS_Running) return S_OK;
    const HRESULT hr = pIMediaControl->Run();
    g_psCurrent = PS_Running;
    return hr;
  }
  const HRESULT hr = pIMediaControl->Stop();
  g_psCurrent = PS_Stopped;
  return hr;
}

HRESULT TVideoSample::ShowObjectPropertyPages(IUnknown* object, const UnicodeString& caption) {
  if (!object) return E_POINTER;
  ComPtr<ISpecifyPropertyPages> specify;
  ComPtr<IUnknown> unknown(object);
  HRESULT hr = unknown.As(specify);
  if (hr != S_OK) return hr;
  PageList list;
  hr = specify->GetPages(&list.pages);
  if (hr != S_OK) return hr;
  if (list.pages.cElems == 0) return S_OK;
  return CaptureDialogSeam().ShowPropertyFrame(ghApp, caption, object, list.pages);
}

HRESULT TVideoSample::ShowPropertyDialog() {
  if (!pIBFVideoSource) return E_POINTER;
  FILTER_INFO info{};
  const HRESULT hr = pIBFVideoSource->QueryFilterInfo(&info);
  if (FAILED(hr)) return hr;
  ComPtr<IFilterGraph> graph;
  graph.Attach(info.pGraph);  // QueryFilterInfo added a reference
  return ShowObjectPropertyPages(pIBFVideoSource.Get(), info.achName);
}

HRESULT TVideoSample::ShowPropertyDialog_CaptureStream() {
  StopGraph();
  ComPtr<IAMStreamConfig> config;
  HRESULT hr = GetCaptureIAMStreamConfig(config);
  if (hr == S_OK) hr = ShowObjectPropertyPages(config.Get(), L"");
  RunGraph();
  return hr;
}

HRESULT TVideoSample::ShowVfWCaptureDlg() {
  StopGraph();
  ComPtr<IAMVfwCaptureDialogs> dialogs;
  HRESULT hr = E_POINTER;
  if (pICapGraphBuild2 && pIBFVideoSource) {
    hr = pICapGraphBuild2->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                         pIBFVideoSource.Get(), IID_PPV_ARGS(&dialogs));
  }
  if (FAILED(hr) && pICapGraphBuild2) hr = pICapGraphBuild2.As(dialogs);
  if (FAILED(hr) && pIGraphBuilder) hr = pIGraphBuilder.As(dialogs);
  if (SUCCEEDED(hr) && dialogs) {
    hr = dialogs->HasDialog(VfwCaptureDialog_Source);
    if (hr == S_OK) hr = CaptureDialogSeam().ShowVfwDialog(dialogs.Get(), VfwCaptureDialog_Source, ghApp);
  }
  RunGraph();
  return hr;
}

HRESULT TVideoSample::GetListOfVideoSizes(TStringList& VidSize) {
  VidSize.Clear();
  if (g_psCurrent == PS_Stopped) return S_OK;
  for (const TFormatInfo& format : FormatArr) VidSize.Add(FormatLine(format));
  return S_OK;
}

HRESULT TVideoSample::SetVideoSizeByListIndex(int ListIndex) {
  if (ListIndex < 0 || ListIndex >= int(FormatArr.size())) return S_FALSE;
  StopGraph();
  ComPtr<IAMStreamConfig> config;
  HRESULT hr = GetCaptureIAMStreamConfig(config);
  if (SUCCEEDED(hr) && config) {
    int count = 0;
    int capsSize = 0;
    config->GetNumberOfCapabilities(&count, &capsSize);
    std::vector<BYTE> caps(std::max<size_t>(sizeof(VIDEO_STREAM_CONFIG_CAPS), size_t(std::max(capsSize, 0))));
    AM_MEDIA_TYPE* returned = nullptr;
    hr = config->GetStreamCaps(FormatArr[ListIndex].OIndex, &returned, caps.data());
    MediaTypePtr mt(returned);
    if (SUCCEEDED(hr) && mt) hr = config->SetFormat(mt.get());
  }
  RunGraph();
  return hr;
}

HRESULT TVideoSample::GetVideoPropAmpEx(VideoProcAmpProperty Prop, long& Min, long& Max,
                                        long& Step, long& Default, long& Flags, long& Value) {
  if (!pIAMVideoProcAmp) return S_FALSE;
  LONG min = 0, max = 0, step = 0, def = 0, flags = 0;
  HRESULT hr = pIAMVideoProcAmp->GetRange(Prop, &min, &max, &step, &def, &flags);
  Min = min;
  Max = max;
  Step = step;
  Default = def;
  Flags = flags;
  Value = def;
  if (hr == S_OK) {
    LONG value = def;
    LONG currentFlags = flags;
    hr = pIAMVideoProcAmp->Get(Prop, &value, &currentFlags);
    if (SUCCEEDED(hr)) {
      Value = value;
      Flags = currentFlags;
    }
  }
  return hr;
}

HRESULT TVideoSample::SetVideoPropAmpEx(VideoProcAmpProperty Prop, long Flags, long Value) {
  if (!pIAMVideoProcAmp) return S_FALSE;
  return pIAMVideoProcAmp->Set(Prop, Value, Flags);
}

HRESULT TVideoSample::GetVideoPropAmpPercent(VideoProcAmpProperty Prop, int& AcPerCent) {
  long min = 0, max = 0, step = 0, def = 0, flags = 0, value = 0;
  const HRESULT hr = GetVideoPropAmpEx(Prop, min, max, step, def, flags, value);
  AcPerCent = (hr == S_OK) ? ProcAmpPercent(min, max, value) : -1;
  return hr;
}

void TVideoSample::SetVideoPropAmpPercent(VideoProcAmpProperty Prop, int AcPerCent) {
  long min = 0, max = 0, step = 0, def = 0, flags = 0, value = 0;
  if (GetVideoPropAmpEx(Prop, min, max, step, def, flags, value) != S_OK) return;
  pIAMVideoProcAmp->Set(Prop, ProcAmpValueFromPercent(min, max, step, def, AcPerCent), flags);
}

HRESULT TVideoSample::GetExProp(REFGUID guidPropSet, DWORD dwPropID, void* pInstanceData,
                                DWORD cbInstanceData, void* pPropData, DWORD cbPropData,
                                DWORD& pcbReturned) {
  if (!pIKsPropertySet) return E_NOINTERFACE;
  return pIKsPropertySet->Get(guidPropSet, dwPropID, pInstanceData, cbInstanceData, pPropData,
                              cbPropData, &pcbReturned);
}

HRESULT TVideoSample::SetExProp(REFGUID guidPropSet, DWORD dwPropID, void* pInstanceData,
                                DWORD cbInstanceData, void* pPropData, DWORD cbPropData) {
  if (!pIKsPropertySet) return E_NOINTERFACE;
  return pIKsPropertySet->Set(guidPropSet, dwPropID, pInstanceData, cbInstanceData, pPropData,
                              cbPropData);
}

void TVideoSample::GetVideoSize(int& Width, int& Height) {
  Width = 0;
  Height = 0;
  ComPtr<IBasicVideo> basic;
  if (!pIGraphBuilder || FAILED(pIGraphBuilder.As(basic))) return;
  long width = 0;
  long height = 0;
  if (SUCCEEDED(basic->GetVideoSize(&width, &height))) {
    Width = width;
    Height = height;
  }
}

HRESULT TVideoSample::GetImageBuffer(std::vector<BYTE>& Buffer) {
  if (!pISampleGrabber) return E_POINTER;
  long size = 0;
  HRESULT hr = pISampleGrabber->GetCurrentBuffer(&size, nullptr);
  if (hr != S_OK) return hr;
  if (size <= 0) return E_UNEXPECTED;
  std::vector<BYTE> copy(static_cast<size_t>(size));
  hr = pISampleGrabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(copy.data()));
  if (SUCCEEDED(hr)) {
    copy.resize(size_t(size));
    Buffer = std::move(copy);
  }
  return hr;
}
