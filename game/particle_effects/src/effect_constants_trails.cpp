#include "game/particle_effects/effect_constants_trails.h"

#include "game/support/guest.h"

namespace game {

void WriteTrailGlowImageData() {
  // Trails: fed from a twentieth of full strength; an emitter up to 20 m
  // in front of the view keeps its full alpha (the chase camera follows its
  // car at about 6 m), then fades out by 60 m (0.025 x -20 + 1.5 = 1,
  // 0.025 x -60 + 1.5 = 0). T = 1 keeps the emitter's own strength; a node's
  // alpha falls by T / 14 per update, so that it has faded out when it
  // retires.
  Store<float>(kTrailThreshold, 0.05f);
  Store<float>(kTrailFadeStartDepth, -20.0f);
  Store<float>(kTrailCutOffDepth, -60.0f);
  Store<float>(kTrailRampSlope, 0.025f);
  Store<float>(kTrailRampOffset, 1.5f);
  Store<float>(kTrailFadeFloor, 0.0f);
  Store<float>(kTrailTuning, 1.0f);
  Store<float>(kTrailFadeStepFactor, 1.0f / 14.0f);
  Store<float>(kTrailDepthBias, -0.00002f);
  // The measure: 64 samples of K = 1/64 add up to 1 for a point in full
  // view; 4 pixels of margin; 64-texel ring textures; normalised x and y
  // (-1 .. 1, y up) onto pixels (y down).
  Store<float>(kMeasureVisibleAlpha, 1.0f / 64.0f);
  Store<float>(kMeasureMargin, 4.0f);
  Store<float>(kMeasureTexelStep, 1.0f / 64.0f);
  Store<float>(kMeasureViewportX, 0.5f);
  Store<float>(kMeasureViewportY, -0.5f);
  Store<float>(kEffectDrawU, 1.0f);
  // A glow node's measure is taken half a metre in front of it, so that its
  // own lamp model does not hide it; module 6's glow point lies 5 km out.
  Store<float>(kGlowPullBack, 0.5f);
  Store<float>(kGlowDistance, 5000.0f);
  // The samples add up on the window's first pixel (8 left of and above the
  // point), the texel the glow then reads.
  Store<float>(kSampleGridXY, -8.0f);
  // The measure quad: the 16 x 16 pixels from 8 left of and above the point
  // (pixel centres are whole numbers: the edges lie between pixels), in
  // quad-list order.
  const float quad[4][3] = {{-8.5f, -8.5f, 0.0f}, {7.5f, -8.5f, 0.0f}, {7.5f, 7.5f, 0.0f}, {-8.5f, 7.5f, 0.0f}};
  for (uint32_t v = 0; v < 4; ++v) {
    for (uint32_t k = 0; k < 3; ++k) Store<float>(kMeasureQuadVertices + 12 * v + 4 * k, quad[v][k]);
  }
  // The glow quad: corners -1 .. 1 (with c0 = 0 and c1 = 1).
  Store<float>(kGlowQuadCorner, -1.0f);
}

}  // namespace game
