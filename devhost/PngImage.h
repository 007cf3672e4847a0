#pragma once
// A picture file (PNG, or any format WIC reads) as a 32-bit premultiplied
// DIB section, ready for AlphaBlend.

#include <windows.h>

#include <string>

namespace devhost {

class PngImage {
 public:
  PngImage() = default;
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  PngImage(PngImage&& other) noexcept { *this = std::move(other); }
  PngImage& operator=(PngImage&& other) noexcept;
  ~PngImage();

  // Reads path; false (and an empty image) when WIC cannot read it. COM must
  // be initialised on the calling thread.
  bool Load(const std::wstring& path);
  // Draws the picture scaled into the rectangle; nothing when empty.
  void Draw(HDC dc, int x, int y, int width, int height) const;

  bool Empty() const { return bitmap_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  HBITMAP bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace devhost
