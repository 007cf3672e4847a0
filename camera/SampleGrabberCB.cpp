#include "SampleGrabberCB.h"

#include <windows.h>

#include "HResultLog.h"

void TSampleGrabberCBImpl::Deliver(BYTE* pb, int size) {
  // The count goes up before the callback is read, and DetachCallBack
  // clears the callback before it reads the count: with sequentially
  // consistent order one of the two sees the other, so a detached callback
  // is either not called or waited for.
  inCallBack_.fetch_add(1);
  if (const TVideoSampleCallBack* callBack = current_.load()) {
    int passed = size;
    (*callBack)(pb, passed);
  }
  inCallBack_.fetch_sub(1);
}

HRESULT TSampleGrabberCBImpl::SampleCB(double /*SampleTime*/, IMediaSample* pSample) {
  if (!pSample) return S_OK;
  // The buffer's size, not the length of its valid data.
  const long size = pSample->GetSize();
  if (size <= 0) return S_OK;
  BYTE* pb = nullptr;
  if (LogFailed(L"SampleCB", L"IMediaSample::GetPointer", pSample->GetPointer(&pb)) || !pb) return S_OK;
  Deliver(pb, int(size));
  return S_OK;
}

HRESULT TSampleGrabberCBImpl::BufferCB(double /*SampleTime*/, BYTE* pBuffer, long BufferLen) {
  if (BufferLen > 0 && pBuffer) Deliver(pBuffer, int(BufferLen));
  return S_OK;
}

void TSampleGrabberCBImpl::SetCallBack(TVideoSampleCallBack callBack) {
  if (!callBack) {
    DetachCallBack();
    return;
  }
  installed_.push_back(std::make_unique<TVideoSampleCallBack>(std::move(callBack)));
  current_.store(installed_.back().get());
}

void TSampleGrabberCBImpl::DetachCallBack() {
  current_.store(nullptr);
  while (inCallBack_.load() != 0) Sleep(1);
}

TSampleGrabberCB::TSampleGrabberCB() : FSampleGrabberCB(std::make_unique<TSampleGrabberCBImpl>()) {}

ComPtr<TSampleGrabberCB> TSampleGrabberCB::Create() {
  ComPtr<TSampleGrabberCB> object;
  object.Attach(new TSampleGrabberCB());  // born with its one reference
  return object;
}

HRESULT STDMETHODCALLTYPE TSampleGrabberCB::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(ISampleGrabberCB))) {
    *ppv = static_cast<ISampleGrabberCB*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TSampleGrabberCB::AddRef() { return refs_.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE TSampleGrabberCB::Release() {
  const ULONG left = refs_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE TSampleGrabberCB::SampleCB(double SampleTime, IMediaSample* pSample) {
  return FSampleGrabberCB->SampleCB(SampleTime, pSample);
}

HRESULT STDMETHODCALLTYPE TSampleGrabberCB::BufferCB(double SampleTime, BYTE* pBuffer, LONG BufferLen) {
  return FSampleGrabberCB->BufferCB(SampleTime, pBuffer, BufferLen);
}
