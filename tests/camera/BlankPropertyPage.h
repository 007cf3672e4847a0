#pragma once
// A blank property page for this process, registered while an object of
// this class lives, so that a test can show the system's property frame
// for real (and close it).

#include <windows.h>
#include <unknwn.h>

// {5A0E7C33-1D84-4B29-A6F2-8C3E0B71D946}
inline constexpr CLSID kBlankPropertyPage = {
    0x5a0e7c33, 0x1d84, 0x4b29, {0xa6, 0xf2, 0x8c, 0x3e, 0x0b, 0x71, 0xd9, 0x46}};

// An object to show the pages for: it answers only IUnknown. A local
// object of a test, so its reference count is not kept.
struct AnyObject : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

class BlankPropertyPageClass {
 public:
  // Registers the page's class object on this thread's apartment.
  BlankPropertyPageClass();
  ~BlankPropertyPageClass();
  BlankPropertyPageClass(const BlankPropertyPageClass&) = delete;
  BlankPropertyPageClass& operator=(const BlankPropertyPageClass&) = delete;

  HRESULT Registered() const { return registered_; }

 private:
  HRESULT registered_ = E_FAIL;
  DWORD cookie_ = 0;
};
