#pragma once
// Percent views of a VideoProcAmp setting. Rounding is to the nearest
// integer, ties to even.

// (current - minimum) x 100 / (maximum - minimum), rounded. An empty range
// (maximum <= minimum) gives 0.
int ProcAmpPercent(long minimum, long maximum, long current);

// The setting for percent: outside 0..100 the default; else
// round((maximum - minimum) / 100.0 x percent), cut down to a multiple of
// step (a step of 0 or less cuts nothing), plus minimum.
long ProcAmpValueFromPercent(long minimum, long maximum, long step, long defaultValue, int percent);
