// A car's flat contact outline in car coordinates (x, z), as the car data
// holds it: the wall contact solver sweeps it against the walls of the car's
// hit list, whose owner word addresses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// 112 bytes: room for 12 corners, the spacing of the two shapes of a car's
// geometry record. The solver reads at most 16 corners (cornerCount).
struct CarContactShape {
  be<int32_t> cornerCount;
  be<float> centreX, centreZ;  // centre offset o
  be<float> radius;            // the bounding radius is |o| + radius
  be<float> corners[12][2];    // (x, z)
};
static_assert(offsetof(CarContactShape, centreX) == 4);
static_assert(offsetof(CarContactShape, radius) == 12);
static_assert(offsetof(CarContactShape, corners) == 16);
static_assert(sizeof(CarContactShape) == 112);

}  // namespace game
