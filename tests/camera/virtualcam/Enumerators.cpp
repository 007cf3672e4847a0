/*
 * Implements the two COM enumerators that the filter and pin hand out. Each has its own atomic
 * reference count, starts at 1 for its creator and deletes itself when the count reaches zero.
 * Each also holds a module reference for its lifetime, so the server reports that it cannot unload
 * while any enumerator exists. PinEnumerator walks a list of one pin with a position of 0 or 1.
 * MediaTypeEnumerator walks the consecutive kFormats indices from first_ and builds a fresh media
 * type for each entry it returns.
 */
#include "Enumerators.h"

#include "Frames.h"
#include "Module.h"

namespace virtualcam {

PinEnumerator::PinEnumerator(IPin* pin, ULONG position) : pin_(pin), position_(position) {
  ModuleAddRef();
}
PinEnumerator::~PinEnumerator() { ModuleRelease(); }

HRESULT STDMETHODCALLTYPE PinEnumerator::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumPins)) {
    *ppv = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE PinEnumerator::AddRef() { return ++refs_; }
ULONG STDMETHODCALLTYPE PinEnumerator::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (!pins) return E_POINTER;
  // COM allows a null fetched only when a single element is asked for.
  if (count > 1 && !fetched) return E_INVALIDARG;
  ULONG n = 0;
  // Returns at most one pin. For example, asking for 2 at position 0 yields one pin, fetched 1 and
  // S_FALSE.
  if (count > 0 && position_ == 0) {
    pins[0] = pin_.Get();
    pins[0]->AddRef();
    n = 1;
    position_ = 1;
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}
HRESULT STDMETHODCALLTYPE PinEnumerator::Skip(ULONG count) {
  const ULONG target = position_ + count;
  // The position is clamped to 1. From 0, Skip(1) gives S_OK and Skip(2) gives S_FALSE, and both
  // leave the position at 1.
  position_ = target > 1 ? 1 : target;
  return target <= 1 ? S_OK : S_FALSE;
}
HRESULT STDMETHODCALLTYPE PinEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE PinEnumerator::Clone(IEnumPins** clone) {
  if (!clone) return E_POINTER;
  *clone = new PinEnumerator(pin_.Get(), position_);
  return S_OK;
}

MediaTypeEnumerator::MediaTypeEnumerator(int first, int count, int position)
    : first_(first), count_(count), position_(position) {
  ModuleAddRef();
}
MediaTypeEnumerator::~MediaTypeEnumerator() { ModuleRelease(); }

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumMediaTypes)) {
    *ppv = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE MediaTypeEnumerator::AddRef() { return ++refs_; }
ULONG STDMETHODCALLTYPE MediaTypeEnumerator::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Each returned type and its format block are task memory owned by the caller. A failed allocation
// ends the batch early, and S_FALSE reports the shortfall.
HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Next(ULONG count, AM_MEDIA_TYPE** types,
                                                    ULONG* fetched) {
  if (!types) return E_POINTER;
  if (count > 1 && !fetched) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count && position_ < count_) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    // first_ + position_ stays below first_ + count_. first_ and count_ must therefore describe
    // entries that exist in kFormats.
    if (!mt || FAILED(FillMediaType(kFormats[first_ + position_], *mt))) {
      CoTaskMemFree(mt);
      break;
    }
    types[n++] = mt;
    ++position_;
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}
HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Skip(ULONG count) {
  // Skipping past the end clamps the position to count_. For example, with count_ 1, Skip(1) from
  // 0 returns S_OK and Skip(2) returns S_FALSE.
  position_ += int(count);
  if (position_ > count_) {
    position_ = count_;
    return S_FALSE;
  }
  return S_OK;
}
HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Clone(IEnumMediaTypes** clone) {
  if (!clone) return E_POINTER;
  *clone = new MediaTypeEnumerator(first_, count_, position_);
  return S_OK;
}

}  // namespace virtualcam
