/*
 * Destructors are private, so these objects are destroyed only through Release once the count
 * falls to zero. The optional position argument lets Clone continue from where its source stands.
 */
#pragma once
// The pin list of the filter and the media-type list of its pin.

#include <windows.h>
#include <dshow.h>

#include <atomic>

#include "rtl/ComPtr.h"

namespace virtualcam {

// Enumerates one pin.
class PinEnumerator final : public IEnumPins {
 public:
  explicit PinEnumerator(IPin* pin, ULONG position = 0);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) override;

 private:
  ~PinEnumerator();
  // Starts at 1 for the reference held by whoever calls new.
  std::atomic<ULONG> refs_{1};
  ComPtr<IPin> pin_;
  // 0 before the pin has been returned, 1 after.
  ULONG position_;
};

// Enumerates the formats first..first+count-1 of kFormats.
class MediaTypeEnumerator final : public IEnumMediaTypes {
 public:
  MediaTypeEnumerator(int first, int count, int position = 0);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override;

 private:
  ~MediaTypeEnumerator();
  std::atomic<ULONG> refs_{1};
  // Index in kFormats of the first listed type.
  int first_;
  int count_;
  // Offset from first_ of the next type, from 0 to count_.
  int position_;
};

}  // namespace virtualcam
