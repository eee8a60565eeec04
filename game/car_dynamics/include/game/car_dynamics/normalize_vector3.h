// Normalisation of a car frame vector in place.
#pragma once

#include <cstdint>

namespace game {

// Scales the three floats at `vector` (x, y, z) in place to unit length and
// returns `vector`. A zero vector gives components that are not numbers.
uint32_t NormalizeVector3(uint32_t vector);

}  // namespace game
