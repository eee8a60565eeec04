/*
 * Stores the constants that the render queue and its screen passes read from fixed memory, one
 * group address by address and the other through the PassConstants structure. Both functions must
 * run before the first frame, since the render thread and the view updates load these values while
 * they work.
 */
#include "game/render_queue/render_queue_data.h"

#include "game/render_queue/screen_pass_data.h"

#include <numbers>

#include "game/support/guest.h"

namespace game {

void WriteRenderQueueImageData() {
  Store<double>(kCompositeIntervalAfterLayer0, 100.0);  // milliseconds
  Store<double>(kCompositeIntervalWaiting, 50.0);  // a frame the game keeps waiting is shown again
  Store<float>(kAnimationTimeStep, 1.0f / 60.0f);
  Store<float>(kViewStepDistance, 1.0f);
  Store<float>(kViewStepScale, 1.0f);
  Store<float>(kEffectPassConstant, 1.0f);
  // Turns degrees into radians: 90 becomes about 1.5708.
  Store<float>(kLightAngleFactor, std::numbers::pi_v<float> / 180.0f);  // degrees
  Store<float>(kLightColourFactor, 1.0f / 255.0f);
  // UpdateViewFrame multiplies the pose position by this before sampling, so 1 passes it on
  // unchanged.
  Store<float>(kFollowerInputScale, 1.0f);
  for (uint32_t i = 0; i < 6; ++i) Store<float>(kDefaultScatteringTable + 4 * i, 1.0f);
  // A view-node record that sets nothing.
  for (uint32_t i = 0; i < kViewNodeRecordBytes; i += 4) Store<uint32_t>(kDefaultViewNodeRecord + i, 0);
  // Below one colour step a part would not show.
  Store<float>(kMinimumOpacity, 1.0f / 255.0f);
}

void WriteScreenPassImageData() {
  auto c = PassConstants();
  c->LayerPeriodNumerator = 1.0;
  c->LayerPeriodScale = 1.0;
  c->Zero = 0.0f;
  c->Unit = 1.0f;
  c->Left = -1.0f;
  c->HalfPixel = 1.0f;  // half a pixel of the two-unit clip span
  c->PixelToTexelX = 1.0f / 1280.0f;
  c->PixelToTexelY = 1.0f / 720.0f;
  c->FirstTapSpacing = 2.0f;
  c->FirstTapScaleX = 1.0f / 1440.0f;
  c->FirstTapScaleY = 1.0f / 800.0f;
  c->SecondTapSpacing = 2.0f;
  c->SecondTapScaleX = 1.0f / 80.0f;
  c->SecondTapScaleY = 1.0f / 45.0f;
  c->AdaptationA0 = 0.5f;
  c->AdaptationA1 = 0.5f;
  c->CompositeP2 = 1.0f;
  c->CompositeP4 = 1.0f;
  for (auto& m : c->CompositeBlock) m = 1.0f;
  c->FadeColourScale = 255.0f;
  c->FadeAlphaCap = 255.0f;
  c->BlurExponent = -0.5f;  // a Gaussian falling off with the tap distance
  // Two runs of 16 offsets, the first divided by 1280 and the second by 720. Subtracting 7.5
  // centres each run: entries 0 and 15 are -7.5/1280 and +7.5/1280, entry 16 is -7.5/720, and none
  // is 0.
  for (uint32_t i = 0; i < 32; ++i) c->BlurOffsets[i] = (float(i % 16) - 7.5f) / (i < 16 ? 1280.0f : 720.0f);
  c->OverlayRadius1 = 1.0f;
  c->OverlayRadius2 = 1.0f;
  c->OverlayAlphaScale = 255.0f;
  c->TileHalf = 0.5f;
  const float corners[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    c->FilterQuadCorners[i] = corners[i];
    c->LayerQuadCorners[i] = corners[i];
  }
  c->DiscRadius1 = 1.0f;
  c->DiscRadius2 = 1.0f;
  c->DiscAlphaScale = 255.0f;
  c->DiscColourScale = 1.0f / 255.0f;
  c->GlowStepX1 = 1.0f / 320.0f;
  c->GlowStepX2 = 1.0f / 160.0f;
  c->GlowStepY1 = 1.0f / 180.0f;
  c->GlowStepY2 = 1.0f / 90.0f;
  c->GlowBlurWidth = 2.0f;
  // Centred in the same way, from -7.5 at k = 0 to 7.5 at k = 15 in steps of 1, but left unscaled.
  for (uint32_t k = 0; k < 16; ++k) c->GlowTapFactors[k] = float(k) - 7.5f;
}

}  // namespace game
