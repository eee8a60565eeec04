// The 4 x 4 matrix helpers of the effect sprites, which scene objects and
// their sprite drawing use too. Matrices are guest addresses of 16 floats,
// row by row; any thread.
#pragma once

#include <cstdint>

#include "game/particle_effects/module11_anchored.h"

namespace game {

// out = in x diag(sx, sy, sz, 1): columns 0, 1 and 2 of `in` scaled by sx,
// sy and sz. out may be in; it is written as MultiplyMatrix4x4 writes.
// Other callers name it ApplyTranslationXYZ.
void ApplyScaleXYZ(uint32_t out, uint32_t in, float sx, float sy, float sz);

// out = in x T(v): v the address of a vector whose fourth component is not
// read. Rows 0 to 2 change by in[i][3] x v too; for an affine matrix only
// row 3 moves, by v. out may be in.
void ApplyTranslationVector(uint32_t out, uint32_t in, uint32_t v);

// InverseTrigApprox, the effects' arc cosine: module11_anchored.h.

}  // namespace game
