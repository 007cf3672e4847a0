/*
 * Implements the capture output pin. It connects downstream in one entry of kFormats, takes the
 * downstream allocator or a plain memory allocator, and streams one prebuilt frame from its own
 * thread. Connection state (peer_, peerInput_, allocator_, connectedFormat_, chosenFormat_)
 * changes under the filter's lock. The running flag, epoch, clock and stamping fields are guarded
 * by stream_. The expected order is Connect while stopped, Activate to commit the allocator and
 * start the thread, StartRunning and PauseRunning to gate delivery, and Deactivate to wake and
 * join the thread. The pin also answers the pin-category property, and IAMStreamConfig can choose
 * its format through it.
 */
#include "CamFilter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Enumerators.h"
#include "Frames.h"
#include "VirtualCamConfig.h"
#include "camera/DShowIds.h"
#include "camera/MediaType.h"

namespace virtualcam {
namespace {

// Duration of one frame in 100-nanosecond units. At 30 frames a second this is 10000000 / 30,
// which truncates to 333333. It must agree with the same constant in Frames.cpp, which puts it in
// the media types.
constexpr REFERENCE_TIME kFrameTime = REFERENCE_TIME(10000000.0 / kFramesPerSecond);

}  // namespace

CamPin::CamPin(CamFilter& filter) : filter_(filter) {
  // A manual-reset event that starts unsignalled. Deactivate sets it to end the streaming thread's
  // waits, and Activate clears it again.
  stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CamPin::~CamPin() {
  // The thread is joined first because it waits on stopEvent_, so the handle is closed only once
  // nothing can wait on it.
  Deactivate();
  if (stopEvent_) CloseHandle(stopEvent_);
}

// Each interface is returned through its own static_cast, so the caller gets the correctly
// adjusted base pointer. The count taken for it goes to the filter.
HRESULT STDMETHODCALLTYPE CamPin::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
    *ppv = static_cast<IPin*>(this);
  } else if (IsEqualIID(riid, __uuidof(IKsPropertySet))) {
    *ppv = static_cast<IKsPropertySet*>(this);
  } else if (IsEqualIID(riid, __uuidof(IAMStreamConfig))) {
    *ppv = static_cast<IAMStreamConfig*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// The pin keeps no count of its own. Its references keep the filter alive, and the pin lives
// inside the filter.
ULONG STDMETHODCALLTYPE CamPin::AddRef() { return filter_.AddRef(); }
ULONG STDMETHODCALLTYPE CamPin::Release() { return filter_.Release(); }

// Chooses in priority order: the connected format, then one chosen through SetFormat, then the one
// named by the environment, then index 0. For example, an unconnected pin with no SetFormat call
// and a variable that names no table entry reports 0.
int CamPin::CurrentFormat() const {
  if (connectedFormat_ >= 0) return connectedFormat_;
  if (chosenFormat_ >= 0) return chosenFormat_;
  const int fromEnvironment = FormatFromEnvironment();
  return fromEnvironment >= 0 ? fromEnvironment : 0;
}

// ---- connection -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE CamPin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
  if (!receivePin) return E_POINTER;
  // Held across ReceiveConnection and the allocator negotiation, so no Disconnect or state change
  // can interleave.
  std::lock_guard guard(filter_.Lock());
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Like a real device, the pin connects in its current format; a given
  // type, complete or partial, picks another of ours only when the current
  // one does not fit it.
  int format = CurrentFormat();
  // A partial type matches on the fields it gives. A type that gives only the video major type
  // therefore keeps the current format, while a type naming another subtype switches to the first
  // entry of kFormats that has that subtype.
  if (mt && !FormatMatches(*mt, format)) {
    format = MatchFormat(*mt);
    if (format < 0) return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return TryConnection(receivePin, format);
}

// Offers the full media type of format to receivePin. Only S_OK counts as acceptance, and any
// other success code becomes VFW_E_TYPE_NOT_ACCEPTED. peer_ and connectedFormat_ are set before
// NegotiateAllocator because it reads both. If that step fails, the receiver is disconnected and
// every field is returned to the unconnected state.
HRESULT CamPin::TryConnection(IPin* receivePin, int format) {
  AM_MEDIA_TYPE mt{};
  HRESULT hr = FillMediaType(kFormats[format], mt);
  if (FAILED(hr)) return hr;
  hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), &mt);
  // Freed here whatever the result, so a receiver that keeps the type must copy it.
  FreeMediaTypeContents(mt);
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  peer_ = ComPtr<IPin>(receivePin);
  connectedFormat_ = format;
  hr = NegotiateAllocator();
  if (FAILED(hr)) {
    receivePin->Disconnect();
    peer_.Reset();
    peerInput_.Reset();
    allocator_.Reset();
    connectedFormat_ = -1;
    return hr;
  }
  return S_OK;
}

