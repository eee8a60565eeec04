// The two texture projectors the model parts' material set-up reads:
// projector A, orthographic, looking straight down on an object (matrix in
// the draw parameters, texture word A, tint in shared register 14), and
// projector B, perspective, looking from a point of an object along a fixed
// offset (its matrix in the shading globals, texture word B, colour, range
// and scalar in shared registers 15 and 16). Each projector matrix is
// light view x projection x texture-space bias. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Writes at `out` the right-handed off-centre orthographic projection:
// rows (2/(r-l), 0, 0, 0), (0, 2/(t-b), 0, 0), (0, 0, 1/(n-f), 0) and
// ((l+r)/(l-r), (t+b)/(b-t), n/(n-f), 1). No checks: an empty box divides
// by zero.
void BuildOrthoOffCenterMatrix(uint32_t out, float left, float right, float bottom, float top, float near_distance,
                               float far_distance);

// Projector A from the object's matrix `world`, its box `size` (width,
// depth), `offset` (x offset, height, z offset), a texture word (0 allowed)
// and a tint 0xAARRGGBB: the eye at the height above the object, looking
// DROP down with the object's z axis up; the box around the offset; the
// tint stored as ((1 - R) A, (1 - G) A, (1 - B) A, 1).
void SetOrthoProjector(uint32_t world, uint32_t size, uint32_t offset, uint32_t texture, uint32_t tint);

// Projector B: eye = (point, 1) x world, target = ((point, 1) + the look
// offset) x world, the fixed up vector; the perspective of the angle
// atan(size.w / distance) (BuildAngleMatrix is BuildPerspectiveMatrix) with
// aspect size.w / size.h and depths NEAR_B to FAR_B. Then in order the
// texture word, the two range floats, the three colour floats and the
// scalar. The fifth and sixth arguments are not read.
void SetPerspectiveProjector(uint32_t world, uint32_t size, uint32_t point, uint32_t colour, uint32_t, uint32_t,
                             uint32_t range, uint32_t texture, float scalar, float distance);

}  // namespace game
