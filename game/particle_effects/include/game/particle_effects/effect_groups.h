// The effect module groups: each group block holds pairs of a module's
// game-side object and its render module object, built, stepped, swapped
// and freed in fixed module orders; the worker's request dispatch; and the
// binding of the modules' textures.
//
//   group A: modules 1, 8, 2, 3 (game thread; direct entries)
//   group B: modules 11, 7, 10, 12, 4 (effect worker; request records)
//   group C: module 9's node table holder and its object (render thread)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "game/effect_modules/effect_module_state.h"
#include "game/particle_effects/effect_requests.h"
#include "game/support/guest.h"

namespace game {

struct EffectGroupA {
  be<uint32_t> module1Set, module1Buffers;
  be<uint32_t> module8System, module8Buffers;
  be<uint32_t> module2Set, module2Buffers;
  be<uint32_t> module3Pool, module3Buffers;
};
static_assert(sizeof(EffectGroupA) == 32);

struct EffectGroupB {
  be<uint32_t> module11Set, module11Buffers;
  be<uint32_t> module7Set, module7Buffers;
  be<uint32_t> module10Set, module10Buffers;
  be<uint32_t> module12Set, module12Buffers;
  be<uint32_t> module4Set, module4Buffers;
};
static_assert(sizeof(EffectGroupB) == 40);

struct EffectGroupC {
  be<uint32_t> nodeTableHolder;  // one word: the EffectNodeTable
  be<uint32_t> module9Object;    // one byte, ignored by module 9
};
static_assert(sizeof(EffectGroupC) == 8);

// Clears both words of a two-word record; returns it.
uint32_t ClearEffectPair(uint32_t pair);
// Constructors of the blocks: every reference 0. Return the block.
uint32_t InitEffectGroupAObject(uint32_t block);
uint32_t InitEffectGroupBObject(uint32_t block);

void InitEffectGroupA(uint32_t block);
void InitEffectGroupB(uint32_t block);
void InitEffectGroupC(uint32_t block);
void ReleaseEffectGroupA(uint32_t block);
void ReleaseEffectGroupB(uint32_t block);
void ReleaseEffectGroupC(uint32_t block);

void ResetEffectGroupA(uint32_t block);
void PrepareEffectGroupA(uint32_t block);
void PrepareEffectGroupB(uint32_t block);
void SwapEffectGroupABuffers(uint32_t block);
// Swaps the system's group A unless the game is paused (game thread, at the
// frame hand-over). Other callers name it SwapEffectGroupB.
void SwapEffectGroupAUnlessPaused(uint32_t system);
void SwapEffectGroupBBuffers(uint32_t block);
// Kind 2: resets modules 11, 7, 10, 12 and 4.
void ClearEffectGroupB(uint32_t block);
// Resets module 9's node groups (race release, before the worker stops).
void ClearEffectNodeCount(uint32_t block);

// The worker's walk over the read half; the handlers run under the buffer's
// lock. A record of kind 0, 1, 16 or above 17 ends the walk (logged once).
void DispatchEffectBuffer(uint32_t block, uint32_t buffer);
// One record at the cursor (a guest word): its handler, then the cursor
// past it. A bad kind leaves the cursor where it is.
void DispatchEffectRequests(uint32_t block, uint32_t buffer, uint32_t cursor);
// Records walked since the counter was last taken.
uint32_t TakeDispatchedEffectRequests();
// The same, by kind (index: the kind word; kinds that end a walk stay 0).
std::array<uint32_t, kEffectRequestKindCount> TakeDispatchedEffectRequestsByKind();

// The handler of each request kind (0 to 17): routine addresses, 0 where a
// kind has none. Written with our routines (routine tables); tests put
// fakes there.
inline constexpr uint32_t kEffectRequestHandlers = kEffectImageData + 0x300;
void WriteEffectRequestHandlers();

// Modules 1 and 8 are stepped on the game thread and steered from the render
// thread through their direct entries: this lock of each keeps the two
// apart.
std::mutex& EffectStepLock(int module);

void RegisterParticleEffectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
