#include "game/cameras/race_cameras.h"

#include <cstring>

#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {
constexpr uint32_t kCameraSetBytes = 20784;
}  // namespace

void InitViewTarget(uint32_t target, uint32_t flags) {
  (void)flags;
  std::memset(GuestToHost(target), 0, kViewTargetSize);
}
void DestroyViewTarget(uint32_t target) { (void)target; }

void CreateCameraSet(uint32_t set) { std::memset(GuestToHost(set), 0, kCameraSetBytes); }
void DestroyCameraKind1(uint32_t camera) { (void)camera; }
void ShutdownCameraSet(uint32_t set) { (void)set; }

uint32_t BaseCameraClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4);
  return table;
}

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
