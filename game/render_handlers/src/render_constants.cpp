/*
 * Stores the starting values of the render constants at their guest addresses. Code such as
 * BuildPerspectiveMatrix loads them from there on each call, so this must run before such code
 * does.
 */
#include "game/render_handlers/render_constants.h"

#include "game/support/guest.h"

namespace game {

void WriteDrawParamConstants() {
  const struct {
    uint32_t address;
    float value;
  } values[] = {
      {ColourScale, 1.0f / 255.0f},
      {kMeshFactorScale, 2.0f},
      {kShadeColourScale, 255.0f},
      {kPerspectiveHalfAngle, 0.5f},
      {kDepthRemapScale, 1.0f},
      {kDepthRemapFlip, -1.0f},
      {kShadeLightDefault, 1.0f},
      {kShadeAmbientDefault, 0.25f},
      {kShadeParamDDefault, 1.0f},
      {kSpriteLodBias, -0.5f},
      {MeshDepth, 0.5f},
      {ColourFloatScale, 255.0f},
  };
  for (const auto& v : values) Store<float>(v.address, v.value);
}

}  // namespace game
