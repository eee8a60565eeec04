// Type 10 scene objects: a model that moves with a follower slot of the
// scene's path follower set. The instance adds the slot at load, and once a
// frame while a layer holds the record it copies the slot's matrix and
// position into the back one of two world matrices, then publishes it by
// flipping an index (stored last, read first), so a draw always reads a
// whole matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// Element 0 of this field is the follower kind.
inline constexpr uint32_t kFollowerKindField = 0xE00000;

struct PathModelInstance {
  SceneInstance base;
  be<int32_t> publishedIndex;  // the world matrix draws read, 0 or 1; -1 none yet
  Matrix4x4 matrices[2];
  be<int32_t> follower;        // the follower slot; -1 when the set refused it
  be<int32_t> followerKind;    // from the record, negative values as 0
  be<float> startPosition[3];
  be<float> startAngles[3];
};
static_assert(offsetof(PathModelInstance, publishedIndex) == 12);
static_assert(offsetof(PathModelInstance, matrices) == 16);
static_assert(offsetof(PathModelInstance, follower) == 144);
static_assert(offsetof(PathModelInstance, startPosition) == 152);
static_assert(sizeof(PathModelInstance) == 176);

struct PathModelDefinition {
  SceneDefinition base;
};
static_assert(sizeof(PathModelDefinition) == 16);

uint32_t ConstructPathModelDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t ConstructPathModelInstance(uint32_t instance);
void DestroyPathModelInstance(uint32_t instance);
void InitPathModelInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetPathModelInstance(uint32_t instance, uint32_t environment);
void UpdatePathModelInstance(uint32_t instance, uint32_t environment, float time_step);
float PathModelPriority(uint32_t definition, uint32_t models, uint32_t clock);
uint32_t DrawPathModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

// The n-th 64-byte model entry of a model list (the context's node table
// header): its node array plus 64 x n; no range check.
uint32_t GetResourceFieldA(uint32_t models, uint32_t n);

uint32_t PathModelDefinitionClassTable();
uint32_t PathModelInstanceClassTable();
void WritePathModelClassTables();
void RegisterPathModelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
