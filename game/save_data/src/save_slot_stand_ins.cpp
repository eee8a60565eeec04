#include "game/save_data/save_slot_stand_ins.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/save_stream.h"
#include "game/support/log.h"
#include "game/save_data/storage_task.h"
#include "game/support/class_table.h"

namespace game {

static_assert(kRaceDataRecordAddress + sizeof(VersionedBlockRecord) <= kOnlineTransferAddress);

namespace {

constexpr std::array<ClassSlot, 3> kRaceDataRecordSlots = {
    MakeClassSlot<&RaceDataRecordSize>(),
    MakeClassSlot<&WriteRaceDataRecord>(),
    MakeClassSlot<&ReadRaceDataRecord>(),
};

}  // namespace

namespace {

// The record over the capture buffer as it stands: the buffer and the bytes
// the last capture wrote (a record without a buffer carries no data).
GuestRef<VersionedBlockRecord> CurrentRecord(uint32_t record, uint32_t length) {
  auto r = GuestRef<VersionedBlockRecord>(record);
  const uint32_t buffer = GuestRef<CaptureRecordFields>(CaptureRecord())->buffer;
  r->data = buffer;
  r->length = buffer == 0 ? 0 : std::min<uint32_t>(length, kCaptureBufferSize);
  return r;
}

}  // namespace

uint32_t RaceDataRecordSize(uint32_t record) {
  CurrentRecord(record, GuestRef<CaptureRecordFields>(CaptureRecord())->size);
  return VersionedBlockSize(record);
}

uint32_t WriteRaceDataRecord(uint32_t record, uint32_t stream) {
  CurrentRecord(record, GuestRef<CaptureRecordFields>(CaptureRecord())->size);
  return WriteVersionedBlock(record, stream);
}

namespace {

// The stored block at the stream's position, when it is one of the
// versioned block's form that fits the stream: whether the capture it holds
// passes the capture reader's checks (read in place, nothing changed). A
// block not of that form is the versioned block's read to refuse.
bool StoredCaptureAccepted(uint32_t stream) {
  const uint32_t left = StreamBytesLeft(stream);
  const uint32_t at = GuestRef<SaveStream>(stream)->position;
  if (left < 5 || Load<uint8_t>(at) != kVersionedBlockVersion) return true;
  uint32_t length = 0;
  for (uint32_t i = 0; i < 4; ++i) length |= uint32_t(Load<uint8_t>(at + 1 + i)) << (8 * i);
  if (length > left - 5 || length > kCaptureBufferSize) return true;
  if (CheckRaceCapture(at + 5, length) == kCaptureAccepted) return true;
  if (auto* log = CoreLogger()) log->warn("[save] the stored race of {} bytes was refused: the capture stays as it was", length);
  return false;
}

}  // namespace

int32_t ReadRaceDataRecord(uint32_t record, uint32_t stream) {
  // The whole buffer takes the stored block; no buffer takes none.
  auto r = CurrentRecord(record, kCaptureBufferSize);
  if (r->data == 0) return -1;
  // The stored race is checked before it takes the capture's place, so that
  // a refused one (a load of either set, a download) leaves the capture
  // whole.
  if (!StoredCaptureAccepted(stream)) return -1;
  const int32_t result = ReadVersionedBlock(record, stream);
  if (result == 0) GuestRef<CaptureRecordFields>(CaptureRecord())->size = r->length;
  return result;
}

bool ApplyLoadedSlot(uint32_t driver, bool downloaded) {
  auto r = GuestRef<VersionedBlockRecord>(kRaceDataRecordAddress);
  auto d = GuestRef<SaveDriver>(driver);
  const int32_t selected = d->selectedSummary;
  const bool summary_usable = downloaded || (selected >= 0 && selected < kSaveSlotSummaryCount);
  if (!summary_usable || r->data == 0 || ReadRaceCapture(r->data, r->length) != kCaptureAccepted) {
    if (auto* log = CoreLogger()) log->warn("[save] the loaded race data was refused: not handed to the race");
    return false;
  }
  auto game_word = [](uint32_t offset) { return Load<uint32_t>(kGameStateObjectAddress + offset); };
  if (downloaded) {
    d->slotInputs[2] = game_word(0x358D4);
    d->slotInputs[3] = game_word(0x3467C);
  } else {
    const SaveSlotSummary& s = d->slotSummaries[selected];
    d->slotInputs[2] = s.inputs[2];
    d->slotInputs[3] = s.inputs[3];
    d->slotTime = s.time;
    std::memcpy(d->playerName, s.playerName, sizeof(d->playerName));
  }
  d->gameStateWord = game_word(0x34864);
  return true;
}

namespace {

// The count of slot table entries a list or search reads: the task's count,
// within the table.
int32_t ListedEntries() {
  const int32_t count = GuestRef<StorageTask>(StorageTaskObject())->slotCount;
  return std::clamp(count, 0, int32_t(kSaveSlotCount));
}
const SaveSlotEntry& EntryAt(int32_t k) { return GuestRef<StorageTask>(StorageTaskObject())->slots[k]; }
// The summary's fields from its size on (+12 to +63) out of an entry.
void CopyEntryFields(SaveSlotSummary& s, const SaveSlotEntry& e) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
  s.sizeKB = uint32_t(e.sizeKB);
  s.year = uint32_t(e.year);
  s.month = e.month;
  s.day = e.day;
  for (int i = 0; i < 4; ++i) s.inputs[i] = bytes[43 + i];
  s.time = uint32_t(e.word);
  std::memcpy(s.playerName, e.text, sizeof(s.playerName));
}

}  // namespace

