// The model cull view: two side planes and a levelled view matrix with
// which parts wholly left or right of the view are skipped. Render thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

struct CullView {
  be<float> planeA[4];
  be<float> planeB[4];
  be<float> matrix[16];  // world to cull view
  // Work space of the set-up and the test.
  be<float> identity[16];
  be<float> rotation[16];
  be<float> eye[4];
  be<float> target[4];
  be<float> up[4];
  be<float> point[4];
};
static_assert(offsetof(CullView, matrix) == 32);
static_assert(offsetof(CullView, identity) % 16 == 0 && offsetof(CullView, rotation) % 16 == 0);
inline constexpr uint32_t kCullView = kRenderHandlersDataBlock + 0x2C00;

// UploadEyeConstants, then the planes turned by the horizontal half-angle
// of the current draw state's view and the look-at from the camera along
// its forward direction, kept level (SetupCullView is also reached as
// DrawSpriteListBody).
void SetupCullView();
// 1 when the sphere (centre x, y, z, 1 through the draw state's model
// matrix and the cull view) lies wholly outside one of the two planes,
// else 0; a sphere touching a plane is kept.
uint8_t CullPartSphere(uint32_t centre, float radius);

}  // namespace game