// Gets the peer's IMemInputPin and uses the peer's own allocator, or creates a memory allocator
// when the peer has none. It asks for three buffers, each large enough for one whole sample, and
// tells the peer about the allocator with read-only set to FALSE. allocator_ is kept only after
// every step has succeeded.
HRESULT CamPin::NegotiateAllocator() {
  HRESULT hr = peer_.As(peerInput_);
  if (FAILED(hr)) return hr;
  // The downstream pin's own allocator; a plain memory allocator otherwise.
  ComPtr<IMemAllocator> allocator;
  hr = peerInput_->GetAllocator(&allocator);
  if (FAILED(hr)) {
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&allocator));
    if (FAILED(hr)) return hr;
  }
  ALLOCATOR_PROPERTIES wanted{};
  wanted.cBuffers = 3;
  wanted.cbBuffer = SampleSize(kFormats[connectedFormat_]);
  wanted.cbAlign = 1;
  wanted.cbPrefix = 0;
  ALLOCATOR_PROPERTIES actual{};
  hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr)) return hr;
  // The allocator may grant less than asked. A buffer too small for one sample fails the
  // connection instead of truncating every frame.
  if (actual.cbBuffer < wanted.cbBuffer) return E_FAIL;
  hr = peerInput_->NotifyAllocator(allocator.Get(), FALSE);
  if (FAILED(hr)) return hr;
  allocator_ = std::move(allocator);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) {
  // Always fails: only this pin starts a connection.
  return E_UNEXPECTED;  // an output pin connects, it is not connected to
}

HRESULT STDMETHODCALLTYPE CamPin::Disconnect() {
  std::lock_guard guard(filter_.Lock());
  // Disconnecting is refused unless the filter is stopped. chosenFormat_ is kept, so the next
  // Connect starts from it.
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!peer_) return S_FALSE;
  // Decommitted before the reference is dropped, because the allocator may be the peer's own and
  // outlive this pin.
  if (allocator_) allocator_->Decommit();
  allocator_.Reset();
  peerInput_.Reset();
  peer_.Reset();
  connectedFormat_ = -1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  std::lock_guard guard(filter_.Lock());
  *pin = peer_.Get();
  if (!*pin) return VFW_E_NOT_CONNECTED;
  (*pin)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  std::lock_guard guard(filter_.Lock());
  if (!peer_) {
    *mt = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return FillMediaType(kFormats[connectedFormat_], *mt);
}

HRESULT STDMETHODCALLTYPE CamPin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  // The caller owns this reference. The name matches QueryId and the pin name written at
  // registration.
  info->pFilter = static_cast<IBaseFilter*>(&filter_);
  info->pFilter->AddRef();
  info->dir = PINDIR_OUTPUT;
  lstrcpynW(info->achName, L"Capture", MAX_PIN_NAME);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::QueryDirection(PIN_DIRECTION* dir) {
  if (!dir) return E_POINTER;
  *dir = PINDIR_OUTPUT;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  static const wchar_t kId[] = L"Capture";
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(kId)));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, kId, sizeof(kId));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  // Accepts any format of the table, not only the current one. MatchFormat reads only kFormats, so
  // no lock is needed.
  return MatchFormat(*mt) >= 0 ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CamPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::lock_guard guard(filter_.Lock());
  // The current format only, as a device offers its configured format.
  *types = new MediaTypeEnumerator(CurrentFormat(), 1);
  return S_OK;
}

