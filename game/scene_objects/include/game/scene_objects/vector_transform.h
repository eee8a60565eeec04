// Vector transforms of the scene objects. Any thread.
#pragma once

#include <cstdint>

namespace game {

// out := the row vector v (four floats) x the 4 x 4 matrix m: lane j is the
// sum over i of v[i] x m[i][j]. out may be v.
void TransformVector4(uint32_t out, uint32_t v, uint32_t m);

}  // namespace game
