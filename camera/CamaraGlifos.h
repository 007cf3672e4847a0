#pragma once
// The small pictures on the camera window's buttons, drawn in code
// (16 x 16, on the button face colour): start, stop, settings, save.

#include <memory>

#include "graphics/Bitmap.h"

std::unique_ptr<TBitmap> GlifoIniciar();
std::unique_ptr<TBitmap> GlifoParar();
std::unique_ptr<TBitmap> GlifoPropiedades();
std::unique_ptr<TBitmap> GlifoGuardar();
