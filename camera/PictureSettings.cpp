#include "PictureSettings.h"

#include <cmath>

// std::nearbyint rounds in the current mode, which is to nearest, ties to
// even, unless someone changed it; the capture code never does.

int ProcAmpPercent(long minimum, long maximum, long current) {
  if (maximum <= minimum) return 0;
  const long long scaled = (static_cast<long long>(current) - minimum) * 100;
  return static_cast<int>(std::nearbyint(double(scaled) / double(static_cast<long long>(maximum) - minimum)));
}

long ProcAmpValueFromPercent(long minimum, long maximum, long step, long defaultValue, int percent) {
  if (percent < 0 || percent > 100) return defaultValue;
  long value = static_cast<long>(std::nearbyint(double(static_cast<long long>(maximum) - minimum) / 100.0 * percent));
  if (step > 0) value = (value / step) * step;
  return minimum + value;
}
