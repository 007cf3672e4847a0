/*
 * Decodes the first frame of an image file through WIC into a 32-bit premultiplied DIB section and
 * draws it with per-pixel alpha. Each PngImage owns its bitmap, which moves between objects by
 * swapping and is deleted by the destructor.
 */
#include "devhost/PngImage.h"

#include <wincodec.h>

#include <utility>

#include "rtl/ComPtr.h"

namespace devhost {

PngImage& PngImage::operator=(PngImage&& other) noexcept {
  // Swapping hands this object's old bitmap to other, whose destructor then deletes it.
  std::swap(bitmap_, other.bitmap_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  return *this;
}

PngImage::~PngImage() {
  if (bitmap_) DeleteObject(bitmap_);
}

bool PngImage::Load(const std::wstring& path) {
  *this = PngImage();
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
    return false;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder))) {
    return false;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter))) return false;
  // Premultiplied BGRA is the layout AlphaBlend with AC_SRC_ALPHA expects.
  if (FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  UINT width = 0, height = 0;
  // Empty images and those over 4096 on a side are refused, which also keeps stride * height at
  // most 4096 * 4 * 4096 bytes, well inside UINT.
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 4096 || height > 4096) {
    return false;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC writes
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  // Four bytes per pixel and no row padding, the layout a 32-bit DIB section uses.
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
    DeleteObject(bitmap);
    return false;
  }
  bitmap_ = bitmap;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return true;
}

void PngImage::Draw(HDC dc, int x, int y, int width, int height) const {
  if (!bitmap_) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, bitmap_);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Stretches the whole bitmap into the given rectangle, so the caller chooses the drawn size.
  AlphaBlend(dc, x, y, width, height, memory, 0, 0, width_, height_, blend);
  SelectObject(memory, old);
  DeleteDC(memory);
}

}  // namespace devhost
