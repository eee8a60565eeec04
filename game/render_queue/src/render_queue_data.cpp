#include "game/render_queue/render_queue_data.h"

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
  Store<float>(kLightAngleFactor, std::numbers::pi_v<float> / 180.0f);  // degrees
  Store<float>(kLightColourFactor, 1.0f / 255.0f);
  Store<float>(kFollowerInputScale, 1.0f);
  for (uint32_t i = 0; i < 6; ++i) Store<float>(kDefaultScatteringTable + 4 * i, 1.0f);
  // A view-node record that sets nothing.
  for (uint32_t i = 0; i < kViewNodeRecordBytes; i += 4) Store<uint32_t>(kDefaultViewNodeRecord + i, 0);
}

}  // namespace game
