// Types 1 and 19 scene objects: one model turned to face the viewer (the
// inverse of the view's rotation), scaled by the record and placed at its
// position. Type 1 draws untinted; type 19 fades: at each evaluation its
// alpha follows the record's keys (time, level) over its window, and it
// ranks out of range while its bounding sphere is outside the view. All
// state lives in the definitions (no instance array).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// Field bits 0xE00000 count the keys and hold their levels; field 0x700
// their times relative to the window start.
inline constexpr uint32_t kBillboardKeyValueField = 0xE00000;
inline constexpr uint32_t kBillboardKeyTimeField = 0x700;
// The level before the first key.
inline constexpr int32_t kBillboardStartLevel = 100;

struct BillboardDefinition {
  SceneDefinition base;
};
static_assert(sizeof(BillboardDefinition) == 16);

struct FadingBillboardDefinition {
  SceneDefinition base;
  be<uint32_t> colour;   // the draw's tint: alpha on top, FF FF FF below
  be<int32_t> keyCount;  // 0 to 7, set by every Update
};
static_assert(offsetof(FadingBillboardDefinition, colour) == 16);
static_assert(sizeof(FadingBillboardDefinition) == 24);

uint32_t ConstructBillboardDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t ConstructFadingBillboardDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t DrawBillboard(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);
uint32_t DrawFadingBillboard(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);
void AnimateBillboardColour(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table);
float FadingBillboardPriority(uint32_t definition, uint32_t models, uint32_t clock);

// The model entry's bounding sphere (its pointer at +24), centred on the
// point: 1 when some of it lies inside the clock's view.
bool IsModelSphereInView(uint32_t entry, uint32_t point, uint32_t clock);

uint32_t BillboardDefinitionClassTable();
uint32_t FadingBillboardDefinitionClassTable();
void WriteBillboardClassTables();
void RegisterBillboardRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
