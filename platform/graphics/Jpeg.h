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
  // Decodes a picture that must have target's size straight into target's
  // rows; this object keeps no picture. Headers that declare another size
  // raise EJPEG before anything is written or any memory is taken for the
  // picture; damage found while decoding raises EJPEG with target partly
  // written.
  void DecodeInto(const void* data, std::size_t size, TBitmap& target);
  void LoadFromFile(const UnicodeString& path);

  // The decoded picture.
  const TBitmap& Bitmap() const { return bitmap_; }
  // Warnings libjpeg gave while decoding the last picture.
  int Warnings() const { return warnings_; }

 private:
  // Decodes into target (of the size the headers must declare), or into
  // the object's own picture, of the headers' size, when it is null.
  void Load(const void* data, std::size_t size, TBitmap* target);

  int warnings_ = 0;
  TBitmap bitmap_;
};
