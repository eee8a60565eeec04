// The draw record's model matrix and the upload of its view constants, as
// the scene-object draws use them.
//
// This build has no model shading yet: UploadViewConstants uploads nothing
// and says so once in the log ("[stand-in]").
// Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Copies the 16 floats at `matrix` into the DrawState's model matrix, stores
// model x view (MultiplyMatrix4x4) as its modelView and marks the matrices
// changed.
void TransformDrawVertices(uint32_t draw_state, uint32_t matrix);
// Uploads the current draw context's matrices and light values as shader
// constants.
void UploadViewConstants();

}  // namespace game
