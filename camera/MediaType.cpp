/*
 * Ownership helpers for DirectShow media types held in task memory: a copy duplicates the format
 * block and takes its own pUnk reference, and freeing undoes both.
 */
#include "MediaType.h"

#include <cstring>

#include "HResultLog.h"

void FreeMediaTypeContents(AM_MEDIA_TYPE& mt) {
  // Both fields are cleared afterwards, so a second call frees nothing twice.
  if (mt.cbFormat != 0 || mt.pbFormat) CoTaskMemFree(mt.pbFormat);
  mt.cbFormat = 0;
  mt.pbFormat = nullptr;
  if (mt.pUnk) {
    mt.pUnk->Release();
    mt.pUnk = nullptr;
  }
}

HRESULT CopyMediaTypeContents(AM_MEDIA_TYPE& dst, const AM_MEDIA_TYPE& src) {
  dst = src;
  // The block pointer is reset first, so a failed allocation never leaves dst sharing src's block.
  dst.pbFormat = nullptr;
  dst.cbFormat = 0;
  if (dst.pUnk) dst.pUnk->AddRef();
  if (src.cbFormat != 0 && src.pbFormat) {
    dst.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src.cbFormat));
    if (!dst.pbFormat) return E_OUTOFMEMORY;
    std::memcpy(dst.pbFormat, src.pbFormat, src.cbFormat);
    dst.cbFormat = src.cbFormat;
  }
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaTypeCopy(const AM_MEDIA_TYPE& src) {
  auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!mt) return nullptr;
  if (LogFailed(L"CreateMediaTypeCopy", L"CopyMediaTypeContents", CopyMediaTypeContents(*mt, src))) {
    // This releases the pUnk reference the copy took; the format block is already null.
    FreeMediaTypeContents(*mt);
    CoTaskMemFree(mt);
    return nullptr;
  }
  return mt;
}

void MediaTypeDeleter::operator()(AM_MEDIA_TYPE* mt) const {
  if (!mt) return;
  FreeMediaTypeContents(*mt);
  CoTaskMemFree(mt);
}
