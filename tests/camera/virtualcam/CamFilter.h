#pragma once
// The virtual camera: a source filter with one push output pin ("Capture")
// that streams the pattern of Pattern.h at 30 frames per second on a thread
// of its own while the filter runs.
//
// Locking: the filter's lock_ guards the state, the clock and the pin's
// connection; the streaming thread takes only stream_ (start time and
// clock) for a moment per frame. The filter's Stop waits for the thread.

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Frames.h"
#include "rtl/ComPtr.h"

namespace virtualcam {

class CamFilter;

class CamPin final : public IPin, public IKsPropertySet, public IAMStreamConfig {
 public:
  explicit CamPin(CamFilter& filter);
  ~CamPin();

  // IUnknown: the pin lives in its filter and shares its count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* dir) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // IKsPropertySet: the pin category, which the capture graph builder asks.
  HRESULT STDMETHODCALLTYPE Set(REFGUID set, DWORD id, void* instance, DWORD instanceSize,
                                void* data, DWORD dataSize) override;
  HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, void* instance, DWORD instanceSize,
                                void* data, DWORD dataSize, DWORD* returned) override;
  HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

  // IAMStreamConfig
  HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* mt) override;
  HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** mt) override;
  HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override;
  HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;

  // Filter state changes, under the filter's lock.
  HRESULT Activate();                              // stopped -> paused
  void StartRunning(REFERENCE_TIME start, IReferenceClock* clock);  // -> running
  void PauseRunning();                             // running -> paused
  void Deactivate();                               // -> stopped; waits for the thread
  bool IsConnected() const { return bool(peer_); }
  // Not running, and no frame on its way downstream.
  bool Quiet();

 private:
  int CurrentFormat() const;
  HRESULT TryConnection(IPin* receivePin, int format);
  HRESULT NegotiateAllocator();
  void StreamLoop();
  void DeliverFrame(LONGLONG frameNumber);

  CamFilter& filter_;
  ComPtr<IPin> peer_;
  ComPtr<IMemInputPin> peerInput_;
  ComPtr<IMemAllocator> allocator_;
  int connectedFormat_ = -1;
  int chosenFormat_ = -1;  // set by SetFormat
  std::vector<BYTE> frame_;

  std::thread thread_;
  HANDLE stopEvent_ = nullptr;
  std::atomic<bool> running_{false};
  std::mutex stream_;
  REFERENCE_TIME streamStart_ = 0;
  ComPtr<IReferenceClock> clock_;
  bool stamped_ = false;
  std::atomic<unsigned> epoch_{0};  // changes with every pause and start
  bool inFlight_ = false;           // under stream_: a frame passed the running test, not yet delivered
  // A loss asked for by the test (Frames.h): the event and after how many
  // frames it comes, -1 for never; the graph's event sink to tell it.
  long lossCode_ = 0;
  LONGLONG loseAfter_ = -1;
  ComPtr<IMediaEventSink> events_;
  // Stalls asked for by the test (Frames.h), read anew for each capture.
  StallPlan stalls_;
};

class CamFilter final : public IBaseFilter,
                        public IPersistPropertyBag,
                        public IAMVideoProcAmp,
                        public ISpecifyPropertyPages,
                        public IKsPropertySet {
 public:
  CamFilter();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IPersist (through IBaseFilter and IPersistPropertyBag)
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

  // IPersistPropertyBag: the device instance's bag says which one it is.
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

  // IAMVideoProcAmp: brightness and contrast only.
  HRESULT STDMETHODCALLTYPE GetRange(LONG property, LONG* min, LONG* max, LONG* step,
                                     LONG* defaultValue, LONG* flags) override;
  HRESULT STDMETHODCALLTYPE Set(LONG property, LONG value, LONG flags) override;
  HRESULT STDMETHODCALLTYPE Get(LONG property, LONG* value, LONG* flags) override;

  // ISpecifyPropertyPages: one page id (nothing implements it; tests record
  // the request instead of showing it).
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

  // IKsPropertySet: kPropSetVelkaroCam (VirtualCamConfig.h).
  HRESULT STDMETHODCALLTYPE Set(REFGUID set, DWORD id, void* instance, DWORD instanceSize,
                                void* data, DWORD dataSize) override;
  HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, void* instance, DWORD instanceSize,
                                void* data, DWORD dataSize, DWORD* returned) override;
  HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

  std::recursive_mutex& Lock() { return lock_; }
  FILTER_STATE State() const { return state_; }
  IFilterGraph* Graph() const { return graph_; }
  int Instance() const { return instance_; }
  bool StreamQuiet() { return pin_.Quiet(); }

 private:
  ~CamFilter();
  LONG* SettingOf(LONG property, const long** range);

  std::atomic<ULONG> refs_{1};
  std::recursive_mutex lock_;
  FILTER_STATE state_ = State_Stopped;
  ComPtr<IReferenceClock> clock_;
  IFilterGraph* graph_ = nullptr;  // not counted: the graph owns the filter
  WCHAR name_[MAX_FILTER_NAME] = {};
  int instance_ = 1;
  LONG brightness_;
  LONG contrast_;
  CamPin pin_;
};

}  // namespace virtualcam
