// Type 33 scene objects: triggered effect emitters. An emitter is armed from
// the start (no trigger condition above 0) or by its definition when the
// layer's clock passes the trigger time after the window start, or when a
// tracked id crosses that point (a trigger condition of 0 or more). Once
// armed and active it fires once per activation: a kind 5 request through
// post A from its effect block (with the set's environment only) and its
// position into its entry of the stamped position table. Draws nothing.
//
// The armed word is raised by the definition (render thread) and read by
// the instance (game thread): both go through atomic word accesses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/particle_effects/effect_posts.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kTriggerTimeField = 0x700;
inline constexpr uint32_t kEntrySelectorField = 0x80000;
inline constexpr uint32_t kTriggerConditionField = 0x100000;
inline constexpr uint32_t kTriggeredEmitterParameterField = 0xE00000;
inline constexpr uint32_t kTriggeredEmitterParameterCount = 4;

struct TriggeredEffectEmitterInstance {
  SceneInstance base;
  be<uint32_t> pad12;
  // The effect block handed to post A (its first 48 bytes, all the post
  // reads): position, angles, parameter words 0 to 3.
  be<float> position[3];
  be<uint32_t> positionSpare;
  be<float> angles[3];
  be<uint32_t> angleSpare;
  be<int32_t> parameters[4];
  uint8_t posted;          // 1 once fired in the current activation
  uint8_t pad65[3];
  be<int32_t> triggerCondition;  // -1 none
  be<int32_t> armed;             // fires while above 0
  be<int32_t> entryNumber;       // stamped entry, -1 none
};
inline constexpr uint32_t kTriggeredEffectBlockOffset = offsetof(TriggeredEffectEmitterInstance, position);
static_assert(kTriggeredEffectBlockOffset == 16);
static_assert(offsetof(TriggeredEffectEmitterInstance, angles) - kTriggeredEffectBlockOffset ==
              offsetof(TriggeredEffectBlock, angles));
static_assert(offsetof(TriggeredEffectEmitterInstance, parameters) - kTriggeredEffectBlockOffset ==
              offsetof(TriggeredEffectBlock, speed));
static_assert(offsetof(TriggeredEffectEmitterInstance, posted) == 64);
static_assert(offsetof(TriggeredEffectEmitterInstance, entryNumber) == 76);
static_assert(sizeof(TriggeredEffectEmitterInstance) == 80);

struct TriggeredEffectEmitterDefinition {
  SceneDefinition base;
  be<int32_t> fired;  // 1 once this definition armed its instance; 0 at Stop
};
static_assert(sizeof(TriggeredEffectEmitterDefinition) == 20);

uint32_t ConstructTriggeredEffectEmitterDefinition(uint32_t definition, uint32_t record, uint32_t link);
void UpdateTriggeredEffectEmitterDefinition(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table);
float TriggeredEffectEmitterValue(uint32_t definition, uint32_t context_member, uint32_t clock);
void StopTriggeredEffectEmitterDefinition(uint32_t definition);

uint32_t ConstructTriggeredEffectEmitterInstance(uint32_t instance);
void DestroyTriggeredEffectEmitterInstance(uint32_t instance);
void InitTriggeredEffectEmitterInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetTriggeredEffectEmitterInstance(uint32_t instance, uint32_t environment);
void UpdateTriggeredEffectEmitterInstance(uint32_t instance, uint32_t environment, float time_step);

// The time since the window start wrapped into the cycle (e), and the
// trigger point window start + k less one cycle when past it (T), as the
// triggered types compute them; cycle_length is 1 or more.
uint32_t SceneWindowTime(int32_t position, int32_t window_start, int32_t cycle_length);
uint32_t SceneTriggerPoint(int32_t window_start, int32_t k, int32_t cycle_length);
// 1 when a trigger time k is reached at the clock: with no condition
// (negative) when k <= e, else when the id crossing test holds at T.
uint32_t SceneTriggerReached(uint32_t record, int32_t condition, uint32_t clock, int32_t cycle_length, uint32_t id_table);

uint32_t TriggeredEffectEmitterDefinitionClassTable();
uint32_t TriggeredEffectEmitterInstanceClassTable();
void WriteTriggeredEmitterClassTables();
void RegisterTriggeredEmitterRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
