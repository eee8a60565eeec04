// Type 23 scene objects: a flipbook frame drawn with an alpha that grows
// with a blend factor over the frame before it, drawn with the rest, so
// one frame dissolves into the next. The frame and blend come from the
// CrossfadeState that the definition's link names; no instance array makes
// one, so a record whose link is 0 draws nothing. The record ranks by its
// distance from the viewer, and out of range while its bounding sphere is
// outside the view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

struct CrossfadeEntry {
  be<int32_t> frame;
  be<float> blend;  // 0 to 1
};

// What the draw reads of the object the link names (published index
// stored last, read first).
struct CrossfadeState {
  be<int32_t> frameCount;      // n
  be<int32_t> publishedIndex;  // -1 nothing, else the current entry
  CrossfadeEntry entries[2];
};
static_assert(offsetof(CrossfadeState, publishedIndex) == 4);
static_assert(offsetof(CrossfadeState, entries) == 8);
static_assert(sizeof(CrossfadeState) == 24);

struct CrossfadeModelDefinition {
  SceneDefinition base;
};
static_assert(sizeof(CrossfadeModelDefinition) == 16);

uint32_t ConstructCrossfadeModelDefinition(uint32_t definition, uint32_t record, uint32_t link);
float CrossfadeModelPriority(uint32_t definition, uint32_t models, uint32_t view);
uint32_t DrawCrossfadeModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

uint32_t CrossfadeModelDefinitionClassTable();
void WriteCrossfadeModelClassTables();
void RegisterCrossfadeModelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
