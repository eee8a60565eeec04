// The game sides of the effect modules, which simulate each module's
// particles, and module 9's node table: what the effect groups, the request
// handlers and the direct entries call of them.
//
// Not built yet (modules 1 and 8): each game-side object is a small block whose constructor
// clears its words; init, reset, step, prepare and release do nothing, the
// request handlers and direct-entry routines spawn nothing. The first call
// says so in the log
// ("[stand-in]"). Module 6's texture binding is the same.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/particle_effects/module2_trails.h"
#include "game/particle_effects/module7_debris.h"
#include "game/particle_effects/effect_node_lists.h"

namespace game {

// Bytes of each least game-side object (the built ones have their own).
inline constexpr uint32_t kEffectGameSideBytes = 16;

// The game-side objects of the modules not built yet, each its words
// cleared by its constructor: module 1's `Module1ParticleSet` and module
// 8's `Module8ParticleSystem`. The groups allocate them by these sizes.
struct LeastGameSideObject {
  be<uint32_t> words[kEffectGameSideBytes / 4];
};
static_assert(sizeof(LeastGameSideObject) == kEffectGameSideBytes);
using Module1ParticleSet = LeastGameSideObject;
using Module8ParticleSystem = LeastGameSideObject;

// Module 1 (group A).
uint32_t ConstructModule1Set(uint32_t set);
void InitModule1Set(uint32_t set);
void ResetModule1Set(uint32_t set);
void PrepareModule1Set(uint32_t set);
void ReleaseModule1Set(uint32_t set);
void DestroyModule1Set(uint32_t set);
void StartModule1Emitter(uint32_t set, uint32_t handle_slot, uint32_t position, uint32_t velocity, int32_t int_param,
                         int32_t count, float float_a, float float_b, uint32_t visibility, uint32_t owner);
void UpdateModule1Emitter(uint32_t set, uint32_t handle_slot, uint32_t position, uint32_t velocity,
                          uint32_t visibility);
void StopModule1Emitter(uint32_t set, uint32_t handle_slot);

// Module 8 (group A).
uint32_t ClearModule8System(uint32_t system);
void InitModule8System(uint32_t system);
void ResetModule8System(uint32_t system);
void StepModule8System(uint32_t system);
void ReleaseModule8System(uint32_t system);
void DestroyModule8System(uint32_t system);
void StartModule8EmitterPair(uint32_t system, uint32_t handles, uint32_t position, uint32_t spare, uint32_t direction,
                             int32_t curve, float size_scale, float spread, float opacity_scale, int32_t duration,
                             uint32_t visible, uint32_t excluded_view);
void UpdateModule8EmitterPair(uint32_t system, uint32_t handles, uint32_t position, uint32_t spare,
                              uint32_t direction, uint32_t visible);
void StopModule8EmitterPair(uint32_t system, uint32_t handles);

// Module 2 (group A): module2_trails.h.

// Module 3 (group A): module3_particles.h.

// Module 11 (group B): module11_anchored.h.

// Module 7 (group B): module7_debris.h.

// Module 10 (group B): module10_puffs.h.

// Module 12 (group B): module12_spinning.h.

// Module 4 (group B): module4_flipbook.h.

// Module 9's node table: effect_node_lists.h.

// Module 6's texture: bound with the other modules', unbound last.
void BindEffectModule6Assets(uint32_t key);
void UnbindEffectModule6Assets();

}  // namespace game
