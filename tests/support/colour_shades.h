// Pixels of a drawn picture as shades of a surface's colour: the colour
// scaled alike in its channels by the light that falls on the surface.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace vk8test {

// How bright a shade of `colour` (red, green, blue) the pixel `c` is: the
// scale of `colour` nearest `c`, when it lies from a fifth of it to a little
// over all of it and each channel of `c` lies within 16 of the scaled
// colour; 0 for a pixel that is no such shade.
inline double ShadeOf(const std::array<int, 3>& c, const std::array<uint8_t, 3>& colour) {
  double along = 0, length = 0;
  for (int k = 0; k < 3; ++k) {
    along += double(c[k]) * colour[k];
    length += double(colour[k]) * colour[k];
  }
  if (length == 0) return 0;
  const double scale = along / length;
  if (scale < 0.2 || scale > 1.15) return 0;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(double(c[k]) - scale * colour[k]) > 16) return 0;
  }
  return scale;
}

}  // namespace vk8test
