#pragma once
// Reads a BMP file that the camera window saved, checking its layout
// byte by byte on the way: "BM", 14-byte file header, 40-byte information
// header, 24 bits a pixel, no compression, rows bottom-up padded to four
// bytes, file size exactly headers plus rows.

#include <cstdint>
#include <string>

struct SavedBmp {
  int Width = 0;
  int Height = 0;
  std::string Bytes;
  // Why the file is not such a BMP (empty when it is).
  std::string Problem;

  bool Valid() const { return Problem.empty(); }
  // Blue, green, red of pixel (x, y), y = 0 being the top row.
  struct Bgr {
    std::uint8_t B, G, R;
  };
  Bgr At(int x, int y) const;
};

SavedBmp ReadSavedBmp(const std::wstring& path);
