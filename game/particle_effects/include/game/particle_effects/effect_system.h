// The effect system: what the render thread needs of it.
//
// This build has no effect groups, request buffers or worker yet: the
// system object is made and cleared, its creation and destruction build and
// free nothing, and the render-side effect entries do nothing; each says so
// in the log ("[stand-in]"), the per-frame ones once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct EffectSystem {
  be<uint32_t> groupA;
  be<uint32_t> workerThread;
};
inline constexpr uint32_t kEffectSystemBytes = sizeof(EffectSystem);

// Words shared by the game, worker and render threads.
struct EffectWorkerState {
  be<uint32_t> pairBlock;     // two words: the node list and its group block
  be<uint32_t> frameCounter;
  be<uint32_t> requestBufferA;
  be<uint32_t> requestBufferB;
  be<uint32_t> groupB;
  be<uint32_t> stateWord;     // 0 stopped, 1 starting, 2 running, 3 finishing
  uint8_t stopFlag;
  uint8_t busyFlag;           // set by the render side while it draws the modules
  uint8_t pad[2];
};
static_assert(offsetof(EffectWorkerState, busyFlag) == 25);
inline constexpr uint32_t kEffectWorkerRunning = 2;

uint32_t EffectWorkerStateAddress();

// Clears both words of the system.
void ResetEffectBuffers(uint32_t system);
void CreateEffectSystem(uint32_t system);
void DestroyEffectSystem(uint32_t system);
// Swaps effect group B's buffers unless the game is paused.
void SwapEffectGroupB(uint32_t system);
void UpdateEffectNodeList(uint32_t node_list);
// Game thread, before packet 34: prepares effect group A for the frame.
void PrepareEffectGroupA(uint32_t group);
// Hands one frame to the effect worker (the render system's word +276).
// The worker is not built yet: does nothing.
void SignalEffectWorker(uint32_t worker);
// Stops the effect worker (the render system's word +276) and waits until
// it has no frame pending. The worker is not built yet: does nothing.
void SuspendEffectWorker(uint32_t worker);

// The race scene's car effect emitter block: two count words that a new
// block starts from 0.
inline constexpr uint32_t kEffectEmitterCountAOffset = 4;
inline constexpr uint32_t kEffectEmitterCountBOffset = 16;
// Zeroes the block's words +4 and +16.
void ResetEffectEmitterCounts(uint32_t block);
// Frees the block's per-car emitter array. No emitters are made yet: frees
// nothing.
void ReleaseEffectEmitters(uint32_t block);
// Clears the count word of the effect node list. The node list is not built
// yet: does nothing.
void ClearEffectNodeCount(uint32_t node_list);

// The race scene's effect start and its per-car emitters. Not built yet:
// ResumeEffectWorker returns 1 and starts nothing; the others (the per-frame
// UpdateCarEffects too) do nothing.
void CreateCarEffectEmitters(uint32_t holder, uint32_t configuration);
void InitCarEffectEmitter(uint32_t holder, uint32_t index, uint32_t record);
void UpdateCarEffects(uint32_t holder, uint32_t index, uint32_t display_record);
void ResetEffectCounts(uint32_t buffer);
uint32_t ResumeEffectWorker(uint32_t worker);
void ResetEffectGroupA(uint32_t system);

void CreateEffectDrawObjects(uint32_t first_model, uint32_t second_model);
void ReleaseEffectDrawObjects();

}  // namespace game
