#pragma once
// The small pictures on the camera window's buttons, drawn in code
// (16 x 16, on the button face colour): start, stop, settings, save, and
// the faded look of each for a disabled button.

#include <memory>

#include "graphics/Bitmap.h"

std::unique_ptr<TBitmap> GlifoIniciar();
std::unique_ptr<TBitmap> GlifoParar();
std::unique_ptr<TBitmap> GlifoPropiedades();
std::unique_ptr<TBitmap> GlifoGuardar();

// The look of glyph on a disabled button: its picture in light greys.
std::unique_ptr<TBitmap> GlifoApagado(const TBitmap& glyph);
