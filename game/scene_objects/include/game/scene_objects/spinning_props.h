// Type 16 scene objects: a model that spins about its own third axis. One
// turn is W equal segments (1 to 7), each with a duration of its own from
// the record; while a layer holds the record the instance advances the
// segment and its phase by the frame time and publishes the angle (the back
// one of two, the index stored last and read first); a reset starts the
// prop at a random segment and phase. Draws turn the model by the angle,
// then by the record's rotation, at its position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// Field bits 0x3800 count the segments and hold their duration counts.
inline constexpr uint32_t kPropDurationField = 0x3800;
inline constexpr int32_t kPropMaxSegments = 7;

struct SpinningPropInstance {
  SceneInstance base;
  be<float> durations[7];     // duration count i x D
  be<int32_t> segmentCount;   // W
  be<int32_t> segment;        // 0 to W - 1
  be<float> phase;            // time spent in the segment
  be<int32_t> publishedIndex; // the angle draws read; -1 none yet
  be<float> angles[2];
  be<uint32_t> seed;          // carried from reset to reset
};
static_assert(offsetof(SpinningPropInstance, durations) == 12);
static_assert(offsetof(SpinningPropInstance, segmentCount) == 40);
static_assert(offsetof(SpinningPropInstance, publishedIndex) == 52);
static_assert(offsetof(SpinningPropInstance, seed) == 64);
static_assert(sizeof(SpinningPropInstance) == 68);

struct SpinningPropDefinition {
  SceneDefinition base;
};
static_assert(sizeof(SpinningPropDefinition) == 16);

uint32_t ConstructSpinningPropDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t ConstructSpinningPropInstance(uint32_t instance);
void DestroySpinningPropInstance(uint32_t instance);
void InitSpinningPropInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetSpinningPropInstance(uint32_t instance, uint32_t environment);
void UpdateSpinningPropInstance(uint32_t instance, uint32_t environment, float time);
uint32_t DrawSpinningProp(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

uint32_t SpinningPropDefinitionClassTable();
uint32_t SpinningPropInstanceClassTable();
void WriteSpinningPropClassTables();
void RegisterSpinningPropRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
