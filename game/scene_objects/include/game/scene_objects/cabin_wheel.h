// Type 9 scene objects: a wheel turning steadily about its third axis with
// 32 cabins on a circle around its hub. The instance turns the wheel while
// a layer holds the record and publishes the angle into one of two slots;
// the definition draws the hub at the record's placement, the cabins
// carried around the circle (translated, never turned; the model of each
// by CabinPatternTable) and the wheel turned by the published angle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kWheelParameterField = 0xE00000;  // radius, period
inline constexpr uint32_t kWheelModelField = 0x1C000;       // wheel, cabins 0 to 3

struct CabinWheelInstance {
  SceneInstance base;
  be<float> phase;          // radians
  be<int32_t> radius;       // of the cabin circle
  be<float> angularSpeed;   // radians per unit of frame time
  be<uint32_t> hubModel;
  be<uint32_t> wheelModel;
  be<uint32_t> cabinModels[4];
  be<int32_t> publishedIndex;  // -1 nothing published
  be<float> phases[2];
  uint8_t reserved[12];        // the rest of the array stride
};
static_assert(offsetof(CabinWheelInstance, phase) == 12);
static_assert(offsetof(CabinWheelInstance, cabinModels) == 32);
static_assert(offsetof(CabinWheelInstance, publishedIndex) == 48);
static_assert(sizeof(CabinWheelInstance) == 72);

struct CabinWheelDefinition {
  SceneDefinition base;
};
static_assert(sizeof(CabinWheelDefinition) == 16);

uint32_t ConstructCabinWheelDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t DrawCabinWheel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

uint32_t ConstructCabinWheelInstance(uint32_t instance);
void DestroyCabinWheelInstance(uint32_t instance);
void InitCabinWheelInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetCabinWheelInstance(uint32_t instance, uint32_t environment);
void UpdateCabinWheelInstance(uint32_t instance, uint32_t environment, float time);

uint32_t CabinWheelDefinitionClassTable();
uint32_t CabinWheelInstanceClassTable();
void WriteCabinWheelClassTables();
void RegisterCabinWheelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
