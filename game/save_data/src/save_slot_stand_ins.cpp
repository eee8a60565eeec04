#include "game/save_data/save_slot_stand_ins.h"

#include <array>

#include "game/support/class_table.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_record_note, g_summaries_note, g_apply_note, g_transfer_note;

constexpr std::array<ClassSlot, 3> kRaceDataRecordSlots = {
    MakeClassSlot<&RaceDataRecordSize>(),
    MakeClassSlot<&WriteRaceDataRecord>(),
    MakeClassSlot<&ReadRaceDataRecord>(),
};

void NoteRecord() { g_record_note.Log("save slots", "the race data record is not built yet ([save-slots]): slot saves store no race data"); }

void NoteTransfer() {
  g_transfer_note.Log("online save transfer", "not built yet ([save-slots]): uploads and downloads fail");
}

}  // namespace

uint32_t RaceDataRecordSize(uint32_t) {
  NoteRecord();
  return 0;
}

void WriteRaceDataRecord(uint32_t, uint32_t) { NoteRecord(); }

int32_t ReadRaceDataRecord(uint32_t, uint32_t) {
  NoteRecord();
  return 0;
}

void BuildSlotSummaries(uint32_t, uint32_t) { g_summaries_note.Log("save slots", "slot summaries are not built yet ([save-slots]): the lists stay empty"); }

void BuildSearchSummaries(uint32_t driver) { BuildSlotSummaries(driver, 0); }

int32_t SlotEntryIndexOfSummary(uint32_t, int32_t index) { return index; }

void ApplyLoadedSlot(uint32_t) { g_apply_note.Log("save slots", "a loaded slot is not applied yet ([save-slots])"); }

uint32_t StartOnlineUpload(uint32_t transfer) {
  NoteTransfer();
  GuestRef<OnlineTransfer>(transfer)->result = -1;
  return 0;
}

uint32_t StartOnlineDownload(uint32_t transfer) { return StartOnlineUpload(transfer); }

uint32_t PollOnlineTransfer(uint32_t) { return 1; }

int32_t FinishOnlineTransfer(uint32_t transfer) { return GuestRef<OnlineTransfer>(transfer)->result; }

void WriteRaceDataRecordTables() { WriteClassTable(kRaceDataRecordClassTable, kRaceDataRecordSlots); }

void RaceDataRecordInitialiser() { GuestRef<RaceDataRecord>(kRaceDataRecordAddress)->classTable = kRaceDataRecordClassTable; }

void RegisterSaveSlotStandIns(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kRaceDataRecordSlots); }

}  // namespace game
