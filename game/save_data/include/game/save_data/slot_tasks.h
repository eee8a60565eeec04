// The save slot tasks: the scans that build the slot table from the slot
// packages on the device (kinds 6 and 9, and kind 12 keeping only entries
// that match the prepared entry), the slot writes (kinds 7 and 10) and the
// slot reads (kinds 8 and 11). Each slot is its own content package named by
// its set's format and the slot number 0 to 59; its one data file carries the
// slot's fields in its name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/file_io/file_io.h"
#include "game/save_data/save_data_area.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kSlotMatchingCapacity = 15;
inline constexpr uint32_t kSlotPackageNameRoom = 32;

// A scan's globals; the find records follow (one for kinds 6 and 9, 15 for
// kind 12).
struct SlotScanState {
  be<uint32_t> state;
  be<int32_t> calls;
  be<int32_t> probe;   // the slot number being probed
  be<int32_t> stored;  // entries stored so far
  char packageName[kSlotPackageNameRoom];
};
template <int kRecords> struct SlotScanGlobals {
  SlotScanState head;
  FileInfoRecord records[kRecords];
};
struct SlotWriteState {
  be<uint32_t> state;
  be<int32_t> calls;
  be<int32_t> slotNumber;
  be<uint32_t> fileName;
  be<uint32_t> data;
  be<uint32_t> size;
  char packageName[kSlotPackageNameRoom];
};
struct SlotReadState {
  be<uint32_t> state;
  be<int32_t> calls;
  be<int32_t> slotNumber;
  be<uint32_t> fileName;
  be<uint32_t> readSize;
  char packageName[kSlotPackageNameRoom];
  FileInfoRecord record;
};
// Per kind: scans of set 1 and set 2, the matching scan, writes and reads of
// set 1 and set 2.
struct SlotBodies {
  SlotScanGlobals<1> scan[2];
  SlotScanGlobals<kSlotMatchingCapacity> matching;
  SlotWriteState write[2];
  SlotReadState read[2];
};

inline constexpr uint32_t kSlotBodiesAddress = OwnDataBlock(59);
static_assert(sizeof(SlotBodies) <= kOwnDataBlockSize);

// Game data: the data-file names of kinds 6, 9 and 12 (three text
// addresses, just before the task object) and the texts they point at.
inline constexpr uint32_t kSlotDataFileName = kStorageTaskAddress - 12;
inline constexpr uint32_t kSlotImageData = kSaveTextsEnd;
inline constexpr uint32_t kSlotSet1Format = kSlotImageData + 0x00;     // one integer: the slot number
inline constexpr uint32_t kSlotSet2Format = kSlotImageData + 0x10;
inline constexpr uint32_t kSlotListingPattern = kSlotImageData + 0x20;
inline constexpr uint32_t kSlotDataFileNames = kSlotImageData + 0x28;  // three texts, 4 bytes each
// SlotDateFileName: the listed file whose date and name a scan takes.
inline constexpr uint32_t kSlotDateFileName = kSlotImageData + 0x34;
inline constexpr uint32_t kSlotReadFileName = kSlotImageData + 0x38;   // the read's default data-file name
inline constexpr uint32_t kSlotImageDataEnd = kSlotImageData + 0x40;
inline constexpr uint32_t kSlotTextRoom = 0x10;

uint32_t TaskScanSlots(uint32_t task);          // kinds 6 and 9 (by the task's kind)
uint32_t TaskScanMatchingSlots(uint32_t task);  // kind 12
uint32_t TaskWriteSlot(uint32_t task);          // kinds 7 and 10
uint32_t TaskReadSlot(uint32_t task);           // kinds 8 and 11

// One probe's ended listing into the slot table of a scan of `kind` (6, 9
// or 12), as the scan's list state stores it: with StorageErrorFlag set a
// damaged entry of the probe's slot number (kinds 6 and 9; kind 12 stores
// nothing), else the entry built from the listed find records (at most the
// kind's capacity of StorageResultCode's count), counted as the kind counts
// it. The scan's probe number and stored count are its globals'; a table of
// 60 stored entries takes no more.
void StoreSlotListing(uint32_t task, uint32_t kind);

// The set's package name of `slot` into `out` (32 bytes): the format's one
// "%d" or "%02d" replaced by the number; the rest of the format as it stands.
void FormatSlotPackageName(uint32_t out, uint32_t format, int32_t slot);

void WriteSlotTaskTables();
void WriteSlotTaskImageData();
void ResetSlotTaskBodies();

}  // namespace game
