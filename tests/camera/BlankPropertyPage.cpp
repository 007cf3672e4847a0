/*
 * Serves a COM property page that shows nothing but an empty static child window.
 * BlankPropertyPageClass registers the static factory under kBlankPropertyPage while it lives.
 * Each CreateInstance makes a new BlankPage and hands back the interface asked for. The page
 * creates its window in Activate, moves and shows it while active and destroys it in Deactivate;
 * its other calls succeed without doing anything.
 */
#include "BlankPropertyPage.h"

#include <ocidl.h>

#include <atomic>
#include <cstring>

namespace {

// Starts with one reference, the creator's; the private destructor leaves Release as the only way
// to delete it.
class BlankPage final : public IPropertyPage {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPage)) {
      *ppv = static_cast<IPropertyPage*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is read into left before the possible delete, since refs_ is gone afterwards.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL) override {
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect->left, rect->top, rect->right - rect->left,
                              rect->bottom - rect->top, parent, nullptr, nullptr, nullptr);
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    static const wchar_t kTitle[] = L"Blank";
    // The caller frees the title with CoTaskMemFree, hence this allocator; sizeof(kTitle) counts
    // six wide characters including the terminating null, 12 bytes.
    auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(kTitle)));
    if (!title) return E_OUTOFMEMORY;
    std::memcpy(title, kTitle, sizeof(kTitle));
    *info = PROPPAGEINFO{sizeof(PROPPAGEINFO), title, {200, 100}, nullptr, nullptr, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG, IUnknown**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Show(UINT command) override {
    if (window_) ShowWindow(window_, command);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override {
    if (window_) MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ~BlankPage() = default;
  std::atomic<ULONG> refs_{1};
  HWND window_ = nullptr;
};

class PageFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // A static object: counting is not needed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    BlankPage* page = new BlankPage();
    // On success QueryInterface adds the caller's reference and Release drops the creator's,
    // leaving one; for an unsupported riid the count falls to zero and the page is deleted.
    const HRESULT hr = page->QueryInterface(riid, ppv);
    page->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

PageFactory factory;

}  // namespace

BlankPropertyPageClass::BlankPropertyPageClass() {
  registered_ = CoRegisterClassObject(kBlankPropertyPage, &factory, CLSCTX_INPROC_SERVER,
                                      REGCLS_MULTIPLEUSE, &cookie_);
}

BlankPropertyPageClass::~BlankPropertyPageClass() {
  // cookie_ holds a value only when registration succeeded, so revoking is tied to registered_.
  if (SUCCEEDED(registered_)) CoRevokeClassObject(cookie_);
}