// An output pin receives no stream, flush or end-of-stream calls. NewSegment is accepted and
// ignored.
HRESULT STDMETHODCALLTYPE CamPin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CamPin::EndOfStream() { return E_UNEXPECTED; }
HRESULT STDMETHODCALLTYPE CamPin::BeginFlush() { return E_UNEXPECTED; }
HRESULT STDMETHODCALLTYPE CamPin::EndFlush() { return E_UNEXPECTED; }
HRESULT STDMETHODCALLTYPE CamPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

// ---- pin category -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE CamPin::Set(REFGUID set, DWORD, void*, DWORD, void*, DWORD) {
  // The pin category can only be read, so nothing in the pin set can be set.
  return IsEqualGUID(set, AMPROPSETID_Pin) ? E_PROP_ID_UNSUPPORTED : E_PROP_SET_UNSUPPORTED;
}

HRESULT STDMETHODCALLTYPE CamPin::Get(REFGUID set, DWORD id, void*, DWORD, void* data,
                                      DWORD dataSize, DWORD* returned) {
  if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (!data) return E_POINTER;
  // The caller's buffer must hold a whole GUID.
  if (dataSize < sizeof(GUID)) return E_UNEXPECTED;
  *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
  if (returned) *returned = sizeof(GUID);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  // Read-only: Get is supported, Set is not.
  if (support) *support = KSPROPERTY_SUPPORT_GET;
  return S_OK;
}

// ---- stream configuration ----------------------------------------------------

HRESULT STDMETHODCALLTYPE CamPin::SetFormat(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  std::unique_lock guard(filter_.Lock());
  const int index = MatchFormat(*mt);
  if (index < 0) return VFW_E_INVALIDMEDIATYPE;
  if (peer_ && index == connectedFormat_) {
    chosenFormat_ = index;
    return S_OK;
  }
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Set before the reconnection, so the Connect that follows the graph's Disconnect finds it as
  // the current format.
  chosenFormat_ = index;
  if (!peer_) return S_OK;
  // Connected in another format: the graph connects the pin again.
  ComPtr<IFilterGraph2> graph;
  if (!filter_.Graph() || FAILED(filter_.Graph()->QueryInterface(IID_PPV_ARGS(&graph))))
    return VFW_E_NOT_IN_GRAPH;
  // The reconnection goes through this pin's Disconnect and Connect, which take the filter's lock
  // themselves, so it is let go first.
  guard.unlock();
  AM_MEDIA_TYPE wanted{};
  HRESULT hr = FillMediaType(kFormats[index], wanted);
  if (FAILED(hr)) return hr;
  hr = graph->ReconnectEx(static_cast<IPin*>(this), &wanted);
  FreeMediaTypeContents(wanted);
  return hr;
}

HRESULT STDMETHODCALLTYPE CamPin::GetFormat(AM_MEDIA_TYPE** mt) {
  if (!mt) return E_POINTER;
  std::lock_guard guard(filter_.Lock());
  // Both the structure and its format block are task memory. The caller frees both.
  auto* result = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!result) return E_OUTOFMEMORY;
  const HRESULT hr = FillMediaType(kFormats[CurrentFormat()], *result);
  if (FAILED(hr)) {
    CoTaskMemFree(result);
    return hr;
  }
  *mt = result;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = kFormatCount;
  *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamPin::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) {
  if (!mt || !caps) return E_POINTER;
  // Past the last index there is nothing to return, which is not an error.
  if (index < 0 || index >= kFormatCount) return S_FALSE;
  auto* result = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!result) return E_OUTOFMEMORY;
  const HRESULT hr = FillMediaType(kFormats[index], *result);
  if (FAILED(hr)) {
    CoTaskMemFree(result);
    return hr;
  }
  // caps is taken to be at least as large as GetNumberOfCapabilities reported.
  FillCaps(kFormats[index], *reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps));
  *mt = result;
  return S_OK;
}

