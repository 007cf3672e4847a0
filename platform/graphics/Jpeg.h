#pragma once
// A JPEG picture decoded by libjpeg-turbo into a 24-bit bitmap. Loading
// decodes at once. Data that gives no picture (no image, bad headers, an
// unsupported kind) raises EJPEG with libjpeg's own description and leaves
// the picture empty; damage that libjpeg only warns about (a truncated or
// corrupt scan, stray bytes) still gives the picture, with the damaged part
// as libjpeg fills it. Never aborts the process.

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
  // The same for a picture that must be exactly width x height: headers
  // that declare another size raise EJPEG before any memory is taken for
  // the picture, which is left empty.
  void LoadFromMemoryOfSize(const void* data, std::size_t size, int width, int height);
  void LoadFromFile(const UnicodeString& path);

  // The decoded picture.
  const TBitmap& Bitmap() const { return bitmap_; }
  // Warnings libjpeg gave while decoding the last picture.
  int Warnings() const { return warnings_; }

 private:
  // required: width and height the headers must declare, or null for any.
  void Load(const void* data, std::size_t size, const int* required);

  int warnings_ = 0;
  TBitmap bitmap_;
};
