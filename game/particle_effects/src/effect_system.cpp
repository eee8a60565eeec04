#include "game/particle_effects/effect_system.h"

#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr const char* kService = "effects";

}  // namespace

uint32_t EffectWorkerStateAddress() {
  static const uint32_t state = rex::memory::AllocateGuestData(sizeof(EffectWorkerState));
  return state;
}

void ResetEffectBuffers(uint32_t system) {
  GuestRef<EffectSystem>(system)->groupA = 0;
  GuestRef<EffectSystem>(system)->workerThread = 0;
}

void CreateEffectSystem(uint32_t) { LogStandInCall(kService, "CreateEffectSystem: no effect groups or worker made"); }

void DestroyEffectSystem(uint32_t) { LogStandInCall(kService, "DestroyEffectSystem: nothing to release"); }

void SwapEffectGroupB(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "SwapEffectGroupB: no effect buffers to swap");
}

void UpdateEffectNodeList(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "UpdateEffectNodeList: no effect nodes");
}

void PrepareEffectGroupA(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "PrepareEffectGroupA: no effect group to prepare");
}

void CreateEffectDrawObjects(uint32_t, uint32_t) {
  LogStandInCall(kService, "CreateEffectDrawObjects: no effect draw objects made");
}

void ReleaseEffectDrawObjects() { LogStandInCall(kService, "ReleaseEffectDrawObjects: nothing to release"); }

void SignalEffectWorker(uint32_t worker) { (void)worker; }
void SuspendEffectWorker(uint32_t worker) { (void)worker; }

void CreateCarEffectEmitters(uint32_t holder, uint32_t configuration) { (void)holder, (void)configuration; }
void InitCarEffectEmitter(uint32_t holder, uint32_t index, uint32_t record) { (void)holder, (void)index, (void)record; }
void UpdateCarEffects(uint32_t holder, uint32_t index, uint32_t display_record) {
  (void)holder, (void)index, (void)display_record;
}
void ResetEffectCounts(uint32_t buffer) { (void)buffer; }
uint32_t ResumeEffectWorker(uint32_t worker) {
  (void)worker;
  return 1;
}
void ResetEffectGroupA(uint32_t system) { (void)system; }

void ResetEffectEmitterCounts(uint32_t block) {
  Store<uint32_t>(block + kEffectEmitterCountAOffset, 0);
  Store<uint32_t>(block + kEffectEmitterCountBOffset, 0);
}
void ReleaseEffectEmitters(uint32_t block) { (void)block; }
void ClearEffectNodeCount(uint32_t node_list) { (void)node_list; }

}  // namespace game
