// Model files and model records. A model file is a self-contained
// big-endian block ("VK8C", also "K8C\0"), loaded whole, whose links are
// byte offsets from its start until the first attach turns them into guest
// addresses, once (flag bit 0). A ModelRecord binds one attached file to up
// to eight draw objects, one per slot; the view-node code reads the file's
// three node tables through the accessors here. The car code reads the
// header's dimension block.
//
// No routine is given a file's length: a file is checked whole against the
// heap allocation that holds it before any byte of it changes; a file that
// does not fit is logged and refused, and left as loaded.
// Record handling runs on the render thread, ReadModelDimensions on the game
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/car_records.h"
#include "game/support/guest.h"

namespace game {

// The magics as the first word reads big-endian.
inline constexpr uint32_t kModelFileMagic = 0x564B3843;       // "VK8C"
inline constexpr uint32_t kShortModelFileMagic = 0x4B384300;  // "K8C\0"
inline constexpr uint16_t kModelFileVersion = 1;
inline constexpr uint32_t kModelSlotCount = 8;

struct ModelFileHeader {
  be<uint32_t> magic;
  be<uint16_t> version;
  be<uint16_t> flags;  // bit 0: the links below are guest addresses
  be<uint16_t> kind;   // 3 and 6 read specially by ReadModelDimensions
  uint8_t unused10[2];
  be<uint32_t> resources;                // embedded resource block, 0: none
  be<uint32_t> slots[kModelSlotCount];   // ModelSlotEntry, 0: empty slot
  be<float> dimensions[7];               // d0 .. d6
  uint8_t unused76[4];
  be<uint32_t> tableA;      // a further table, only relocated here
  be<uint32_t> nodeTable1;  // u32 n, n records of 32 bytes
  be<uint32_t> nodeTable2;  // u32 n, n records of 36 bytes
  be<uint32_t> tableB;      // a further table, only relocated here
  be<uint32_t> nodeTable3;  // u32 n, n entries of 8 bytes, n records of 40
};
static_assert(offsetof(ModelFileHeader, flags) == 6);
static_assert(offsetof(ModelFileHeader, kind) == 8);
static_assert(offsetof(ModelFileHeader, resources) == 12);
static_assert(offsetof(ModelFileHeader, slots) == 16);
static_assert(offsetof(ModelFileHeader, dimensions) == 48);
static_assert(offsetof(ModelFileHeader, tableA) == 80);
static_assert(offsetof(ModelFileHeader, nodeTable1) == 84);
static_assert(offsetof(ModelFileHeader, nodeTable2) == 88);
static_assert(offsetof(ModelFileHeader, tableB) == 92);
static_assert(offsetof(ModelFileHeader, nodeTable3) == 96);
static_assert(sizeof(ModelFileHeader) == 100);

inline constexpr uint32_t kNodeTable1RecordSize = 32;
inline constexpr uint32_t kNodeTable2RecordSize = 36;
inline constexpr uint32_t kNodeTable3EntrySize = 8;
inline constexpr uint32_t kNodeTable3RecordSize = 40;

// One part of a slot: the instance matrix that places it (also its bit of
// the facing mask) and the opacity entry that fades it.
struct ModelPart {
  be<uint16_t> matrixIndex;
  be<uint16_t> opacityIndex;
  uint8_t flags;  // bit 0: the part obeys the facing mask
  uint8_t unused5[3];
};
static_assert(sizeof(ModelPart) == 8);

// A slot: its draw data (a geometry block, relative to the file's start
// until relocated) and its parts, the first group's then the second's.
struct ModelSlotEntry {
  be<uint16_t> firstGroupCount;
  be<uint16_t> secondGroupCount;
  be<uint32_t> drawData;  // 0: none
};
static_assert(sizeof(ModelSlotEntry) == 8);

struct ModelRecord {
  be<uint32_t> file;                       // the attached model file, 0: none
  be<uint32_t> holders[kModelSlotCount];   // DrawObject holders, 0: none
  uint8_t drawFlag;                        // every draw object's flag byte
  uint8_t pad[3];
};
static_assert(offsetof(ModelRecord, holders) == 4);
static_assert(offsetof(ModelRecord, drawFlag) == 36);
static_assert(sizeof(ModelRecord) == 40);

// The record ReadModelDimensions fills is the car code's.
using ModelDimensionRecord = CarModelDimensions;

// Whether the file is a version 1 model file that fits, in whatever
// relocation state it is, the heap allocation that holds it, with every
// range that relocating it, making its draw objects, drawing its slots and
// reading its node tables touches; a file that does not is logged.
bool ModelFileAttachable(uint32_t file);

// File, holders and flag 0. The view nodes' element records are model
// records: other code names this InitElementRecordA, AttachModelFile
// InitElementRecordB, CreateModelDrawObjects CreateElementDrawObject and
// ReleaseModelRecord ReleaseElementRecord.
void ClearModelRecord(uint32_t record);
// Stores the flag; then, for a model file that fits, relocates it, stores it
// in the record and returns 1; any other file: 0, the record's file kept.
uint32_t AttachModelFile(uint32_t record, uint32_t file, uint8_t draw_flag);
// Links to guest addresses once (flag bit 0), the embedded resource block's
// once by its own flag; a file that does not fit stays as it is.
void RelocateModelFile(uint32_t file);
// A holder with the slot's DrawObject for each slot with draw data, else 0.
void CreateModelDrawObjects(uint32_t record);
// The holder at `holder_word` released and freed, the word 0.
void ReleaseModelDrawObject(uint32_t holder_word);
// The eight holders released, then the file 0.
void ReleaseModelRecord(uint32_t record);

// Node tables: 0 when the record has no file or the file lacks the table.
// Also named, in order: InitElementFieldsA, InitElementFieldsB and
// InitElementFieldsC (the counts); InitElementFieldsI, InitElementFieldsG,
// InitElementFieldsD and InitElementFieldsE (the records and the entry);
// InitElementFieldsH and InitElementFieldsF (the slot counts).
uint32_t GetNodeTable1Count(uint32_t record);
uint32_t GetNodeTable2Count(uint32_t record);
uint32_t GetNodeTable3Count(uint32_t record);
// Record (or entry) n, or 0 when n is not below the count.
uint32_t GetNodeTable1Record(uint32_t record, uint32_t n);
uint32_t GetNodeTable2Record(uint32_t record, uint32_t n);
uint32_t GetNodeTable3Entry(uint32_t record, uint32_t n);
uint32_t GetNodeTable3Record(uint32_t record, uint32_t n);
// One per node, one more for each node whose byte 2 is nonzero.
uint32_t CountNodeTable1Slots(uint32_t record);
uint32_t CountNodeTable2Slots(uint32_t record);

// Fills a ModelDimensionRecord from a model file header: the seven values
// (all but the fifth and seventh times the course scale), whether node table
// 2 holds a flagged node (bit 0 of a record's byte 3), and 0 for kinds 3 and
// 6, else 1. Another magic or version, or a header or table 2 outside the
// file's allocation, gives zero values and both bytes 0. Works on a
// relocated file or not. Also named BuildCurveTable.
void ReadModelDimensions(uint32_t record, uint32_t file);

}  // namespace game