void BuildSlotSummaries(uint32_t driver, uint32_t kind) {
  auto d = GuestRef<SaveDriver>(driver);
  const int32_t count = ListedEntries();
  d->slotSummaryCount = count;
  for (int32_t k = 0; k < count; ++k) {
    const SaveSlotEntry& e = EntryAt(k);
    SaveSlotSummary& s = d->slotSummaries[k];
    s.kind = e.damaged == 0 ? int32_t(kind) : -1;
    s.slotNumber = e.slotNumber;
    CopyEntryFields(s, e);
  }
}

void BuildSearchSummaries(uint32_t driver) {
  auto d = GuestRef<SaveDriver>(driver);
  const int32_t count = ListedEntries();
  for (int32_t i = 0; i < count; ++i) {
    // The summaries' count is the driver's own (the search's first state
    // sets it to 0): it stops at their end.
    const int32_t n = d->slotSummaryCount;
    if (n < 0 || n >= kSaveSlotSummaryCount) break;
    const SaveSlotEntry& e = EntryAt(i);
    SaveSlotSummary& s = d->slotSummaries[n];
    if (e.damaged != 0) {
      s.kind = -1;
    } else {
      s.kind = 3;
      s.entryIndex = uint32_t(i);
      CopyEntryFields(s, e);
    }
    d->slotSummaryCount = n + 1;
  }
}

int32_t SlotEntryIndexOfSummary(uint32_t driver, int32_t index) {
  auto d = GuestRef<SaveDriver>(driver);
  if (index < 0 || index >= kSaveSlotSummaryCount || index >= d->slotSummaryCount) return -1;
  return int32_t(uint32_t(d->slotSummaries[index].entryIndex));
}

void WriteRaceDataRecordTables() {
  WriteClassTable(kRaceDataRecordClassTable, kRaceDataRecordSlots);
  // The record's class word is constant data: no initialiser builds it.
  GuestRef<VersionedBlockRecord>(kRaceDataRecordAddress)->classTable = kRaceDataRecordClassTable;
}

void RegisterSaveSlotStandIns(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kRaceDataRecordSlots); }

}  // namespace game
