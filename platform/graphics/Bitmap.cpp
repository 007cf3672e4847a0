/*
 * Keeps a 24-bit picture in a DIB section selected into the bitmap's own memory DC, so the canvas
 * on that DC draws into the same pixels that ScanLine and the BMP reader and writer reach through
 * bits_. Release puts the DC's initial bitmap back before a section is deleted. GdiFlush runs
 * before the CPU touches pixels, so GDI drawing still queued is finished first. Rows lie
 * bottom-up, so RowAddress maps picture row y to memory row height - 1 - y.
 */
#include "graphics/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/BmpFile.h"

namespace {

// A DIB section of width x height, 24 bits, bottom-up. Raises on failure.
HBITMAP CreateDib(int width, int height, std::uint8_t*& bits) {
  // A positive biHeight asks for a bottom-up section, the order RowAddress and the BMP writer rely
  // on.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!dib || !pixels) {
    if (dib) DeleteObject(dib);
    throw EInvalidGraphic(L"Out of system resources: cannot make a bitmap of " + IntToStr(width) + L" x " +
                          IntToStr(height));
  }
  bits = static_cast<std::uint8_t*>(pixels);
  return dib;
}

}  // namespace

TBitmap::TBitmap() {
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) throw EInvalidGraphic(L"Out of system resources: cannot make a device context");
  // Kept so Release and LoadFromStream can put it back before a DIB is deleted or moved to another
  // DC.
  initialBitmap_ = GetCurrentObject(dc_, OBJ_BITMAP);
  canvas_ = std::make_unique<TCanvas>(dc_);
}

TBitmap::~TBitmap() {
  Release();
  DeleteDC(dc_);
}

void TBitmap::Release() {
  // GDI does not delete an object still selected into a DC, so the initial bitmap goes back first.
  if (dib_) {
    SelectObject(dc_, initialBitmap_);
    DeleteObject(dib_);
  }
  dib_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
  rowBytes_ = 0;
}

void TBitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  if (width < 0 || height < 0 || width > MaxSide || height > MaxSide)
    throw EInvalidGraphic(L"Invalid bitmap size " + IntToStr(width) + L" x " + IntToStr(height));
  // A zero side keeps no DIB; the sides are stored as given and Empty turns true.
  if (width == 0 || height == 0) {
    Release();
    width_ = width;
    height_ = height;
    return;
  }
  std::uint8_t* bits = nullptr;
  HBITMAP dib = CreateDib(width, height, bits);
  const std::size_t rowBytes = static_cast<std::size_t>(bmp::RowBytes(static_cast<std::uint64_t>(width)));
  // The copy comes before Release because RowAddress still reads the old bits_ and height_. With
  // an old 4 x 3 picture resized to 6 x 2, rows 0 and 1 are kept, 12 bytes each, and row 0 lands
  // at new memory row 1.
  if (bits_) {
    // Keep the top-left part that fits in both.
    GdiFlush();
    const int rows = std::min(height, height_);
    const std::size_t bytes = static_cast<std::size_t>(std::min(width, width_)) * 3;
    for (int y = 0; y < rows; ++y)
      std::memcpy(bits + static_cast<std::size_t>(height - 1 - y) * rowBytes, RowAddress(y), bytes);
  }
  Release();
  SelectObject(dc_, dib);
  dib_ = dib;
  bits_ = bits;
  width_ = width;
  height_ = height;
  rowBytes_ = rowBytes;
}

std::uint8_t* TBitmap::RowAddress(int y) const {
  return bits_ + static_cast<std::size_t>(height_ - 1 - y) * rowBytes_;
}

std::uint8_t* TBitmap::ScanLine(int y) {
  if (!bits_ || y < 0 || y >= height_) throw EInvalidGraphic(L"Scan line index out of range");
  GdiFlush();
  return RowAddress(y);
}

