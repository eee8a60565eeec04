// The screen fades the frame composite steps and draws every frame: a plain
// colour fade whose alpha ramps by a step, and a blurred fade that blurs the
// frame, tints it and lasts a number of frames. A fade is started by filling
// its record and setting its active byte. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct ColourFade {
  uint8_t active;  // 0: off
  uint8_t pad[3];
  be<float> alpha;      // colour units
  be<float> alphaStep;  // added once per frame
  be<float> red, green, blue;
};
static_assert(sizeof(ColourFade) == 24);

struct BlurFade {
  uint8_t active;
  uint8_t pad[3];
  be<uint32_t> unused;
  be<int32_t> framesLeft;
  be<float> blurWidth;
  be<float> alpha;  // unit scale
  be<float> red, green, blue;
};
static_assert(sizeof(BlurFade) == 32);

// A new inactive ColourFade (alpha and step Z), 0 without memory.
uint32_t CreateColourFade();
// Plain fade: alpha += step, off (alpha Kc) once it passes Kc. Blurred
// fade: one frame fewer, off when none is left. Also named InitPassTables.
void UpdateScreenFades(uint32_t manager);
// The blurred fade, then the plain fade, each when active (also named
// ResetPassManager).
void DrawScreenFades(uint32_t manager);
void DrawColourFade(uint32_t fade);
void DrawBlurFade(uint32_t fade);
// One full-screen quad of the ARGB colour.
void DrawColourQuad(uint32_t colour);
// The two-pass blur of the shared pass target's texture into the current
// target; the quad, the weights and the offsets are those of the first call.
void BlurScreen(float width);
void ComputeBlurWeights(uint32_t weights, int32_t count, float width);

}  // namespace game
