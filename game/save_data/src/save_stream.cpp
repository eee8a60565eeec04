/*
 * Moves save data through a bounded cursor over a caller's buffer, and runs a list of records
 * against it. Records are called through their class tables to give their size, write themselves
 * or read themselves back, in the order they were added, so loading needs the same order as
 * saving. The versioned block is one such record: a version byte, a length word, then the data.
 * Writing past the end sets a flag on the stream, while reading past it just yields zeros.
 */
#include "game/save_data/save_stream.h"

#include <spdlog/spdlog.h>

#include <array>

#include "game/save_data/save_data_area.h"
#include "game/support/class_table.h"
#include "game/support/log.h"

namespace game {

namespace {

uint32_t BufferEnd(const SaveStream& s) { return s.buffer + s.capacity; }

uint32_t CallSlot(uint32_t record, uint32_t slot, uint32_t stream) {
  return CallGuest<uint32_t>(VirtualRoutine(record, slot), record, stream);
}

uint32_t VersionedBlockSizeAdapter(uint32_t record) { return VersionedBlockSize(record); }

// The order must agree with the kSaveRecord slot numbers that the record list routines call by.
constexpr std::array<ClassSlot, 3> kVersionedBlockSlots = {
    MakeClassSlot<&VersionedBlockSizeAdapter>(),
    MakeClassSlot<&WriteVersionedBlock>(),
    MakeClassSlot<&ReadVersionedBlock>(),
};

}  // namespace

// Leaves the buffer's contents alone, so the same call prepares a stream for writing or for
// reading. It is also what clears the overflow flag.
void InitSaveStream(uint32_t stream, uint32_t buffer, uint32_t capacity) {
  auto s = GuestRef<SaveStream>(stream);
  s->recordCount = 0;
  s->capacity = capacity;
  s->buffer = buffer;
  s->position = buffer;
  for (auto& record : s->records) record = 0;
  s->overflowed = 0;
}

void PutStreamByte(uint32_t stream, uint8_t value) {
  auto s = GuestRef<SaveStream>(stream);
  const uint32_t at = s->position;
  // A byte that does not fit is dropped and the position stays put. The flag remains set
  // afterwards, so one check after a whole save is enough.
  if (at < s->buffer || at >= BufferEnd(*s)) {
    s->overflowed = 1;
    return;
  }
  Store<uint8_t>(at, value);
  s->position = at + 1;
}

uint8_t TakeStreamByte(uint32_t stream) {
  auto s = GuestRef<SaveStream>(stream);
  const uint32_t at = s->position;
  // The end of the data looks like a zero byte here, so a reader that must tell them apart asks
  // StreamBytesLeft first.
  if (at < s->buffer || at >= BufferEnd(*s)) return 0;
  s->position = at + 1;
  return Load<uint8_t>(at);
}

// Lowest byte first: 0x01020304 is stored as 04 03 02 01. With two bytes left, the first two are
// stored and the overflow flag is set.
void PutStreamWord(uint32_t stream, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) PutStreamByte(stream, uint8_t(value >> shift));
}

uint32_t TakeStreamWord(uint32_t stream) {
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) value |= uint32_t(TakeStreamByte(stream)) << shift;
  return value;
}

uint32_t StreamBytesLeft(uint32_t stream) {
  auto s = GuestRef<SaveStream>(stream);
  const uint32_t at = s->position;
  // Without this test a position outside the buffer would make the unsigned subtraction wrap to a
  // huge count.
  if (at < s->buffer || at >= BufferEnd(*s)) return 0;
  return BufferEnd(*s) - at;
}

uint32_t StreamBytesUsed(uint32_t stream) {
  auto s = GuestRef<SaveStream>(stream);
  return s->position - s->buffer;
}

bool SaveStreamOverflowed(uint32_t stream) { return GuestRef<SaveStream>(stream)->overflowed != 0; }

// Keeps only the record's address, so the record must stay in place until the lists have run. A
// full list is logged but not reported to the caller.
void AddSaveRecord(uint32_t stream, uint32_t record) {
  auto s = GuestRef<SaveStream>(stream);
  const int32_t count = s->recordCount;
  if (count < 0 || count >= kSaveStreamRecordSlots) {
    if (auto* log = CoreLogger()) {
      log->warn("[save] a save stream holds {} records at most: record {:#010x} is not added",
                         kSaveStreamRecordSlots, record);
    }
    return;
  }
  s->records[count] = record;
  s->recordCount = count + 1;
}

