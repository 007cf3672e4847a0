#pragma once
// The object that the sample grabber calls on the graph's streaming thread.
// It hands each sample's bytes to the callback installed with SetCallBack.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "DShowIds.h"
#include "rtl/ComPtr.h"

// Called on the streaming thread with the sample's own buffer, valid only
// during the call: whatever the receiver keeps, it copies. A change made to
// Size is not used.
using TVideoSampleCallBack = std::function<void(BYTE* pb, int& Size)>;

// The grabber's callback interface; ours adds nothing to it.
using TSampleGrabberCBInt = ISampleGrabberCB;

class TSampleGrabberCBImpl {
 public:
  TSampleGrabberCBImpl() = default;
  TSampleGrabberCBImpl(const TSampleGrabberCBImpl&) = delete;
  TSampleGrabberCBImpl& operator=(const TSampleGrabberCBImpl&) = delete;

  // Streaming thread. Both return S_OK always; a sample or buffer of size 0,
  // or one that finds no callback installed, is dropped. No allocation, and
  // no lock but the failure record's when a sample cannot be read.
  HRESULT SampleCB(double SampleTime, IMediaSample* pSample);
  HRESULT BufferCB(double SampleTime, BYTE* pBuffer, long BufferLen);

  // Creating thread. Publishes callBack whole: the streaming thread sees the
  // old callback or the new one, never a part. An empty one detaches, as
  // DetachCallBack does.
  // Every callback installed stays alive as long as this object, since a
  // sample may still be inside an older one.
  void SetCallBack(TVideoSampleCallBack callBack);

  // Creating thread. Removes the callback and returns once no call of any
  // callback is running; none starts afterwards (until SetCallBack).
  void DetachCallBack();

 private:
  void Deliver(BYTE* pb, int size);

  std::atomic<const TVideoSampleCallBack*> current_{nullptr};
  std::atomic<int> inCallBack_{0};
  std::vector<std::unique_ptr<TVideoSampleCallBack>> installed_;
};

// The counted COM object given to the grabber; forwards to its impl, which
// lives exactly as long as this object.
class TSampleGrabberCB final : public TSampleGrabberCBInt {
 public:
  static ComPtr<TSampleGrabberCB> Create();

  TSampleGrabberCBImpl& SampleGrabberCB() { return *FSampleGrabberCB; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE SampleCB(double SampleTime, IMediaSample* pSample) override;
  HRESULT STDMETHODCALLTYPE BufferCB(double SampleTime, BYTE* pBuffer, LONG BufferLen) override;

 private:
  TSampleGrabberCB();
  ~TSampleGrabberCB() = default;

  std::atomic<ULONG> refs_{1};
  std::unique_ptr<TSampleGrabberCBImpl> FSampleGrabberCB;
};
