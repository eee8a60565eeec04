// A scene layer: one of the eight layers of a scene object set. It follows
// one position around the set's cycle, triggers the records whose windows
// that position enters (a forward and a backward cursor sweep the records),
// keeps them in a ring of 1024 slots, evaluates them every step and lists
// the ones to draw, sorted by value, in its active list. Render thread,
// apart from building and releasing with the set's load and unload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int32_t kLayerRingCapacity = 1024;
inline constexpr uint32_t kActiveListEntries = 1024;
// At most this many records: record indices are kept as signed 16 bits.
inline constexpr int32_t kMaxSceneRecords = 32767;

struct LayerSlot {
  be<uint32_t> classTable;
  be<int32_t> recordIndex;  // -1 free
  be<int32_t> state;        // 0 live, -1 marked (window closed) or freed
  be<uint32_t> definition;  // 0 detached
  be<uint32_t> link;        // the slot's ActiveEntry in the current list, 0 none
};
static_assert(sizeof(LayerSlot) == 20);

// An entry of the active list; a slot of 0 ends the list.
struct ActiveEntry {
  be<uint32_t> slot;
  be<float> value;
};
static_assert(sizeof(ActiveEntry) == 8);

struct SceneLayer {
  be<uint32_t> slots;          // the ring: kLayerRingCapacity LayerSlots, an array with its count word
  be<uint32_t> definitions;    // one SceneDefinition per record
  be<int32_t> capacity;
  be<int32_t> writeIndex;
  be<int32_t> readIndex;
  be<uint32_t> recordTable;    // the directory's (not owned)
  be<uint32_t> seed;           // the chance fields' generator
  be<int32_t> cycleLength;
  be<int32_t> recordCount;
  be<uint32_t> doneBits;       // one bit per record held by a slot
  be<int32_t> doneWordCount;
  be<int32_t> forwardCursor;   // record index
  be<int32_t> backwardCursor;  // position in the end order
  be<uint32_t> endOrder;       // s16 record indices, latest window end first
  be<uint32_t> activeList;     // kActiveListEntries ActiveEntries
};
static_assert(offsetof(SceneLayer, recordTable) == 20);
static_assert(offsetof(SceneLayer, doneBits) == 36);
static_assert(offsetof(SceneLayer, activeList) == 56);
static_assert(sizeof(SceneLayer) == 60);

// An empty layer (no slots, no definitions, cycle length 1).
void ConstructSceneLayer(uint32_t layer);

void BuildSceneLayer(uint32_t layer, uint32_t directory, uint32_t instance_table);
void ReleaseSceneLayer(uint32_t layer);
void StartSceneLayer(uint32_t layer, int32_t cycle, int32_t position, uint32_t layer_flags);
void AdvanceSceneLayer(uint32_t layer, uint32_t role, uint32_t clock, uint32_t context_member, uint32_t id_table,
                       uint32_t layer_flags);
uint32_t FilterSceneRecord(uint32_t layer, uint32_t record, int32_t cycle, uint32_t layer_flags);
void TriggerSceneRecord(uint32_t layer, uint32_t definition, int32_t i);
int32_t FindForwardCursor(uint32_t layer, int32_t position, int32_t cycle_length);
int32_t FindBackwardCursor(uint32_t layer, int32_t position, int32_t cycle_length);
void BuildLayerEndOrder(uint32_t layer);

// The ring and the active list.
void ResetSceneLayer(uint32_t layer);
void EmptyLayerRing(uint32_t layer);
void EvictLayerSlot(uint32_t layer, int32_t k);
void DetachSlotDefinition(uint32_t slot);
void EvaluateSceneLayer(uint32_t layer, int32_t position, uint32_t context_member, uint32_t clock, uint32_t id_table);
uint32_t EvaluateLayerSlot(uint32_t slot, uint32_t entry, uint32_t clock, int32_t cycle_length,
                           uint32_t context_member, uint32_t id_table);
float EvaluateSceneDefinition(uint32_t definition, uint32_t context_member, uint32_t clock, int32_t cycle_length,
                              uint32_t id_table);
void CompactLayerRing(uint32_t layer, int32_t cycle_length, int32_t position);
void SortActiveList(uint32_t layer, int32_t count);
// Draws the definition of active entry n with (draw value, A, B); the draw
// value unchanged when `enable` is 0, 0 for a detached definition.
uint32_t CallSceneEntryMethod(uint32_t layer, uint32_t n, uint32_t word_a, uint32_t word_b, uint32_t draw_value,
                              uint32_t enable);

// LayerSlot's class table: slot 0 its (vector) deleting destructor.
uint32_t DeleteLayerSlots(uint32_t slot, uint32_t flags);
uint32_t LayerSlotClassTable();

void WriteSceneLayerClassTables();
void RegisterSceneLayerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
