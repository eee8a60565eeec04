// Least versions of what slot saves and the online transfer need until they
// are built: the race data record (it stores nothing), the loaded slot (not
// applied) and the online transfer (every transfer fails); each says so once
// in the log. And the slot summaries of lists and searches, built.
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

// A list's summaries (states 19 and 29): summary k of slot table entry k
// for every listed entry (at most the table's 60), of `kind` (2 set 1, 3 set
// 2) or -1 for an unusable entry, which keeps the entry's other fields; the
// count is the listing's. The table position (+4) is not written.
void BuildSlotSummaries(uint32_t driver, uint32_t kind);
// A search's summaries (state 36), from the driver's count on: kind 3 with
// the table position and the entry's fields, or kind -1 alone for an
// unusable entry; every entry counts.
void BuildSearchSummaries(uint32_t driver);
// The slot table position of summary `index` (a search's); -1 for an index
// outside the summaries or the list's count.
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
