// The draw record's model matrix, as the scene-object draws use it (the
// upload of its view constants is in shading_constants.h).
// Render thread only.
#pragma once

#include <cstdint>

#include "game/render_handlers/shading_constants.h"

namespace game {

// Copies the 16 floats at `matrix` into the DrawState's model matrix, stores
// model x view (MultiplyMatrix4x4) as its modelView and marks the matrices
// changed.
void TransformDrawVertices(uint32_t draw_state, uint32_t matrix);

}  // namespace game
