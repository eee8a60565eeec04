// Type 18 scene objects: a field of short flashes. n copies of the record's
// model stand at random spots of a rectangle in the record's plane, each
// turned to the camera and shown for a moment before it reappears
// elsewhere after a random delay. The instance keeps two independent sets
// of points and counts down and publishes them in turn (the index stored
// last, read first); the draws show the published set. Its generator
// starts from 0 at every load and reset, so a record always flashes the
// same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// Elements 0 to 3: n, the delay range, the rectangle's width and height.
inline constexpr uint32_t kFlashParameterField = 0xE00000;
inline constexpr int32_t kFlashMaxPoints = 4096;

struct FlashPointSet {
  be<uint32_t> delays;   // n signed countdowns
  be<uint32_t> offsets;  // n entries of four floats (x, y, z, unused)
};
static_assert(sizeof(FlashPointSet) == 8);

struct FlashFieldInstance {
  SceneInstance base;
  be<int32_t> pointCount;   // n
  be<int32_t> delayRange;
  be<int32_t> width;
  be<int32_t> height;
  be<int32_t> publishedSet;  // the set draws show; -1 none
  FlashPointSet sets[2];
  be<uint32_t> seed;
};
static_assert(offsetof(FlashFieldInstance, pointCount) == 12);
static_assert(offsetof(FlashFieldInstance, publishedSet) == 28);
static_assert(offsetof(FlashFieldInstance, sets) == 32);
static_assert(offsetof(FlashFieldInstance, seed) == 48);
static_assert(sizeof(FlashFieldInstance) == 52);

struct FlashFieldDefinition {
  SceneDefinition base;
};
static_assert(sizeof(FlashFieldDefinition) == 16);

uint32_t ConstructFlashFieldDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t ConstructFlashFieldInstance(uint32_t instance);
void DestroyFlashFieldInstance(uint32_t instance);
void InitFlashFieldInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetFlashFieldInstance(uint32_t instance, uint32_t environment);
void UpdateFlashFieldInstance(uint32_t instance, uint32_t environment, float time);
void ReleaseFlashFieldInstance(uint32_t instance, uint32_t environment);
uint32_t DrawFlashField(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

uint32_t FlashFieldDefinitionClassTable();
uint32_t FlashFieldInstanceClassTable();
void WriteFlashFieldClassTables();
void RegisterFlashFieldRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
