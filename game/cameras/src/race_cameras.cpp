#include "game/cameras/race_cameras.h"

namespace game {

int32_t StepCameraSetB(uint32_t set) {
  (void)set;
  return 1;
}

void UpdatePlayerView(uint32_t set) { (void)set; }


}  // namespace game
