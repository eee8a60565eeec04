// The race data record of slot saves, the loaded slot handed to the race,
// and the slot summaries of lists and searches.
#pragma once

#include <cstdint>

#include "game/save_data/save_data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// RaceDataRecord: a VersionedBlockRecord (at kRaceDataRecordAddress) over
// the game flow's capture buffer. Its size and write take the buffer and the
// bytes the last capture wrote; its read takes the whole 524,288-byte buffer
// and, when the block is accepted, makes the capture's size the stored
// length. The stored race must pass the capture reader's checks
// (CheckRaceCapture, nothing applied) before it is copied: a refused one
// fails the read and leaves the capture whole. Without a buffer it carries
// no data and a read fails.
uint32_t RaceDataRecordSize(uint32_t record);
uint32_t WriteRaceDataRecord(uint32_t record, uint32_t stream);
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
// Hands a loaded slot of set 2 (or a download) to the race set-up: the
// capture is read into the game state (ReadRaceCapture, which builds the
// race's HUD lists: BuildRaceHudLists); then the slot inputs from the
// selected summary (a load) or from the game state (a download). False,
// nothing handed on and no input touched, when the capture is refused.
bool ApplyLoadedSlot(uint32_t driver, bool downloaded);

// The race data record's class table (always) and the record's first word.
// The class table and the record's class word (constant data).
void WriteRaceDataRecordTables();
void RegisterSaveSlotStandIns(rex::FunctionTableBuilder& builder);

}  // namespace game
