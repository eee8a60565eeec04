// The save serializer: a byte stream over a buffer with a table of records
// that each store themselves into it and restore themselves from it, and the
// generic record that carries an opaque run of bytes behind a version byte.
// The stream's bytes are what a storage task writes to or reads from a
// content package; multi-byte values in them are stored least significant
// byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int kSaveStreamRecordSlots = 16;
// The buffer capacity the save driver gives every stream (512 KiB).
inline constexpr uint32_t kSaveStreamCapacity = 0x80000;

// SaveStream: the save driver allocates it with operator new. The word at
// +80 is ours: it marks a stream into which a record wrote past the
// capacity (that write was dropped), so that such a save can be refused.
struct SaveStream {
  be<int32_t> recordCount;
  be<uint32_t> capacity;
  be<uint32_t> buffer;
  be<uint32_t> position;
  be<uint32_t> records[kSaveStreamRecordSlots];
  be<uint32_t> overflowed;
};
static_assert(offsetof(SaveStream, capacity) == 4);
static_assert(offsetof(SaveStream, buffer) == 8);
static_assert(offsetof(SaveStream, position) == 12);
static_assert(offsetof(SaveStream, records) == 16);
static_assert(offsetof(SaveStream, overflowed) == 80);
inline constexpr uint32_t kSaveStreamSize = sizeof(SaveStream);

// The class table slots of every SaveRecord.
inline constexpr uint32_t kSaveRecordSizeSlot = 0;
inline constexpr uint32_t kSaveRecordWriteSlot = 1;
inline constexpr uint32_t kSaveRecordReadSlot = 2;

struct VersionedBlockRecord {
  be<uint32_t> classTable;
  be<uint32_t> version;   // the version byte found by the last read
  be<uint32_t> start;     // stream position at which the last write or read began
  be<uint32_t> data;      // the owner's data
  be<uint32_t> length;    // the data length; the stored length after a read
};
static_assert(sizeof(VersionedBlockRecord) == 20);
static_assert(offsetof(VersionedBlockRecord, version) == 4);
static_assert(offsetof(VersionedBlockRecord, start) == 8);
static_assert(offsetof(VersionedBlockRecord, data) == 12);
static_assert(offsetof(VersionedBlockRecord, length) == 16);
inline constexpr uint8_t kVersionedBlockVersion = 100;
inline constexpr uint32_t kVersionedBlockHeaderSize = 5;

// Sets a fresh stream up over `buffer` of `capacity` bytes: no records, the
// position at the buffer's start, not overflowed. The buffer is not touched.
void InitSaveStream(uint32_t stream, uint32_t buffer, uint32_t capacity);

// Stores one byte at the position and advances it; past the capacity the
// byte is dropped, the position stays and the stream is marked overflowed.
void PutStreamByte(uint32_t stream, uint8_t value);
// The byte at the position, advancing it; 0 past the capacity.
uint8_t TakeStreamByte(uint32_t stream);
// Four bytes, least significant first.
void PutStreamWord(uint32_t stream, uint32_t value);
uint32_t TakeStreamWord(uint32_t stream);
// Bytes between the position and the end of the buffer.
uint32_t StreamBytesLeft(uint32_t stream);
// Bytes from the buffer's start to the position.
uint32_t StreamBytesUsed(uint32_t stream);
bool SaveStreamOverflowed(uint32_t stream);

// Adds the record to the table; a seventeenth is refused (logged).
void AddSaveRecord(uint32_t stream, uint32_t record);
// Writes every record in table order.
void SaveRecordListA(uint32_t stream);
// Reads every record in table order; -1 at the first that fails, else 0.
int32_t SaveRecordListB(uint32_t stream);
// The sum of the records' sizes.
uint32_t SaveRecordListC(uint32_t stream);

uint32_t VersionedBlockSize(uint32_t record);
uint32_t WriteVersionedBlock(uint32_t record, uint32_t stream);
// 0, or -1 when the version byte is not 100 or the stored length is larger
// than the owner's data length or than the bytes left in the stream
// (nothing is copied then).
int32_t ReadVersionedBlock(uint32_t record, uint32_t stream);
// Makes `record` a VersionedBlockRecord over `length` bytes at `data`.
void ConstructVersionedBlockRecord(uint32_t record, uint32_t data, uint32_t length);

// The class table of VersionedBlockRecord (image data of ours).
uint32_t VersionedBlockClassTable();
void WriteSaveStreamTables();
void RegisterSaveStreamRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
