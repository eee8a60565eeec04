// Definition objects and instances of scene records.
//
// Each layer of a scene object set makes one SceneDefinition per record
// (CreateSceneDefinition, by the record's type code); fourteen type codes
// also have one shared SceneInstance per record, held in per-code arrays of
// the set's SceneInstanceTable. Both are guest objects whose operations are
// reached through their class tables.
//
// Record types whose classes are not built yet get the base definition
// (draws nothing, passes the draw value on) and the base instance (Init
// stores the record, nothing else), so that a load makes every array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kSceneTypeCodeCount = 37;

// --- Definitions ------------------------------------------------------------------

struct SceneDefinition {
  be<uint32_t> classTable;
  be<int32_t> evaluationCount;  // -1 until the first evaluation since the trigger
  be<uint32_t> record;          // the SceneRecord
  be<uint32_t> link;            // the record's link word: its instance, for codes with arrays
};
static_assert(offsetof(SceneDefinition, link) == 12);
static_assert(sizeof(SceneDefinition) == 16);

// Class table slots of a definition.
inline constexpr uint32_t kDefinitionUpdateSlot = 0;   // (clock, cycle length, id table)
inline constexpr uint32_t kDefinitionValueSlot = 1;    // (context member, clock) -> f32
inline constexpr uint32_t kDefinitionDeleteSlot = 2;   // (flags): bit 0 frees the object
inline constexpr uint32_t kDefinitionDrawSlot = 3;     // (draw value, word A, word B) -> draw value
inline constexpr uint32_t kDefinitionStopSlot = 4;
inline constexpr uint32_t kDefinitionSlotCount = 5;

// The new definition of the record's type, 0 when the allocation failed.
uint32_t CreateSceneDefinition(uint32_t record, uint32_t link);
// The base class: constructor and its operations.
uint32_t ConstructSceneDefinition(uint32_t definition, uint32_t record, uint32_t link);
// The base constructor, then the derived class's table.
uint32_t ConstructDerivedDefinition(uint32_t definition, uint32_t record, uint32_t link, uint32_t class_table);
void UpdateBaseDefinition(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table);
float BaseDefinitionValue(uint32_t definition, uint32_t context_member, uint32_t clock);
uint32_t DeleteSceneDefinition(uint32_t definition, uint32_t flags);
uint32_t PassThroughMethod(uint32_t definition, uint32_t draw_value, uint32_t word_a, uint32_t word_b);
void StopBaseDefinition(uint32_t definition);
uint32_t SceneDefinitionClassTable();

// Calls through a definition's class table.
void CallDefinitionUpdate(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table);
float CallDefinitionValue(uint32_t definition, uint32_t context_member, uint32_t clock);
void CallDefinitionDelete(uint32_t definition);
uint32_t CallDefinitionDraw(uint32_t definition, uint32_t draw_value, uint32_t word_a, uint32_t word_b);
void CallDefinitionStop(uint32_t definition);

// --- Instances ----------------------------------------------------------------------

struct SceneInstance {
  be<uint32_t> classTable;
  be<uint32_t> record;           // stored by Init
  be<int32_t> activationCount;   // layers holding the record active
};
static_assert(sizeof(SceneInstance) == 12);

inline constexpr uint32_t kInstanceUpdateSlot = 0;   // (environment, time step)
inline constexpr uint32_t kInstanceInitSlot = 1;     // (record, environment)
inline constexpr uint32_t kInstanceReleaseSlot = 2;  // (environment)
inline constexpr uint32_t kInstanceSlotCount = 3;

uint32_t ConstructSceneInstance(uint32_t instance);
void DestroySceneInstance(uint32_t instance);
void ResetSceneInstance(uint32_t instance, uint32_t environment);
void UpdateBaseInstance(uint32_t instance, uint32_t environment, float time_step);
void InitBaseInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ReleaseBaseInstance(uint32_t instance, uint32_t environment);
uint32_t SceneInstanceClassTable();

struct InstanceArrayHead {
  be<int32_t> count;
  be<uint32_t> array;  // first element (its count word lies before it), or 0
};
static_assert(sizeof(InstanceArrayHead) == 8);

// The fourteen codes with instance arrays, in the order of the table's heads.
inline constexpr std::array<uint16_t, 14> kInstanceTableCodes = {5, 34, 16, 6, 21, 18, 17, 10, 7, 33, 32, 9, 35, 36};
inline constexpr std::array<uint16_t, 14> kInstanceCreationOrder = {18, 5, 34, 16, 6, 21, 17, 10, 7, 33, 32, 9, 35, 36};
inline constexpr std::array<uint16_t, 14> kInstanceUpdateOrder = {5, 34, 16, 18, 6, 21, 17, 10, 7, 33, 32, 9, 35, 36};
inline constexpr std::array<uint16_t, 14> kInstanceReleaseOrder = {36, 35, 9, 32, 33, 7, 10, 17, 21, 6, 16, 34, 5, 18};

struct SceneInstanceTable {
  be<uint32_t> heads[14];  // InstanceArrayHead of kInstanceTableCodes[i]
  be<uint32_t> idTable;    // the set's SceneIdTable
};
static_assert(sizeof(SceneInstanceTable) == 60);

// A set's list of its description's records (28 bytes).
struct SceneRecordDirectory {
  be<int32_t> count;
  be<uint32_t> recordTable;  // count record addresses
  be<uint32_t> linkTable;    // count link words (owned)
  be<uint32_t> description;
  be<uint32_t> descriptionCopy;
  be<uint32_t> word20;
  be<int32_t> cycleLength;
};
static_assert(offsetof(SceneRecordDirectory, cycleLength) == 24);
static_assert(sizeof(SceneRecordDirectory) == 28);

// The head of a code in the table (0 for a code without an array).
uint32_t GetInstanceArrayHead(uint32_t table, uint16_t code);

uint32_t InitSceneInstanceTable(uint32_t table);
void DestroySceneInstanceTable(uint32_t table);
uint32_t GetSceneIdTable(uint32_t table);
void EnlistSceneIdInTable(uint32_t table, int32_t id, uint32_t flag);

void CreateSceneInstances(uint32_t table, uint32_t directory, int32_t cycle_length, uint32_t environment);
void ResetSceneInstances(uint32_t table, uint32_t environment);
void UpdateSceneInstances(uint32_t table, uint32_t environment, uint32_t status_block, float time_step);
void ReleaseSceneInstances(uint32_t table, uint32_t environment);

// The per-code routines, one member per code.
template <uint16_t Code> void CreateSceneInstanceArray(uint32_t head, uint32_t directory, uint16_t code, uint32_t environment);
template <uint16_t Code> void UpdateSceneInstanceArray(uint32_t head, uint32_t environment, float time_step);
template <uint16_t Code> void ResetSceneInstanceArray(uint32_t head, uint32_t environment);
template <uint16_t Code> void ReleaseSceneInstanceArray(uint32_t head, uint32_t environment);

void WriteSceneDefinitionClassTables();
void RegisterSceneDefinitionRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
