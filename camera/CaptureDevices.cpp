#include "CaptureDevices.h"

#include <oleauto.h>

#include "HResultLog.h"

namespace {

wchar_t FoldAToZ(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c; }

bool EqualFoldingAToZ(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAToZ(a[i]) != FoldAToZ(b[i])) return false;
  }
  return true;
}

// The video input category's monikers. S_FALSE, with no enumerator, when the
// system has no such device: CreateClassEnumerator then succeeds without one.
HRESULT CreateVideoInputEnumerator(const wchar_t* step, DWORD context, ComPtr<IEnumMoniker>& monikers) {
  monikers.Reset();
  ComPtr<ICreateDevEnum> devices;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, context, IID_PPV_ARGS(&devices));
  if (LogFailed(step, L"CoCreateInstance(SystemDeviceEnum)", hr)) return hr;
  return LogHResult(step, L"ICreateDevEnum::CreateClassEnumerator",
                    devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0));
}

// The friendly name of one device. Not S_OK when the bag or the name cannot
// be read; name is then left alone.
HRESULT ReadFriendlyName(const wchar_t* step, IMoniker* moniker, UnicodeString& name) {
  ComPtr<IPropertyBag> bag;
  HRESULT hr =
      LogHResult(step, L"IMoniker::BindToStorage", moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag)));
  if (hr != S_OK) return hr;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  hr = LogHResult(step, L"IPropertyBag::Read(FriendlyName)", bag->Read(L"FriendlyName", &value, nullptr));
  if (hr == S_OK) {
    if (value.vt == VT_BSTR && value.bstrVal) {
      name.assign(value.bstrVal, SysStringLen(value.bstrVal));
    } else {
      hr = LogHResult(step, L"IPropertyBag::Read(FriendlyName) gave no text", E_UNEXPECTED);
    }
  }
  LogHResult(step, L"VariantClear", VariantClear(&value));
  return hr;
}

// Next device's name; not S_OK at the end of the list (IEnumMoniker::Next
// answers S_FALSE there) or when the name cannot be read.
HRESULT NextDeviceFriendlyName(IEnumMoniker* monikers, ComPtr<IMoniker>& moniker,
                               UnicodeString& name) {
  HRESULT hr = LogHResult(L"ListVideoDevices", L"IEnumMoniker::Next", monikers->Next(1, &moniker, nullptr));
  if (hr != S_OK) return hr;
  return ReadFriendlyName(L"ListVideoDevices", moniker.Get(), name);
}

}  // namespace

UnicodeString TrimDeviceName(std::wstring_view name) {
  size_t first = 0;
  size_t last = name.size();
  while (first < last && name[first] <= L' ') ++first;
  while (last > first && name[last - 1] <= L' ') --last;
  return UnicodeString(name.substr(first, last - first));
}

bool DeviceNameMatches(std::wstring_view wanted, std::wstring_view friendlyName, int position) {
  if (EqualFoldingAToZ(TrimDeviceName(friendlyName), wanted)) return true;
  return wanted.size() == 2 && wanted[0] == L'#' && int(wanted[1]) - int(L'0') == position;
}

HRESULT ListVideoDevices(TStringList& list) {
  list.Clear();
  ComPtr<IEnumMoniker> monikers;
  const HRESULT result = CreateVideoInputEnumerator(L"ListVideoDevices", CLSCTX_INPROC_SERVER, monikers);
  if (FAILED(result) || !monikers) return result;
  ComPtr<IMoniker> moniker;
  UnicodeString name;
  while (NextDeviceFriendlyName(monikers.Get(), moniker, name) == S_OK) list.Add(name);
  return result;
}

HRESULT FindCaptureDevice(std::wstring_view wanted, UnicodeString& deviceSelected,
                          ComPtr<IBaseFilter>& filter) {
  deviceSelected.clear();
  UnicodeString name = TrimDeviceName(wanted);
  if (name.empty()) name = L"#1";

  const wchar_t* const step = L"FindCaptureDevice";
  ComPtr<IEnumMoniker> monikers;
  HRESULT hr = CreateVideoInputEnumerator(step, CLSCTX_INPROC, monikers);
  if (FAILED(hr)) return hr;
  if (!monikers) return LogHResult(step, L"ICreateDevEnum::CreateClassEnumerator gave no device", E_FAIL);

  int position = 0;
  ComPtr<IMoniker> moniker;
  UnicodeString friendlyName;
  for (;;) {
    hr = LogHResult(step, L"IEnumMoniker::Next", monikers->Next(1, &moniker, nullptr));
    if (hr != S_OK) return hr;  // S_FALSE: no device matched
    ++position;
    friendlyName.clear();
    hr = ReadFriendlyName(step, moniker.Get(), friendlyName);
    if (hr != S_OK) return hr;
    if (DeviceNameMatches(name, friendlyName, position)) {
      ComPtr<IBaseFilter> found;
      hr = LogHResult(step, L"IMoniker::BindToObject", moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&found)));
      deviceSelected = TrimDeviceName(friendlyName);
      if (hr == S_OK) filter = std::move(found);
      // A device that matched but cannot be bound ends the search with the
      // binding's result; S_FALSE there would read as "no match".
      return (hr == S_OK || FAILED(hr)) ? hr : LogHResult(step, L"IMoniker::BindToObject gave no filter", E_FAIL);
    }
  }
}
