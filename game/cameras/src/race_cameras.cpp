/*
 * These camera-set entry points ignore their arguments and touch no state: the bind returns 0, the
 * step returns 1.
 */
#include "game/cameras/race_cameras.h"

namespace game {

uint32_t BindCameraData(uint32_t set) {
  (void)set;
  return 0;
}
void SetupCameraSet(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                    uint32_t, uint32_t, uint32_t, uint32_t) {}

int32_t StepCameraSetB(uint32_t set) {
  (void)set;
  return 1;
}

void UpdatePlayerView(uint32_t set) { (void)set; }


}  // namespace game