// ---- streaming ---------------------------------------------------------------

HRESULT CamPin::Activate() {
  // A pin with no connection lets the filter run without streaming. A second call while the thread
  // exists does nothing.
  if (!peer_ || !allocator_) return S_OK;  // nothing to stream to
  if (thread_.joinable()) return S_OK;
  HRESULT hr = allocator_->Commit();
  if (FAILED(hr)) return hr;
  // Built once for each activation. Every delivered sample carries these same bytes.
  frame_ = MakeFrame(kFormats[connectedFormat_], filter_.Instance());
  // Taken here, under the filter's lock: the streaming thread must not
  // take that lock (Stop holds it while it waits for the thread).
  loseAfter_ = -1;
  events_.Reset();
  // The graph's event sink is taken only when a device loss is asked for, since only a loss sends
  // an event.
  if (LossFromEnvironment(lossCode_, loseAfter_) && filter_.Graph())
    filter_.Graph()->QueryInterface(IID_PPV_ARGS(&events_));
  StallsFromEnvironment(stalls_);
  // Clears the signal left by the last Deactivate, which would otherwise end the new thread at
  // once.
  ResetEvent(stopEvent_);
  // The thread starts idle. Frames flow only after StartRunning.
  running_ = false;
  thread_ = std::thread([this] { StreamLoop(); });
  return S_OK;
}

// Sets the stream start time and clock for stamping, then opens delivery. Bumping epoch_ marks any
// sample taken before this call as stale.
void CamPin::StartRunning(REFERENCE_TIME start, IReferenceClock* clock) {
  std::lock_guard guard(stream_);
  streamStart_ = start;
  clock_ = ComPtr<IReferenceClock>(clock);
  // Run(0) from outside the graph (the capture code does that) has no
  // stream time that the graph's renderer would share: no stamps then.
  stamped_ = clock != nullptr && start != 0;
  // Bumped so that a sample already stamped against the old start time is dropped in DeliverFrame.
  ++epoch_;
  running_ = true;
}

// Stops new deliveries. The epoch bump also drops one that is between stamping and Receive.
void CamPin::PauseRunning() {
  std::lock_guard guard(stream_);
  running_ = false;
  ++epoch_;
}

// Wakes every wait of the thread: stopEvent_ for its timed waits and Decommit for GetBuffer. It
// then joins the thread and drops the graph and clock references.
void CamPin::Deactivate() {
  running_ = false;
  ++epoch_;
  if (!thread_.joinable()) return;
  SetEvent(stopEvent_);
  // Decommitting wakes a thread that waits in GetBuffer; downstream filters
  // are stopped before us, so one in Receive returns as well.
  if (allocator_) allocator_->Decommit();
  thread_.join();
  events_.Reset();  // a counted reference to the graph, which owns us
  std::lock_guard guard(stream_);
  clock_.Reset();
}

