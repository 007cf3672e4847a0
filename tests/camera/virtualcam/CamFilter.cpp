/*
 * Implements the virtual camera's filter object, including its COM identity and reference count,
 * the stopped, paused and running state machine, graph membership, the instance number, brightness
 * and contrast, and its own property set. Each state change takes lock_ and then passes the
 * transition to pin_, the only pin, which does the streaming. Leaving Stopped calls pin_.Activate
 * first, and Stop or the destructor calls pin_.Deactivate. Brightness and contrast both go through
 * SettingOf, which returns the field and its table of minimum, maximum, step and default.
 */
#include "CamFilter.h"

#include <cstring>

#include "Enumerators.h"
#include "Module.h"
#include "VirtualCamConfig.h"
#include "camera/DShowIds.h"

namespace virtualcam {

// Index 3 of each range table is the default that GetRange reports. ModuleAddRef here is paired
// with ModuleRelease in the destructor.
CamFilter::CamFilter() : brightness_(kBrightness[3]), contrast_(kContrast[3]), pin_(*this) {
  ModuleAddRef();
}

CamFilter::~CamFilter() {
  {
    // Deactivate runs under the lock and waits for the streaming thread, so the thread has ended
    // before the pin and its fields are destroyed.
    std::lock_guard guard(lock_);
    pin_.Deactivate();
  }
  ModuleRelease();
}

HRESULT STDMETHODCALLTYPE CamFilter::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // These four IIDs all return the same IBaseFilter pointer, so they share one identity. Every
  // successful branch reaches the single AddRef below.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBaseFilter) ||
      IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist)) {
    *ppv = static_cast<IBaseFilter*>(this);
  } else if (IsEqualIID(riid, IID_IPersistPropertyBag)) {
    *ppv = static_cast<IPersistPropertyBag*>(this);
  } else if (IsEqualIID(riid, __uuidof(IAMVideoProcAmp))) {
    *ppv = static_cast<IAMVideoProcAmp*>(this);
  } else if (IsEqualIID(riid, IID_ISpecifyPropertyPages)) {
    *ppv = static_cast<ISpecifyPropertyPages*>(this);
  } else if (IsEqualIID(riid, __uuidof(IKsPropertySet))) {
    *ppv = static_cast<IKsPropertySet*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CamFilter::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE CamFilter::Release() {
  // The decremented value is kept in a local because refs_ must not be read after delete this.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE CamFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_VelkaroVirtualCam;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Stop() {
  std::lock_guard guard(lock_);
  pin_.Deactivate();
  state_ = State_Stopped;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Pause() {
  std::lock_guard guard(lock_);
  // If Activate fails, state_ stays Stopped and the error goes back to the caller. Pause from
  // Paused does nothing to the pin.
  if (state_ == State_Stopped) {
    const HRESULT hr = pin_.Activate();
    if (FAILED(hr)) return hr;
  } else if (state_ == State_Running) {
    pin_.PauseRunning();
  }
  state_ = State_Paused;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Run(REFERENCE_TIME start) {
  std::lock_guard guard(lock_);
  // A Run from Paused skips activation. A Run from Running restarts the pin with the new start
  // time.
  if (state_ == State_Stopped) {
    const HRESULT hr = pin_.Activate();
    if (FAILED(hr)) return hr;
  }
  // The clock can be null if no sync source has been set.
  pin_.StartRunning(start, clock_.Get());
  state_ = State_Running;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::GetState(DWORD /*timeout*/, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  std::lock_guard guard(lock_);
  *state = state_;
  // A live source delivers nothing while paused.
  return state_ == State_Paused ? VFW_S_CANT_CUE : S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::SetSyncSource(IReferenceClock* clock) {
  std::lock_guard guard(lock_);
  clock_ = ComPtr<IReferenceClock>(clock);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  std::lock_guard guard(lock_);
  *clock = clock_.Get();
  // The caller gets its own reference, or null if no clock is set.
  if (*clock) (*clock)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new PinEnumerator(static_cast<IPin*>(&pin_));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  // Only the id "Capture" matches. Any other id clears *pin and fails.
  if (std::wcscmp(id, L"Capture") != 0) {
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
  }
  *pin = static_cast<IPin*>(&pin_);
  (*pin)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  std::lock_guard guard(lock_);
  // name_ has the same MAX_FILTER_NAME size as achName, so the whole buffer, terminator included,
  // is copied.
  std::memcpy(info->achName, name_, sizeof(name_));
  info->pGraph = graph_;
  // The filter does not hold a reference on graph_, but the caller receives a counted one.
  if (graph_) graph_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  std::lock_guard guard(lock_);
  graph_ = graph;
  // Clearing first means that a null name, or one shorter than the last, leaves no old characters
  // behind. lstrcpynW truncates to MAX_FILTER_NAME-1 characters plus a terminator.
  std::memset(name_, 0, sizeof(name_));
  if (name) lstrcpynW(name_, name, MAX_FILTER_NAME);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::QueryVendorInfo(LPWSTR* info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CamFilter::InitNew() { return S_OK; }

HRESULT STDMETHODCALLTYPE CamFilter::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  VARIANT value;
  VariantInit(&value);
  // Setting vt to VT_I4 asks the bag for an integer. Only values of 1 or more replace instance_. A
  // missing or bad entry keeps the current value and still returns S_OK.
  value.vt = VT_I4;
  if (SUCCEEDED(bag->Read(L"VelkaroInstance", &value, log)) && value.vt == VT_I4 &&
      value.lVal >= 1) {
    instance_ = value.lVal;
  }
  VariantClear(&value);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Save(IPropertyBag*, BOOL, BOOL) { return E_NOTIMPL; }

// For the two supported properties, *range is set and the field is returned. Any other property
// returns nullptr and leaves *range untouched.
LONG* CamFilter::SettingOf(LONG property, const long** range) {
  switch (property) {
    case VideoProcAmp_Brightness:
      *range = kBrightness;
      return &brightness_;
    case VideoProcAmp_Contrast:
      *range = kContrast;
      return &contrast_;
    default:
      break;
  }
  return nullptr;
}

HRESULT STDMETHODCALLTYPE CamFilter::GetRange(LONG property, LONG* min, LONG* max, LONG* step,
                                              LONG* defaultValue, LONG* flags) {
  if (!min || !max || !step || !defaultValue || !flags) return E_POINTER;
  const long* range = nullptr;
  if (!SettingOf(property, &range)) return E_PROP_ID_UNSUPPORTED;
  *min = range[0];
  *max = range[1];
  *step = range[2];
  *defaultValue = range[3];
  *flags = VideoProcAmp_Flags_Manual;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Set(LONG property, LONG value, LONG /*flags*/) {
  std::lock_guard guard(lock_);
  const long* range = nullptr;
  LONG* setting = SettingOf(property, &range);
  if (!setting) return E_PROP_ID_UNSUPPORTED;
  // The bounds are inclusive and the step is not enforced. With a range of 0..10, both 10 and 3
  // are accepted and 11 fails.
  if (value < range[0] || value > range[1]) return E_INVALIDARG;
  *setting = value;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Get(LONG property, LONG* value, LONG* flags) {
  if (!value || !flags) return E_POINTER;
  std::lock_guard guard(lock_);
  const long* range = nullptr;
  LONG* setting = SettingOf(property, &range);
  if (!setting) return E_PROP_ID_UNSUPPORTED;
  *value = *setting;
  *flags = VideoProcAmp_Flags_Manual;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // The caller frees pElems with CoTaskMemFree.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = CLSID_VelkaroVirtualCam;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Set(REFGUID set, DWORD id, void*, DWORD, void* data,
                                         DWORD dataSize) {
  if (!IsEqualGUID(set, kPropSetVelkaroCam)) return E_PROP_SET_UNSUPPORTED;
  if (id != kPropInstance) return E_PROP_ID_UNSUPPORTED;
  // At least a DWORD is needed. Extra bytes are ignored.
  if (!data || dataSize < sizeof(DWORD)) return E_INVALIDARG;
  std::lock_guard guard(lock_);
  instance_ = int(*static_cast<DWORD*>(data));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::Get(REFGUID set, DWORD id, void*, DWORD, void* data,
                                         DWORD dataSize, DWORD* returned) {
  if (!IsEqualGUID(set, kPropSetVelkaroCam)) return E_PROP_SET_UNSUPPORTED;
  if (id != kPropInstance && id != kPropStreamQuiet) return E_PROP_ID_UNSUPPORTED;
  // If data is null and returned is non-null, this is a size query: it reports 4 bytes and returns
  // S_OK.
  if (returned) *returned = sizeof(DWORD);
  if (!data) return returned ? S_OK : E_POINTER;
  if (dataSize < sizeof(DWORD)) return E_UNEXPECTED;
  // The quiet flag is read through the pin without taking lock_.
  if (id == kPropStreamQuiet) {
    *static_cast<DWORD*>(data) = StreamQuiet() ? 1 : 0;
    return S_OK;
  }
  std::lock_guard guard(lock_);
  *static_cast<DWORD*>(data) = DWORD(instance_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CamFilter::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  if (!IsEqualGUID(set, kPropSetVelkaroCam)) return E_PROP_SET_UNSUPPORTED;
  // kPropStreamQuiet can only be read, while kPropInstance can be read and written. A null support
  // pointer is allowed.
  if (id == kPropStreamQuiet) {
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
  }
  if (id != kPropInstance) return E_PROP_ID_UNSUPPORTED;
  if (support) *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
  return S_OK;
}

}  // namespace virtualcam
