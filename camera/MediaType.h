#pragma once
// Media-type descriptions that DirectShow hands out in task memory
// (GetFormat, GetStreamCaps, IEnumMediaTypes::Next): the caller owns both
// the record and its format block and frees them with CoTaskMemFree.

#include <windows.h>
#include <dshow.h>

#include <memory>

// Frees the format block and releases pUnk; leaves the record itself.
void FreeMediaTypeContents(AM_MEDIA_TYPE& mt);

// Copies src into dst (dst is overwritten, not freed first); the format
// block is duplicated in task memory. Returns E_OUTOFMEMORY when that fails,
// leaving dst without a format block.
HRESULT CopyMediaTypeContents(AM_MEDIA_TYPE& dst, const AM_MEDIA_TYPE& src);

// A task-memory copy of src, or null when memory runs out.
AM_MEDIA_TYPE* CreateMediaTypeCopy(const AM_MEDIA_TYPE& src);

struct MediaTypeDeleter {
  void operator()(AM_MEDIA_TYPE* mt) const;
};
// One owned description, as returned by the platform (record and block).
using MediaTypePtr = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;
