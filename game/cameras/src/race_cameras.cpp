#include "game/cameras/race_cameras.h"

#include <cstring>

#include "game/support/guest.h"
#include "game/cameras/player_view.h"

namespace game {

void InitViewTarget(uint32_t target, uint32_t flags) {
  (void)flags;
  std::memset(GuestToHost(target), 0, kViewTargetSize);
  Store<uint32_t>(target, kViewTargetClassTable);
}
void DestroyViewTarget(uint32_t target) { Store<uint32_t>(target, kViewTargetClassTable); }

uint32_t BindCameraData(uint32_t set) {
  (void)set;
  return 0;
}
void SetupCameraSet(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                    uint32_t, uint32_t, uint32_t, uint32_t) {}

void ResetCameraGlobalTo1000() {}

int32_t StepCameraSetB(uint32_t set) {
  (void)set;
  return 1;
}

void UpdatePlayerView(uint32_t set) { (void)set; }

int32_t ReadHeldButtonAxis(uint32_t record) {
  (void)record;
  return 0;
}

}  // namespace game
