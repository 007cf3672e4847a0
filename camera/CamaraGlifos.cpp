#include "camera/CamaraGlifos.h"

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kSide = 16;

struct TRgb {
  std::uint8_t r, g, b;
};

// A glyph whose pixel (x, y) takes the colour that paint gives it, or the
// button face where paint returns false.
std::unique_ptr<TBitmap> Glyph(const std::function<bool(int x, int y, TRgb& colour)>& paint) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(kSide, kSide);
  const std::uint32_t face = ColorToRGB(clBtnFace);
  const TRgb background{std::uint8_t(face & 0xFF), std::uint8_t((face >> 8) & 0xFF),
                        std::uint8_t((face >> 16) & 0xFF)};
  for (int y = 0; y < kSide; ++y) {
    std::uint8_t* row = bmp->ScanLine(y);
    for (int x = 0; x < kSide; ++x) {
      TRgb c = background;
      if (!paint(x, y, c)) c = background;
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return bmp;
}

}  // namespace

std::unique_ptr<TBitmap> GlifoIniciar() {
  // A green triangle pointing right.
  return Glyph([](int x, int y, TRgb& c) {
    const int half = std::abs(2 * y - (kSide - 1));  // 1..15 from the middle out
    if (x < 3 || x > 13 || 2 * (x - 3) + half > 21) return false;
    c = {0x10, 0x90, 0x20};
    return true;
  });
}

std::unique_ptr<TBitmap> GlifoParar() {
  // A red square.
  return Glyph([](int x, int y, TRgb& c) {
    if (x < 3 || x > 12 || y < 3 || y > 12) return false;
    c = {0xC8, 0x18, 0x18};
    return true;
  });
}

std::unique_ptr<TBitmap> GlifoPropiedades() {
  // Three grey sliders with dark knobs.
  return Glyph([](int x, int y, TRgb& c) {
    const int knob[3] = {4, 10, 7};
    for (int i = 0; i < 3; ++i) {
      const int line = 3 + 5 * i;
      if (y >= line - 1 && y <= line + 1 && x >= knob[i] - 1 && x <= knob[i] + 1) {
        c = {0x30, 0x30, 0x30};
        return true;
      }
      if (y == line && x >= 1 && x <= 14) {
        c = {0x80, 0x80, 0x80};
        return true;
      }
    }
    return false;
  });
}

std::unique_ptr<TBitmap> GlifoGuardar() {
  // A blue diskette with its white label and grey shutter.
  return Glyph([](int x, int y, TRgb& c) {
    if (x < 1 || x > 14 || y < 1 || y > 14) return false;
    if (x >= 4 && x <= 11 && y >= 2 && y <= 6) {
      c = {0xF0, 0xF0, 0xF0};
    } else if (x >= 5 && x <= 10 && y >= 10 && y <= 14) {
      c = {0xA0, 0xA0, 0xA8};
    } else {
      c = {0x20, 0x48, 0xA8};
    }
    return true;
  });
}

std::unique_ptr<TBitmap> GlifoApagado(const TBitmap& glyph) {
  auto faded = std::make_unique<TBitmap>();
  faded->Assign(glyph);
  const std::uint32_t face = ColorToRGB(clBtnFace);
  const int faceGrey = ((face & 0xFF) + ((face >> 8) & 0xFF) + ((face >> 16) & 0xFF)) / 3;
  for (int y = 0; y < faded->Height(); ++y) {
    std::uint8_t* row = faded->ScanLine(y);
    for (int x = 0; x < faded->Width(); ++x) {
      std::uint8_t* p = row + 3 * x;
      if (p[0] == ((face >> 16) & 0xFF) && p[1] == ((face >> 8) & 0xFF) && p[2] == (face & 0xFF)) continue;
      // Grey of the same lightness, drawn two thirds of the way to the face.
      const int grey = (p[0] + p[1] + p[2]) / 3;
      const auto value = static_cast<std::uint8_t>((grey + 2 * faceGrey) / 3);
      p[0] = p[1] = p[2] = value;
    }
  }
  return faded;
}
