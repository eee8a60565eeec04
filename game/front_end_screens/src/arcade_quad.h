// The quads of the arcade picture and the inset's movie band: one textured
// quad on the front end's 2D state, through the function table (as the
// sprite emitter draws it), so that a screen's drawing can be followed.
#pragma once

#include <cstdint>

namespace game {

struct InsetCorner {
  float x, y;
  uint16_t u, v;
};
void QueueInsetQuad(const InsetCorner (&corners)[4], float red, float green, float blue, float alpha, uint32_t texture);
// The machine's 224 x 288 picture in the rectangle snapped to whole units,
// between the render system's two pairs of queue parameters.
void DrawArcadePicture(float x, float y, float w, float h, uint32_t texture);

}  // namespace game
