// Least versions of what slot saves and the online transfer need until they
// are built: the race data record (it stores nothing), the slot summaries
// (none are built), the loaded slot (not applied) and the online transfer
// (every transfer fails). Each says so once in the log.
#pragma once

#include <cstdint>

#include "game/save_data/save_data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// RaceDataRecord: a save record (class table, then nothing yet).
struct RaceDataRecord {
  be<uint32_t> classTable;
};
uint32_t RaceDataRecordSize(uint32_t record);
void WriteRaceDataRecord(uint32_t record, uint32_t stream);
int32_t ReadRaceDataRecord(uint32_t record, uint32_t stream);

void BuildSlotSummaries(uint32_t driver, uint32_t kind);
void BuildSearchSummaries(uint32_t driver);
// The storage task's slot index of summary `index`.
int32_t SlotEntryIndexOfSummary(uint32_t driver, int32_t index);
void ApplyLoadedSlot(uint32_t driver);

// OnlineTransfer: the online save transfer's object.
struct OnlineTransfer {
  be<uint32_t> state;
  be<int32_t> result;
};
uint32_t StartOnlineUpload(uint32_t transfer);
uint32_t StartOnlineDownload(uint32_t transfer);
uint32_t PollOnlineTransfer(uint32_t transfer);
int32_t FinishOnlineTransfer(uint32_t transfer);

// The race data record's class table (always) and the record's first word.
void WriteRaceDataRecordTables();
void RaceDataRecordInitialiser();
void RegisterSaveSlotStandIns(rex::FunctionTableBuilder& builder);

}  // namespace game
