#pragma once
// A 24-bit device-independent bitmap (a DIB section) with a canvas that
// draws on it. Pixels are stored bottom-up, three bytes each in blue,
// green, red order, every row padded to a multiple of four bytes: the
// layout of a BMP file's pixel data.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "graphics/Canvas.h"

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// pfDevice is accepted for compatibility and stored as 24 bits too.
enum TPixelFormat { pfDevice, pf24bit };

class TBitmap : public TGraphic {
 public:
  // The largest side accepted, in pixels; bigger sizes raise.
  static constexpr int MaxSide = 32768;

  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  bool Empty() const override { return width_ == 0 || height_ == 0; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Draws the picture scaled into rect of canvas.
  void Draw(TCanvas& canvas, const TRect& rect) const override;

  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }
  // Resizes; the part of the picture that fits is kept, new pixels are
  // black. Negative or oversized sides raise EInvalidGraphic and leave the
  // bitmap as it was.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }

  // Bytes from one row to the next in memory (W x 3 rounded up to 4).
  std::size_t RowBytes() const { return rowBytes_; }
  // Row y of the picture, 0 being the top row. Raises for y outside the
  // picture. Pending GDI drawing is finished first.
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;

  TCanvas& Canvas() { return *canvas_; }
  HBITMAP Handle() const { return dib_; }

  // Becomes a copy of source: size, pixel format and pixels.
  void Assign(const TBitmap& source);

  // BMP files: 14-byte file header, 40-byte information header, 24 bits a
  // pixel, no compression, rows bottom-up padded to four bytes. An empty
  // bitmap writes nothing. Reading accepts uncompressed 24- and 32-bit
  // files, bottom-up or top-down; anything else raises EInvalidGraphic
  // and leaves the bitmap as it was.
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const UnicodeString& path) const;
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const UnicodeString& path);

 private:
  void Release();
  std::uint8_t* RowAddress(int y) const;

  int width_ = 0;
  int height_ = 0;
  std::size_t rowBytes_ = 0;
  TPixelFormat pixelFormat_ = pf24bit;
  HDC dc_ = nullptr;            // memory DC the DIB is selected into
  HGDIOBJ initialBitmap_ = nullptr;
  HBITMAP dib_ = nullptr;
  std::uint8_t* bits_ = nullptr;  // the DIB's pixels (bottom row first)
  std::unique_ptr<TCanvas> canvas_;
};