const std::uint8_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty()) return;
  HDC target = canvas.Handle();
  if (!target) throw EInvalidOperation(L"Canvas does not allow drawing");
  // Same size copies pixel for pixel; any other size stretches, and COLORONCOLOR drops rows and
  // columns rather than blending them.
  if (rect.Width() == width_ && rect.Height() == height_) {
    BitBlt(target, rect.Left, rect.Top, width_, height_, dc_, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, rect.Left, rect.Top, rect.Width(), rect.Height(), dc_, 0, 0, width_, height_, SRCCOPY);
  }
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  pixelFormat_ = source.pixelFormat_;
  // Release first empties this bitmap, so SetSize copies none of the old pixels into the new
  // section.
  if (source.width_ != width_ || source.height_ != height_) {
    Release();
    SetSize(source.width_, source.height_);
  }
  if (bits_) {
    GdiFlush();
    // Equal sides give equal RowBytes, so one copy of the whole buffer takes every row.
    std::memcpy(bits_, source.bits_, rowBytes_ * static_cast<std::size_t>(height_));
  }
}

void TBitmap::SaveToStream(TStream& stream) const {
  if (Empty()) return;
  std::uint8_t headers[bmp::FileHeaderSize + bmp::InfoHeaderSize];
  bmp::WriteHeaders(headers, width_, height_);
  stream.Write(headers, sizeof headers);
  GdiFlush();
  // Rows as they lie in memory (bottom-up), with the padding bytes zeroed
  // so the file does not depend on what GDI left there.
  std::vector<std::uint8_t> row(rowBytes_, 0);
  const std::size_t used = static_cast<std::size_t>(width_) * 3;
  // Bottom row first, matching the positive height in the header. row is zeroed once and only its
  // first used bytes are overwritten: width 5 writes 15 bytes plus one zero pad byte into 16.
  for (int y = height_ - 1; y >= 0; --y) {
    std::memcpy(row.data(), RowAddress(y), used);
    stream.Write(row.data(), row.size());
  }
}

void TBitmap::SaveToFile(const UnicodeString& path) const {
  TFileStream file(path, fmCreate);
  SaveToStream(file);
}

void TBitmap::LoadFromStream(TStream& stream) {
  // Sizes count from the current position, so the picture may sit inside a larger stream.
  const std::int64_t start = stream.Position();
  const std::int64_t available = stream.Size() - start;
  std::uint8_t headers[bmp::FileHeaderSize + bmp::InfoHeaderSize] = {};
  const std::size_t got = stream.Read(headers, sizeof headers);
  bmp::TBmpLayout layout;
  const wchar_t* reason = nullptr;
  if (!bmp::ParseHeaders(headers, got, static_cast<std::uint64_t>(std::max<std::int64_t>(available, 0)), layout,
                         reason))
    throw EInvalidGraphic(reason);

  // Read into a new bitmap first so a failure leaves this one untouched.
  TBitmap loaded;
  loaded.SetSize(layout.Width, layout.Height);
  stream.SetPosition(start + static_cast<std::int64_t>(layout.PixelOffset));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.RowBytes));
  const int bytesPerPixel = layout.BitsPerPixel / 8;
  for (int i = 0; i < layout.Height; ++i) {
    if (stream.Read(row.data(), row.size()) != row.size()) throw EInvalidGraphic(L"Bitmap image is truncated");
    // A top-down file holds picture row i at file row i, a bottom-up one at Height - 1 - i.
    const int y = layout.TopDown ? i : layout.Height - 1 - i;
    std::uint8_t* out = loaded.RowAddress(y);
    if (bytesPerPixel == 3) {
      std::memcpy(out, row.data(), static_cast<std::size_t>(layout.Width) * 3);
    } else {
      // 32-bit pixels keep their first three bytes, blue, green and red, and drop the fourth.
      for (int x = 0; x < layout.Width; ++x) std::memcpy(out + 3 * x, row.data() + 4 * x, 3);
    }
  }
  // A DIB can be selected into one DC only: take both out, then swap.
  SelectObject(loaded.dc_, loaded.initialBitmap_);
  SelectObject(dc_, initialBitmap_);
  // After the swap loaded holds the old DIB, which its destructor deletes through Release.
  std::swap(dib_, loaded.dib_);
  std::swap(bits_, loaded.bits_);
  std::swap(width_, loaded.width_);
  std::swap(height_, loaded.height_);
  std::swap(rowBytes_, loaded.rowBytes_);
  SelectObject(dc_, dib_);
  pixelFormat_ = pf24bit;
}

void TBitmap::LoadFromFile(const UnicodeString& path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}
