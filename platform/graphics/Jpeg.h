#pragma once
// A JPEG picture decoded by libjpeg-turbo into a 24-bit bitmap. Loading
// decodes at once; damaged or truncated data raises EJPEG with libjpeg's
// own description and leaves the picture empty. Never aborts the process.

#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"
#include "rtl/Streams.h"

class EJPEG : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage() = default;

  bool Empty() const override { return bitmap_.Empty(); }
  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  void Draw(TCanvas& canvas, const TRect& rect) const override { bitmap_.Draw(canvas, rect); }

  // Reads the stream from its position to its end and decodes it.
  void LoadFromStream(TStream& stream);
  void LoadFromMemory(const void* data, std::size_t size);
  void LoadFromFile(const UnicodeString& path);

  // The decoded picture.
  const TBitmap& Bitmap() const { return bitmap_; }

 private:
  TBitmap bitmap_;
};
