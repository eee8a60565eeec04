// The stamped position table: positions that scene objects publish for the
// rest of the game (the race audio reads them), each with its change since
// the write before and the frame stamp of its last write; and the type 7
// scene objects, position reporters that write a record's position into
// one entry while a layer holds the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kStampedEntryCount = 74;
inline constexpr int32_t kStaleStamp = -9999;

struct StampedPositionEntry {
  be<int32_t> stamp;        // the table stamp at the last write; -9999 after a reset
  uint8_t pad0[12];
  be<float> position[4];    // the last write; the fourth float is carried along
  be<float> written[4];     // x, y, z as written last
  be<float> change[4];      // written - previous position
};
static_assert(offsetof(StampedPositionEntry, position) == 16);
static_assert(offsetof(StampedPositionEntry, change) == 48);
static_assert(sizeof(StampedPositionEntry) == 64);

struct StampedPositionTable {
  be<int32_t> stamp;        // the scene object set's frame counter after its latest unpaused update
  uint8_t pad0[12];
  StampedPositionEntry entries[kStampedEntryCount];
};
static_assert(offsetof(StampedPositionTable, entries) == 16);
static_assert(sizeof(StampedPositionTable) == 4752);

// The global table (our own data area, 16-byte aligned).
inline constexpr uint32_t kStampedPositionTable = kSceneObjectDataBlock + 0x100;
// The entry numbers of reporter slots 0 to 6 (game data, seven s32).
inline constexpr uint32_t ReporterEntryMap = kSceneObjectConstantsEnd + 4;
inline constexpr uint32_t kReporterSlotCount = 7;
// Image constants (f32): the delay unit W and the time unit U.
inline constexpr uint32_t kReporterDelayUnit = ReporterEntryMap + 4 * kReporterSlotCount;
inline constexpr uint32_t kSceneTimeUnit = kReporterDelayUnit + 4;
inline constexpr uint32_t kStampedImageDataEnd = kSceneTimeUnit + 4;
void WriteStampedPositionImageData();

void ResetStampedPositionTable(uint32_t table);
// Entries outside 0-73 are refused (nothing written; logged once).
void WriteStampedPosition(uint32_t table, int32_t n, float x, float y, float z);
// Entry n when it was written during the latest stamped update, else 0
// (also for n outside 0-73).
uint32_t GetStampedEntry(uint32_t table, int32_t n);

// The activation rule of the definitions of types with instances: the first
// evaluation since a trigger raises the instance's activation count (and
// runs its Update at once with no environment and time Z when it was 0);
// a stop after an evaluation lowers it.
void RaiseInstanceActivation(uint32_t definition, uint32_t clock, int32_t cycle_length, uint32_t id_table);
void LowerInstanceActivation(uint32_t definition);
int32_t LoadActivationCount(uint32_t instance);

// Type 7.
struct PositionReporterInstance {
  SceneInstance base;
  be<float> delayTimer;     // writes once it is Z or more
  be<int32_t> entryNumber;  // -1 none
  be<int32_t> spare;
};
static_assert(sizeof(PositionReporterInstance) == 24);

uint32_t ConstructPositionReporterInstance(uint32_t instance);
void DestroyPositionReporterInstance(uint32_t instance);
void InitPositionReporterInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetPositionReporterInstance(uint32_t instance, uint32_t environment);
void UpdatePositionReporterInstance(uint32_t instance, uint32_t environment, float time_step);
// Its definition: the four words, the activation rule as Update and Stop.
struct PositionReporterDefinition {
  SceneDefinition base;
};
static_assert(sizeof(PositionReporterDefinition) == 16);

uint32_t ConstructPositionReporterDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t PositionReporterInstanceClassTable();
uint32_t PositionReporterDefinitionClassTable();

void WriteStampedPositionClassTables();
void RegisterStampedPositionRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
