#include "game/scene_objects/scene_type_constants.h"

#include "game/support/guest.h"

namespace game {

void WriteSceneTypeImageData() {
  // Prop phases count frames of 1/60 s, and the scene's step hands in a time
  // of 1 a frame; a duration count is 22.5 frames, so a prop of durations
  // (1, 3, 1, 3) turns once in 3 s.
  Store<float>(kPropDurationUnit, 22.5f);
  Store<float>(kPropPhaseRate, 1.0f);
  Store<float>(kPropFullTurn, 6.28318548f);
  Store<float>(kFlashOffsetUnit, 0.1f);
  Store<float>(kCrossfadeAlphaScale, 255.0f);
}

}  // namespace game