// Runs every record's write routine and ignores the results; a save that did not fit shows only in
// SaveStreamOverflowed.
void SaveRecordListA(uint32_t stream) {
  auto s = GuestRef<SaveStream>(stream);
  for (int32_t i = 0; i < s->recordCount && i < kSaveStreamRecordSlots; ++i) {
    CallSlot(s->records[i], kSaveRecordWriteSlot, stream);
  }
}

int32_t SaveRecordListB(uint32_t stream) {
  auto s = GuestRef<SaveStream>(stream);
  for (int32_t i = 0; i < s->recordCount && i < kSaveStreamRecordSlots; ++i) {
    // The first refusal ends the load, but records read before it keep their new contents.
    if (CallSlot(s->records[i], kSaveRecordReadSlot, stream) != 0) return -1;
  }
  return 0;
}

// Adds up what the records say they will write, without touching the stream's position.
uint32_t SaveRecordListC(uint32_t stream) {
  auto s = GuestRef<SaveStream>(stream);
  uint32_t total = 0;
  for (int32_t i = 0; i < s->recordCount && i < kSaveStreamRecordSlots; ++i) {
    const uint32_t record = s->records[i];
    total += CallGuest<uint32_t>(VirtualRoutine(record, kSaveRecordSizeSlot), record);
  }
  return total;
}

uint32_t VersionedBlockSize(uint32_t record) {
  return GuestRef<VersionedBlockRecord>(record)->length + kVersionedBlockHeaderSize;
}

// A length of 3 writes the version, 03 00 00 00 and three data bytes, eight in all. The result is
// 0 even if the stream overflowed.
uint32_t WriteVersionedBlock(uint32_t record, uint32_t stream) {
  auto r = GuestRef<VersionedBlockRecord>(record);
  r->start = GuestRef<SaveStream>(stream)->position;
  PutStreamByte(stream, kVersionedBlockVersion);
  const uint32_t length = r->length;
  PutStreamWord(stream, length);
  const uint32_t data = r->data;
  for (uint32_t i = 0; i < length; ++i) PutStreamByte(stream, Load<uint8_t>(data + i));
  return 0;
}

// On entry the record's length is the room at its data; on success it becomes the stored length. A
// caller that reuses the record must therefore restore the room first: after a 40-byte block, a
// 60-byte one would be refused.
int32_t ReadVersionedBlock(uint32_t record, uint32_t stream) {
  auto r = GuestRef<VersionedBlockRecord>(record);
  r->start = GuestRef<SaveStream>(stream)->position;
  r->version = TakeStreamByte(stream);
  if (r->version != kVersionedBlockVersion) return -1;
  const uint32_t length = TakeStreamWord(stream);
  // Both limits are tested before any data is stored, so a refused block leaves the record's data
  // and length as they were, though the stream has already moved past the header.
  if (length > r->length || length > StreamBytesLeft(stream)) {
    if (auto* log = CoreLogger()) {
      log->warn("[save] a saved block of {} bytes does not fit its {} bytes ({} left in the save): refused",
                         length, uint32_t(r->length), StreamBytesLeft(stream));
    }
    return -1;
  }
  r->length = length;
  const uint32_t data = r->data;
  for (uint32_t i = 0; i < length; ++i) Store<uint8_t>(data + i, TakeStreamByte(stream));
  return 0;
}

// The data is not copied: the record works directly on the caller's memory, which must outlive it.
void ConstructVersionedBlockRecord(uint32_t record, uint32_t data, uint32_t length) {
  auto r = GuestRef<VersionedBlockRecord>(record);
  r->classTable = VersionedBlockClassTable();
  r->version = 0;
  r->start = 0;
  r->data = data;
  r->length = length;
}

uint32_t VersionedBlockClassTable() { return kVersionedBlockClassTable; }

void WriteSaveStreamTables() { WriteClassTable(kVersionedBlockClassTable, kVersionedBlockSlots); }

void RegisterSaveStreamRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kVersionedBlockSlots);
}

}  // namespace game
