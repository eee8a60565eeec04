// Type 17 scene objects: groups of parts scattered in a disc around the
// record's position, each a copy of a short model sequence, all playing one
// clip of the resource context's animation table (once, holding the last
// pose, or looping) once the layer's clock has passed the trigger delay
// after the window start, while stepping through the sequence at their own
// rate. Parts face the viewer unless the record fixes their orientation.
// The instance writes one matrix per part into the unpublished one of two
// arrays and publishes it last. A group is scattered again (the random
// seed restarted at 0, so the same layout) when a layer's first evaluation
// in a new clock cycle activates it, so it plays once per cycle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kGroupParameterField = 0xE00000;
inline constexpr uint32_t kGroupSequenceField = 0x40000;
inline constexpr uint32_t kGroupFixedOrientationBit = 0x80000;
inline constexpr int32_t kGroupMaxParts = 1024;

enum GroupPartState : int32_t { kPartIdle = 0, kPartArmed = 1, kPartPlaying = 2, kPartFinished = 3 };

struct GroupPart {
  AnimationCursor cursor;
  be<float> time;          // animation time
  be<int32_t> frame;       // shown frame of the sequence, 1 to N - 1 (0 before the first step)
  be<float> frameTimer;
  be<int32_t> state;       // GroupPartState
  be<float> offset[2];     // x and z in the disc
  be<float> radius;
};
static_assert(offsetof(GroupPart, time) == 36);
static_assert(offsetof(GroupPart, state) == 48);
static_assert(sizeof(GroupPart) == 64);

struct PartGroupInstance {
  SceneInstance base;
  be<int32_t> partCount;
  be<uint32_t> parts;           // partCount GroupPart
  be<int32_t> selector;         // cycle of the last placement; -1 after a reset
  be<uint32_t> animation;       // the clip; 0 none (shows nothing)
  be<float> frameDuration;
  be<float> speed;
  be<int32_t> freeSpan;         // A
  be<int32_t> holdSpan;         // B
  uint8_t loop;
  uint8_t pad45[3];
  be<int32_t> sequenceLength;   // N
  be<int32_t> publishedIndex;   // -1 nothing published
  be<uint32_t> matrices[2];     // partCount 4x4 matrices each
};
static_assert(offsetof(PartGroupInstance, partCount) == 12);
static_assert(offsetof(PartGroupInstance, loop) == 44);
static_assert(offsetof(PartGroupInstance, matrices) == 56);
static_assert(sizeof(PartGroupInstance) == 64);

struct PartGroupDefinition {
  SceneDefinition base;
};
static_assert(sizeof(PartGroupDefinition) == 16);

uint32_t ConstructPartGroupDefinition(uint32_t definition, uint32_t record, uint32_t link);
void UpdatePartGroupDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table);
float PartGroupPriority(uint32_t definition, uint32_t models, uint32_t view);
uint32_t DrawPartGroup(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

uint32_t ConstructPartGroupInstance(uint32_t instance);
void DestroyPartGroupInstance(uint32_t instance);
void InitPartGroupInstance(uint32_t instance, uint32_t record, uint32_t environment);
void UpdatePartGroupInstance(uint32_t instance, uint32_t environment, float time_step);
void ReleasePartGroupInstance(uint32_t instance, uint32_t environment);
void ResetPartGroupInstance(uint32_t instance, uint32_t environment);

void InitGroupPart(uint32_t part, uint32_t block, float radius);
void PlacePartRandomly(uint32_t part);
void ScatterGroupParts(uint32_t instance, int32_t selector);
void StepGroupPart(uint32_t part, uint32_t out, uint32_t record, uint32_t instance, float step);

uint32_t PartGroupDefinitionClassTable();
uint32_t PartGroupInstanceClassTable();
void WritePartGroupClassTables();
void RegisterPartGroupRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
