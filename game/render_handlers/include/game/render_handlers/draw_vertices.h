// The draw record's model matrix and the upload of its view constants, as
// the scene-object draws use them.
//
// This build has no model shading yet: UploadViewConstants uploads nothing
// and says so once in the log ("[stand-in]").
// Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Fields of a view's DrawState that these routines and the scene sprites
// use, by byte offset: the model matrix, model x view, the view matrix, the
// byte that marks the model matrices changed, and the projection's depth
// range (near, then far; two floats).
inline constexpr uint32_t kDrawStateModel = 0;
inline constexpr uint32_t kDrawStateModelView = 64;
inline constexpr uint32_t kDrawStateView = 256;
inline constexpr uint32_t kDrawStateMatricesChanged = 704;
inline constexpr uint32_t kDrawStateDepthRange = 720;

// Copies the 16 floats at `matrix` into the DrawState's model matrix, stores
// model x view (MultiplyMatrix4x4) as its modelView and marks the matrices
// changed.
void TransformDrawVertices(uint32_t draw_state, uint32_t matrix);
// Uploads the current draw context's matrices and light values as shader
// constants.
void UploadViewConstants();

}  // namespace game
