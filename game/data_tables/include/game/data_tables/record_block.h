// Record tables: self-describing blocks of fixed-size records inside package
// members, and RecordBlock, the view through which game code reads one block
// or a chain of blocks of one table type.
//
// Block layout (big-endian): a 16-byte header (flags, table type, key, column
// count c, record count, first-record offset, record stride), then c column
// offsets within a record, c offsets of the column names from the block
// start, and c column types. Records follow at the first-record offset. A
// text column holds the offset of a zero-terminated text from the block start
// (0 for none) until the block is attached; attaching turns the offsets into
// guest addresses once and sets flag bit 1 in the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/support/guest.h"

namespace game {

struct TableBlockHeader {
  uint8_t flags;
  uint8_t tableType;
  uint8_t key;  // order of the block within a chain of its table type
  uint8_t columnCount;
  be<uint32_t> recordCount;
  be<uint32_t> firstRecordOffset;
  be<uint32_t> recordStride;
};
static_assert(sizeof(TableBlockHeader) == 16);
static_assert(offsetof(TableBlockHeader, recordCount) == 4);
static_assert(offsetof(TableBlockHeader, firstRecordOffset) == 8);
static_assert(offsetof(TableBlockHeader, recordStride) == 12);

// Flag bit: the block's text words hold addresses.
inline constexpr uint8_t kBlockHoldsAddresses = 2;

// Column types.
inline constexpr uint8_t kColumnInt8 = 1;
inline constexpr uint8_t kColumnInt16 = 2;
inline constexpr uint8_t kColumnInt32 = 3;
inline constexpr uint8_t kColumnText = 5;

// Match modes of FindTableRecord: the searched text equals the record's text,
// is its prefix, its suffix (tested at the first occurrence only), or occurs
// in it.
enum TextMatchMode : uint32_t {
  kTextEqual = 10,
  kTextPrefix = 11,
  kTextSuffix = 12,
  kTextContains = 13,
};

// Match modes of FindTableRecordAlt: the record's value compared with the
// searched one, both signed 32-bit.
enum ValueMatchMode : uint32_t {
  kValueEqual = 0,
  kValueNotEqual = 1,
  kValueLess = 2,
  kValueLessOrEqual = 3,
  kValueGreater = 4,
  kValueGreaterOrEqual = 5,
};

struct RecordBlock {
  be<uint32_t> classTable;
  be<uint32_t> tableType;          // the header bytes, each widened to a word
  be<uint32_t> key;
  be<uint32_t> columnCount;
  be<uint32_t> recordCount;
  be<uint32_t> firstRecordOffset;
  be<uint32_t> recordStride;
  be<uint32_t> firstRecord;        // block + first-record offset
  be<uint32_t> endRecord;          // first record + count x stride
  be<uint32_t> columnOffsets;      // block + 16
  be<uint32_t> columnNameOffsets;  // block + 16 + 4c
  be<uint32_t> columnTypes;        // block + 16 + 8c
  be<uint32_t> block;              // 0 while detached
  uint8_t ready;                   // searches skip a block that is not ready
  uint8_t pad[3];
  be<uint32_t> next;               // next block of the chain, 0 at the end
};
static_assert(sizeof(RecordBlock) == 60);
static_assert(offsetof(RecordBlock, recordCount) == 16);
static_assert(offsetof(RecordBlock, recordStride) == 24);
static_assert(offsetof(RecordBlock, firstRecord) == 28);
static_assert(offsetof(RecordBlock, block) == 48);
static_assert(offsetof(RecordBlock, ready) == 52);
static_assert(offsetof(RecordBlock, next) == 56);

// Slots of the RecordBlock class table (slot 3 is used by no caller).
enum RecordBlockSlot : uint32_t {
  kRecordBlockDeleteSlot = 0,
  kRecordBlockAttachSlot = 1,
  kRecordBlockAfterAttachSlot = 2,
  kRecordBlockMarkReadySlot = 4,
  kRecordBlockLinkSlot = 5,
  kRecordBlockInsertSlot = 6,
  kRecordBlockKeyTestSlot = 7,
  kRecordBlockBeforeAttachSlot = 8,
  kRecordBlockSlotCount = 9,
};

// Checks a block as it comes from a file, `size` bytes at `block`: header
// and column tables inside the block, every record inside it, every column
// inside a record, every column name and every non-zero text offset naming a
// zero-terminated text inside the block, and flag bit 1 still clear. Returns
// what is wrong, or an empty text for a sound block.
std::string CheckTableBlock(uint32_t block, uint32_t size);
// The same checks of a block that has been attached and relocated before
// (flag bit 1 set): its records' non-zero text words are addresses, each
// naming a zero-terminated text inside the block.
std::string CheckAttachedTableBlock(uint32_t block, uint32_t size);

// Every field from the table type to the block address 0, ready 0, next 0;
// the class table stays. The layout readers call it ResetDataReader.
void ResetRecordBlock(uint32_t view);
// The deleting operation of a view used as a data reader (class slot 0):
// puts back the RecordBlock class table and frees the object when bit 0 of
// `flags` is set; returns the view.
uint32_t DeleteDataReader(uint32_t view, uint32_t flags);
// Attaches a detached view to a block: 1, or 0 when the block address is 0
// or the view is attached already. The block is trusted (see
// CheckTableBlock). The layout readers call it StepDataReader.
uint32_t AttachRecordBlock(uint32_t view, uint32_t block);
// The before-attach step of the base class: nothing.
void PrepareRecordBlock(uint32_t view, uint32_t block);
// Text offsets -> addresses (once per block), and back.
void RelocateRecordBlock(uint32_t view);
void UnrelocateRecordBlock(uint32_t view);
// The rest of the chain first, then this block: ready.
void MarkRecordChainReady(uint32_t view);
// next = `next`.
void LinkRecordBlock(uint32_t view, uint32_t next);
// Inserts `other` into the chain that starts at `view`, keeping it ordered by
// falling key with each key once; returns the chain's head.
uint32_t InsertRecordBlock(uint32_t view, uint32_t other);
// 1 when a block of the chain from `view` on has the key, else 0.
uint32_t RecordChainHasKey(uint32_t view, uint32_t key);

// Word +12 of a record (the item count of a scene data block cursor).
uint32_t GetWordAt12(uint32_t record);

// Address of record n of the chain (n compared unsigned), 0 past its end or
// for view 0.
uint32_t GetRecordInChain(uint32_t view, int32_t n);
// Index of the column named by the text at `name` (exact), 0 when `name` is
// 0, -1 when no column has that name.
int32_t FindTableColumn(uint32_t view, uint32_t name);
// The first record at or after the start (the record after `after`, or the
// first record when `after` is 0) whose text in the named column matches the
// text by `mode`; the search runs on into the rest of the chain. 0 when none.
uint32_t FindTableRecord(uint32_t view, uint32_t text, uint32_t column_name, uint32_t after, uint32_t mode);
// The same with a numeric column compared with `value`.
uint32_t FindTableRecordAlt(uint32_t view, int32_t value, uint32_t column_name, uint32_t after, uint32_t mode);
// The searches behind them, from `start` in the block at `view` and on
// through the chain; a negative column finds nothing.
uint32_t SearchRecordsByText(uint32_t view, uint32_t text, int32_t column, uint32_t start, uint32_t mode);
uint32_t SearchRecordsByValue(uint32_t view, int32_t value, int32_t column, uint32_t start, uint32_t mode);

}  // namespace game
