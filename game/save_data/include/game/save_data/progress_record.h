// The progress and settings record: the one SaveRecord of every progress
// save, which stores the progress block and the progress table into a save
// stream (version byte 150, then 10,693 bytes of fields in a fixed order)
// and restores them from one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/race_records.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// ProgressTable: the best-time table, kept and saved beside the progress
// block: the record times of every course and class, then their extras
// (which ResetRecordTimes clears).
struct ProgressTable {
  RecordTimesBlock times;
  RecordExtrasBlock extras;
};
static_assert(offsetof(ProgressTable, extras) == kRecordExtrasOffset);
static_assert(sizeof(ProgressTable) == 7824);
static_assert(kProgressTable + sizeof(ProgressTable) <= kProgressRecord);

inline ProgressTable& BestTimes() { return *GuestRef<ProgressTable>(kProgressTable); }

struct ProgressRecord {
  be<uint32_t> classTable;
  be<uint32_t> version;  // the version byte found by the last read
};
static_assert(offsetof(ProgressRecord, version) == 4);
static_assert(kProgressRecord + sizeof(ProgressRecord) <= kStorageTaskAddress);

inline constexpr uint8_t kProgressRecordVersion = 150;
inline constexpr uint32_t kProgressStoredSize = 10694;
// The space a save reserves for the record.
inline constexpr uint32_t kProgressRecordSaveSize = 72192;
inline constexpr uint32_t kProgressFigureOffset = offsetof(ProgressBlock, progressFigure);
// The block's words that no save holds: +0 and the reward marks.
inline constexpr uint32_t kProgressUnsavedFirst = offsetof(ProgressBlock, rewardMarks);
inline constexpr uint32_t kProgressUnsavedEnd = offsetof(ProgressBlock, eventStatus);

// Appends the stored form at the stream position; reads the block and the
// table at their fixed addresses.
void WriteProgressRecord(uint32_t record, uint32_t stream);
// 0 after restoring every saved field, -1 (nothing changed) when the version
// byte is not 150.
int32_t ReadProgressRecord(uint32_t record, uint32_t stream);
// The record's size in a save: 72,192.
uint32_t ProgressRecordSize(uint32_t record);


void WriteProgressRecordTables();
void RegisterProgressRecordRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
