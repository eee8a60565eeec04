// Type 6 scene objects: keyframe-animated models. The instance plays a clip
// of the resource context's animation table once its record's trigger is
// reached (a trigger time after the window start, or an id crossing there,
// as type 33's), looping or holding the last frame, and publishes the
// sampled matrix (scale, three angles, position) into one of two matrix
// slots, with the animated position into a stamped entry; the definition
// draws the record's model at that matrix placed by the record. While
// SceneFlagByte is set every type-6 object starts at time Z, plays whether
// or not a layer holds it, and advances in whole frames.
//
// Start requests are raised on the render thread and consumed on the game
// thread (atomic adds); the published index is stored last and read first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

struct AnimatedModelInstance {
  SceneInstance base;
  AnimationCursor cursor;
  be<int32_t> playState;      // -1 waiting, 0 playing
  be<int32_t> startRequests;
  be<float> time;             // frames
  be<float> startTime;
  be<float> speed;
  uint8_t loop;               // 1 loop, 0 hold the last frame
  uint8_t pad69[3];
  be<int32_t> triggerCondition;  // -1 none
  be<uint32_t> animation;        // the clip; 0 none (shows nothing)
  be<int32_t> rewind;
  be<int32_t> entryNumber;       // -1 none
  be<int32_t> publishedIndex;    // -1 nothing published
  uint8_t pad92[4];
  be<float> matrices[2][16];
  uint8_t reserved[2128];        // the rest of the array stride
};
static_assert(offsetof(AnimatedModelInstance, cursor) == 12);
static_assert(offsetof(AnimatedModelInstance, playState) == 48);
static_assert(offsetof(AnimatedModelInstance, loop) == 68);
static_assert(offsetof(AnimatedModelInstance, publishedIndex) == 88);
static_assert(offsetof(AnimatedModelInstance, matrices) == 96);
static_assert(sizeof(AnimatedModelInstance) == 2352);

struct AnimatedModelDefinition {
  SceneDefinition base;
  be<int32_t> fired;  // start requests this definition made; never cleared
  be<uint32_t> unused;
};
static_assert(sizeof(AnimatedModelDefinition) == 24);

uint32_t ConstructAnimatedModelDefinition(uint32_t definition, uint32_t record, uint32_t link);
void UpdateAnimatedModelDefinition(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table);
float AnimatedModelValue(uint32_t definition, uint32_t context_member, uint32_t clock);
uint32_t IsAnimatedModelInView(uint32_t entry, uint32_t point, uint32_t matrix, uint32_t clock);
uint32_t DrawAnimatedModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

uint32_t ConstructAnimatedModelInstance(uint32_t instance);
void DestroyAnimatedModelInstance(uint32_t instance);
void InitAnimatedModelInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetAnimatedModelInstance(uint32_t instance, uint32_t environment);
void UpdateAnimatedModelInstance(uint32_t instance, uint32_t environment, float time_step);

uint32_t AnimatedModelDefinitionClassTable();
uint32_t AnimatedModelInstanceClassTable();
void WriteKeyframeModelClassTables();
void RegisterKeyframeModelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