// Paces frames with the steady clock. It waits on stopEvent_ for the rest of the interval, rounded
// down to whole milliseconds. Paused ticks advance no frame number, so frame numbers count the
// frames produced while running.
void CamPin::StreamLoop() {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::microseconds(int(1000000.0 / kFramesPerSecond));
  auto due = Clock::now();
  LONGLONG frameNumber = 0;
  for (;;) {
    const auto now = Clock::now();
    DWORD wait = 0;
    if (due > now) {
      wait = DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count());
    }
    if (WaitForSingleObject(stopEvent_, wait) == WAIT_OBJECT_0) return;
    // The millisecond rounding can wake the thread up to a millisecond early. It then loops with
    // zero-length waits until the frame is due.
    if (Clock::now() < due) continue;
    due += interval;
    // After a long delay the schedule restarts from now instead of sending the missed frames back
    // to back.
    if (due < Clock::now()) due = Clock::now() + interval;  // fell behind: no burst
    if (!running_) continue;
    // loseAfter_ is -1 when no loss is set, and frameNumber starts at 0, so it never matches then.
    // With a loss after 30, frames 0 to 29 are sent, the event goes out in place of frame 30, and
    // nothing follows.
    if (frameNumber == loseAfter_) {
      // Gone: one event, then nothing until the graph stops us.
      if (events_) {
        // A device-lost event carries the filter as its first parameter. The abort event carries
        // an HRESULT.
        const LONG_PTR param1 = lossCode_ == EC_DEVICE_LOST
                                    ? reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(&filter_))
                                    : static_cast<LONG_PTR>(HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED));
        events_->Notify(lossCode_, param1, 0);
      }
      ++frameNumber;
      continue;
    }
    if (loseAfter_ >= 0 && frameNumber > loseAfter_) continue;
    // Stalls wait on stopEvent_ so that Deactivate can still end them.
    if (const DWORD stall = stalls_.TakeWaitBefore(frameNumber)) {
      // Settling, stuck or exposing: nothing for a while, then on at the
      // usual pace.
      if (WaitForSingleObject(stopEvent_, stall) == WAIT_OBJECT_0) return;
      due = Clock::now() + interval;
    }
    // The number advances even when the sample is dropped, so the loss and stall plans count ticks
    // spent running.
    DeliverFrame(frameNumber++);
  }
}

// Fills one sample from frame_ and sends it downstream. GetBuffer blocks until a buffer is free
// and fails once the allocator is decommitted, which ends this call during Deactivate. The sample
// goes back to the allocator when the ComPtr releases it.
void CamPin::DeliverFrame(LONGLONG frameNumber) {
  ComPtr<IMediaSample> sample;
  if (FAILED(allocator_->GetBuffer(&sample, nullptr, nullptr, 0)) || !sample) return;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return;
  // Copies no more than the buffer holds.
  const long size = std::min<long>(sample->GetSize(), long(frame_.size()));
  std::memcpy(data, frame_.data(), size_t(size));
  sample->SetActualDataLength(size);
  sample->SetSyncPoint(TRUE);
  LONGLONG mediaStart = frameNumber;
  LONGLONG mediaStop = frameNumber + 1;
  // Media times number the frames: frame 7 spans 7 to 8.
  sample->SetMediaTime(&mediaStart, &mediaStop);
  // Stamped with the stream time (the clock's time less the start time the
  // graph gave to Run), so that the renderer shows it at once.
  unsigned epoch = 0;
  {
    std::lock_guard guard(stream_);
    // The pin was paused while it waited for a buffer, so the sample is dropped.
    if (!running_) return;
    inFlight_ = true;
    epoch = epoch_;
    REFERENCE_TIME now = 0;
    if (stamped_ && SUCCEEDED(clock_->GetTime(&now))) {
      // For example, clock time 5,000,000 and start 4,000,000 give the stream times 1,000,000 to
      // 1,000,000 + kFrameTime.
      REFERENCE_TIME start = now - streamStart_;
      REFERENCE_TIME stop = start + kFrameTime;
      sample->SetTime(&start, &stop);
    } else {
      sample->SetTime(nullptr, nullptr);
    }
  }
  // A sample stamped before a pause or a new start time would be held by
  // the renderer until a stream time that is not coming: dropped.
  if (epoch_.load() == epoch) peerInput_->Receive(sample.Get());
  std::lock_guard guard(stream_);
  inFlight_ = false;
}

bool CamPin::Quiet() {
  std::lock_guard guard(stream_);
  // True once delivery is stopped and no sample is in Receive.
  return !running_ && !inFlight_;
}

}  // namespace virtualcam
