// Type 21 scene objects: an animated body with up to two spinning
// sub-models (rotors). Once its trigger delay after the window start has
// passed, the body plays a clip of the resource context's animation table
// (looping or holding the last pose); all the while it sways (a turn about
// the second axis following the sine of a running phase) and bobs (a
// vertical offset following a second phase), and the rotors spin at their
// mounts of the mount table. The instance writes the body matrix and the
// spin angle into the unpublished one of two slots and publishes it last;
// the definition draws the body and the rotors from the published slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kRotorModelField = 0x1C000;
inline constexpr uint32_t kRotorMountField = 0xE00000;
inline constexpr int32_t kRotorMaxSubModels = 2;

struct RotorSlot {
  be<float> matrix[16];
  be<float> spin;
};
static_assert(sizeof(RotorSlot) == 68);

struct RotorModelInstance {
  SceneInstance base;
  AnimationCursor cursor;
  be<int32_t> playState;        // -1 waiting, 0 playing
  be<int32_t> triggerRequests;
  be<float> time;               // frames
  be<float> speed;
  uint8_t loop;                 // 1 when the play mode is 0
  uint8_t pad65[3];
  be<uint32_t> animation;       // the clip; 0 none (shows nothing)
  be<float> spin, sway, bob;
  be<int32_t> stampedEntry;     // -1 none
  be<int32_t> publishedIndex;   // -1 nothing published
  uint8_t pad92[4];
  RotorSlot slots[2];
  be<int32_t> mounts[2];
  be<int32_t> subModelCount;    // 0 to 2
  be<uint32_t> subModels[2];
};
static_assert(offsetof(RotorModelInstance, playState) == 48);
static_assert(offsetof(RotorModelInstance, publishedIndex) == 88);
static_assert(offsetof(RotorModelInstance, slots) == 96);
static_assert(sizeof(RotorModelInstance) == 252);

struct RotorModelDefinition {
  SceneDefinition base;
  be<int32_t> fired;  // raised when it passed the trigger on; 0 at Stop
};
static_assert(sizeof(RotorModelDefinition) == 20);

uint32_t ConstructRotorModelDefinition(uint32_t definition, uint32_t record, uint32_t link);
void UpdateRotorModelDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table);
void StopRotorModelDefinition(uint32_t definition);
float RotorModelPriority(uint32_t definition, uint32_t models, uint32_t view);
uint32_t DrawRotorModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

uint32_t ConstructRotorModelInstance(uint32_t instance);
void DestroyRotorModelInstance(uint32_t instance);
void InitRotorModelInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetRotorModelInstance(uint32_t instance, uint32_t environment);
void UpdateRotorModelInstance(uint32_t instance, uint32_t environment, float time_step);

uint32_t RotorModelDefinitionClassTable();
uint32_t RotorModelInstanceClassTable();
void WriteRotorModelClassTables();
void RegisterRotorModelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
