// The COM server of the virtual camera: class factory, the four entry
// points of an in-process server, and the registration of its two device
// instances in the video input category.

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <new>
#include <string>

#include "CamFilter.h"
#include "Module.h"
#include "VirtualCamConfig.h"

// A linker-provided symbol at the base of this image. Its address serves as the module handle
// whichever process loaded the DLL.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace virtualcam {
namespace {

// Incremented by each enumerator, each factory reference and each server lock, and read by
// DllCanUnloadNow.
std::atomic<long> liveObjects{0};

std::wstring ClsidText() {
  wchar_t text[40] = {};
  // A braced GUID string takes 38 characters plus the null, so 40 is enough.
  StringFromGUID2(CLSID_VelkaroVirtualCam, text, 40);
  return text;
}

// The fixed prefix followed by the number, for example ending in 2 for instance 2. Registration
// and unregistration must build the same name.
std::wstring InstanceName(int instance) { return L"VelkaroVirtualCam" + std::to_wstring(instance); }

class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // One static factory; its references keep the module loaded.
  ULONG STDMETHODCALLTYPE AddRef() override {
    ModuleAddRef();
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    ModuleRelease();
    return 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Aggregation is not supported.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* filter = new (std::nothrow) CamFilter();
    if (!filter) return E_OUTOFMEMORY;
    const HRESULT hr = filter->QueryInterface(riid, ppv);
    filter->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    // Each lock counts as a live object until it is unlocked.
    if (lock) {
      ModuleAddRef();
    } else {
      ModuleRelease();
    }
    return S_OK;
  }
};

ClassFactory factory;

LONG SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The size is in bytes and includes the terminating null.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
}

// Writes the class key with its display name, and InprocServer32 with this DLL's path and the Both
// threading model. A path that does not fit is rejected. rc carries the first failure, so later
// writes are skipped while the opened keys are still closed.
HRESULT RegisterServerKeys() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(ModuleHandle(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  const std::wstring key = L"CLSID\\" + ClsidText();
  HKEY clsid = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &clsid, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  rc = SetString(clsid, nullptr, L"Velkaro virtual camera");
  HKEY server = nullptr;
  if (rc == ERROR_SUCCESS) {
    rc = RegCreateKeyExW(clsid, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server,
                         nullptr);
  }
  if (rc == ERROR_SUCCESS) rc = SetString(server, nullptr, path);
  if (rc == ERROR_SUCCESS) rc = SetString(server, L"ThreadingModel", L"Both");
  if (server) RegCloseKey(server);
  RegCloseKey(clsid);
  return HRESULT_FROM_WIN32(rc);
}

// Registers (or registers again, in place) one device instance and writes
// its number into its property bag.
HRESULT RegisterInstance(IFilterMapper2* mapper, int instance) {
  // A null subtype registers the pin as video of any subtype.
  REGPINTYPES type = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
  REGFILTERPINS pin{};
  pin.strName = const_cast<LPWSTR>(L"Capture");
  pin.bRendered = FALSE;
  pin.bOutput = TRUE;
  pin.bZero = FALSE;
  pin.bMany = FALSE;
  pin.nMediaTypes = 1;
  pin.lpMediaType = &type;
  REGFILTER2 filter{};
  filter.dwVersion = 1;
  // This merit keeps automatic graph building from picking the filter. It is found through the
  // device category instead.
  filter.dwMerit = MERIT_DO_NOT_USE;
  filter.cPins = 1;
  filter.rgPins = &pin;
  IMoniker* moniker = nullptr;
  const std::wstring name = InstanceName(instance);
  HRESULT hr = mapper->RegisterFilter(CLSID_VelkaroVirtualCam, kFriendlyName, &moniker,
                                      &CLSID_VideoInputDeviceCategory, name.c_str(), &filter);
  if (FAILED(hr)) return hr;
  ComPtr<IMoniker> owned;
  owned.Attach(moniker);
  // The moniker is required to write the property bag, so success without one is still a failure.
  if (!owned) return E_UNEXPECTED;
  ComPtr<IPropertyBag> bag;
  hr = owned->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag));
  if (FAILED(hr)) return hr;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = instance;
  // Stores the instance number as a 4-byte integer under the instance value name.
  return bag->Write(L"VelkaroInstance", &value);
}

// COM for the registration calls, when the caller (regsvr32 does) has not
// initialised it.
struct ComScope {
  // If the thread already uses COM in another mode the call fails, and the destructor then skips
  // CoUninitialize. Success includes S_FALSE, which still needs the matching uninitialise.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComScope() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

}  // namespace

void ModuleAddRef() { ++liveObjects; }
void ModuleRelease() { --liveObjects; }
HMODULE ModuleHandle() { return reinterpret_cast<HMODULE>(&__ImageBase); }

}  // namespace virtualcam

using namespace virtualcam;

extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Only the one class is served, and the factory's QueryInterface counts the reference against
  // the module.
  if (!IsEqualCLSID(clsid, CLSID_VelkaroVirtualCam)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, ppv);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // The DLL may unload only when no enumerator, factory reference or server lock remains.
  return liveObjects.load() == 0 ? S_OK : S_FALSE;
}

// Idempotent: registering again rewrites the same keys and instances.
HRESULT STDAPICALLTYPE DllRegisterServer() {
  ComScope com;
  HRESULT hr = RegisterServerKeys();
  if (FAILED(hr)) return hr;
  ComPtr<IFilterMapper2> mapper;
  hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mapper));
  if (FAILED(hr)) return hr;
  // Stops at the first instance that fails, leaving earlier instances registered.
  for (int instance = 1; instance <= kInstanceCount; ++instance) {
    hr = RegisterInstance(mapper.Get(), instance);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Removes both instances and the class; what is already gone is no error.
HRESULT STDAPICALLTYPE DllUnregisterServer() {
  ComScope com;
  ComPtr<IFilterMapper2> mapper;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mapper));
  if (FAILED(hr)) return hr;
  for (int instance = 1; instance <= kInstanceCount; ++instance) {
    // Results are ignored, so an instance that is already missing does not fail the call.
    mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, InstanceName(instance).c_str(),
                             CLSID_VelkaroVirtualCam);
  }
  const std::wstring key = L"CLSID\\" + ClsidText();
  // Deletes the class key together with its subkeys.
  const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : HRESULT_FROM_WIN32(rc);
}

}  // extern "C"
