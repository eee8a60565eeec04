// Scene objects that post particle effect requests while a layer holds
// their record, and draw nothing: type 35, directed emitters that post one
// kind 13 request a frame from the record's position, angles and seven
// parameters; type 32, effect points whose post places kind 15 requests
// at random intervals near the record's position and whose latest
// emission position is published in entry 18 of the stamped position
// table. Both are reset by ClearObjectWord8 (the activation count, word 8).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/particle_effects/effect_posts.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// Elements 0 to 6: the emitter's parameters.
inline constexpr uint32_t kEmitterParameterField = 0xE00000;
inline constexpr int32_t kEmitterParameterCount = 7;
// The stamped entry of the effect points.
inline constexpr int32_t kEffectPointStampedEntry = 18;

struct DirectedEffectEmitterInstance {
  SceneInstance base;
  be<uint32_t> pad12;
  EmitterBlock block;     // position, angles, parameters 0 (speed) to 6
  be<uint32_t> unused76;
  uint8_t initialised;    // set by Init, cleared by Release
  uint8_t spare;          // cleared while inactive
  uint8_t pad82[2];
};
static_assert(offsetof(DirectedEffectEmitterInstance, block) == 16);
static_assert(offsetof(DirectedEffectEmitterInstance, initialised) == 80);
static_assert(sizeof(DirectedEffectEmitterInstance) == 84);

struct DirectedEffectEmitterDefinition {
  SceneDefinition base;
};
static_assert(sizeof(DirectedEffectEmitterDefinition) == 16);

struct EffectPointInstance {
  SceneInstance base;
  be<uint32_t> pad12;
  EffectEmitterBlock block;  // position, emission word, emission position
  uint8_t inUse;             // set by Init, cleared by Release
  uint8_t secondFlag;        // cleared by Init and while inactive
  uint8_t pad66[2];
};
static_assert(offsetof(EffectPointInstance, block) == 16);
static_assert(offsetof(EffectPointInstance, inUse) == 64);
static_assert(sizeof(EffectPointInstance) == 68);

struct EffectPointDefinition {
  SceneDefinition base;
};
static_assert(sizeof(EffectPointDefinition) == 16);

uint32_t ConstructDirectedEffectEmitterDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t ConstructDirectedEffectEmitterInstance(uint32_t instance);
void DestroyDirectedEffectEmitterInstance(uint32_t instance);
void InitDirectedEffectEmitterInstance(uint32_t instance, uint32_t record, uint32_t environment);
void UpdateDirectedEffectEmitterInstance(uint32_t instance, uint32_t environment, float time_step);
void ReleaseDirectedEffectEmitterInstance(uint32_t instance, uint32_t environment);

uint32_t ConstructEffectPointDefinition(uint32_t definition, uint32_t record, uint32_t link);
void UpdateEffectPointDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table);
uint32_t ConstructEffectPointInstance(uint32_t instance);
void DestroyEffectPointInstance(uint32_t instance);
void InitEffectPointInstance(uint32_t instance, uint32_t record, uint32_t environment);
void UpdateEffectPointInstance(uint32_t instance, uint32_t environment, float time_step);
void ReleaseEffectPointInstance(uint32_t instance, uint32_t environment);

uint32_t DirectedEffectEmitterDefinitionClassTable();
uint32_t DirectedEffectEmitterInstanceClassTable();
uint32_t EffectPointDefinitionClassTable();
uint32_t EffectPointInstanceClassTable();
void WriteEffectEmitterClassTables();
void RegisterEffectEmitterRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
