/*
 * Runs the save slot tasks (scan, write and read) as state machines that are called again and
 * again until they return 1; a return of 0 means a storage request or a wait is still going on.
 * Progress lives in guest memory under SlotBodies, one state block per slot set plus one for the
 * matching scan, so a call resumes where the last one stopped. A body fills the shared storage
 * request block, drives the step functions one after another, and reads their outcome from
 * Storage() before the next step changes it. Results reach the caller through the task's outcome
 * flags and its slot table, which writing and reading use to turn a table position into a slot
 * number.
 */
#include "game/save_data/slot_tasks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/save_data/progress_record.h"
#include "game/save_data/save_file_names.h"
#include "game/save_data/storage_steps.h"
#include "game/save_data/storage_task.h"
#include "game/save_data/storage_task_bodies.h"
#include "game/support/stack_frame.h"

namespace game {

static_assert(kSlotImageDataEnd <= kSystemServicesImageData + 0x600, "the slot texts run into the save dialog's");
static_assert(kProgressRecord + sizeof(ProgressRecord) <= kSlotDataFileName);

namespace {

// These count calls of the task body, not time. A scan that reaches its last state, a write that
// failed after its package request and a read that got past its position check stay unfinished
// until the counter reaches the value.
constexpr int32_t kSlotScanMinimumCalls = 60;
constexpr int32_t kSlotWriteMinimumCalls = 180;
constexpr int32_t kSlotReadMinimumCalls = 60;
constexpr int32_t kPackageDamaged = -0x2000009;  // the package exists and cannot be opened

GuestRef<StorageTask> SlotTask(uint32_t task) { return GuestRef<StorageTask>(task); }

// An out-of-range user index falls back to 0, so the result can index the per-user arrays in
// Storage().
uint32_t StorageUser() {
  const uint32_t user = StorageRequestBlock()->storageUser;
  return user < kStorageUserCount ? user : 0;
}

// Clears by byte count from deviceMissing on, so the outcome flags have to stay adjacent in
// StorageTask with deviceMissing first.
void ClearFlags(uint32_t task) { std::memset(&SlotTask(task)->deviceMissing, 0, kStorageOutcomeFlagCount); }

// Slot set 1 for kinds 6 to 8, set 2 for kinds 9 to 12.
int SetOfKind(uint32_t task) { return SlotTask(task)->kind >= 9 ? 1 : 0; }
uint32_t SetFormat(int set) { return set == 0 ? kSlotSet1Format : kSlotSet2Format; }

// The request's names: the task's display name and the slot's package.
void UseSlotPackage(uint32_t task, uint32_t package_name, int set, int32_t slot) {
  // The request block gets addresses, not text: package_name has to stay valid while requests use
  // it, which is why the callers pass a buffer inside their own state block.
  FormatSlotPackageName(package_name, SetFormat(set), slot);
  auto b = StorageRequestBlock();
  b->displayName = task + offsetof(StorageTask, displayName);
  b->packageName = package_name;
}

struct ScanKind {
  int set;
  uint32_t dataFileName;  // the entry of SlotDataFileName
  uint32_t pattern;
  int32_t capacity;
  bool matching;  // kind 12: keep only entries that match the prepared one
};

// The matching scan has its own block, so it can't disturb the state of the plain scan of set 2.
// The listing records start right behind the SlotScanState at the returned address.
uint32_t ScanAddress(const ScanKind& kind) {
  if (kind.matching) return kSlotBodiesAddress + offsetof(SlotBodies, matching);
  return kSlotBodiesAddress + offsetof(SlotBodies, scan) + uint32_t(kind.set) * sizeof(SlotScanGlobals<1>);
}

// A package that exists but cannot be read: a damaged entry of the probe's
// slot number at the next position, counted (kinds 6 and 9).
void StoreDamagedEntry(uint32_t task, GuestRef<SlotScanState> s) {
  auto t = SlotTask(task);
  // stored is the position of the next entry; with a full table there is nowhere to put one, so
  // the flags stay untouched as well.
  if (s->stored < 0 || s->stored >= kSaveSlotCount) return;
  SaveSlotEntry& e = t->slots[int32_t(s->stored)];
  e.slotNumber = uint8_t(int32_t(s->probe));
  e.present = 1;
  e.damaged = 1;
  t->saveFound = 1;
  t->saveDamaged = 1;
  s->stored = s->stored + 1;
}

// The listed files of a probe into the entry at the next position.
void FillListedEntry(uint32_t task, GuestRef<SlotScanState> s, const ScanKind& kind, uint32_t records) {
  auto t = SlotTask(task);
  // A finished listing leaves its file count in resultCode; the clamp keeps the searches below
  // inside the record buffer.
  const int32_t listed = std::clamp(int32_t(Storage()->resultCode), 0, kind.capacity);
  const uint32_t entry = task + offsetof(StorageTask, slots) + uint32_t(int32_t(s->stored)) * sizeof(SaveSlotEntry);
  auto e = GuestRef<SaveSlotEntry>(entry);
  // A plain scan reports the slot even when it turns out damaged below. The matching scan holds
  // this back until the values have been compared.
  if (!kind.matching) {
    e->present = 1;
    t->saveFound = 1;
  }
  // dataFileName is the address of a table entry, so one load is needed to get the address of the
  // name itself.
  const int32_t data = FindListedFile(records, listed, Load<uint32_t>(kind.dataFileName));
  // ContentSizeKB reads its sizes from guest memory, so the two values need guest stack room
  // instead of a host array.
  GuestStackFrame frame;
  const uint32_t sizes = frame.Allocate(8);
  const uint32_t data_size = data >= 0 ? uint32_t(GuestRef<FileInfoRecord>(records + uint32_t(data) * kFindRecordSize)->size) : 0;
  Store<uint32_t>(sizes, data_size);
  Store<uint32_t>(sizes + 4, t->thumbnailSize);
  e->sizeKB = uint16_t(ContentSizeKB(0, sizes, 2));
  // A data file that wasn't listed and one of length zero both arrive here as size 0 and mark the
  // slot damaged.
  if (data_size == 0) {
    e->damaged = 1;
    t->saveDamaged = 1;
  }
  e->slotNumber = uint8_t(int32_t(s->probe));
  const int32_t dated = FindListedFile(records, listed, kSlotDateFileName);
  if (dated < 0) {
    e->damaged = 1;
    t->saveDamaged = 1;
  } else {
    auto r = GuestRef<FileInfoRecord>(records + uint32_t(dated) * kFindRecordSize);
    e->year = r->year;
    e->month = r->month;
    e->day = r->day;
    // The name has to be in the entry before ParseSlotFileName, which gets nothing but the entry's
    // address.
    std::memcpy(e->name, r->name, sizeof(e->name));
    ParseSlotFileName(entry);
  }
  if (!kind.matching) {
    s->stored = s->stored + 1;
    return;
  }
  // When the values differ, stored stays as it is and the next probe writes to the same position.
  // The prepared slot must therefore be filled in before a matching scan starts.
  const SaveSlotEntry& wanted = t->preparedSlot;
  if (e->values[2] == wanted.values[2] && e->values[3] == wanted.values[3]) {
    e->present = 1;
    t->saveFound = 1;
    s->stored = s->stored + 1;
  }
}

// Maps a task kind to its scan settings: 6 gives set 0 and the first name entry, 9 gives set 1 and
// the entry 4 bytes on, 12 gives set 1 and the entry 8 bytes on with room for more than one
// record.
ScanKind ScanKindOf(uint32_t kind) {
  if (kind == 12) return {1, kSlotDataFileName + 8, kSlotListingPattern, kSlotMatchingCapacity, true};
  const int set = kind >= 9 ? 1 : 0;
  return {set, kSlotDataFileName + 4 * uint32_t(set), kProgressFilePattern, 1, false};
}

// Opens, lists and closes the packages of slot numbers 0 to kSaveSlotCount - 1 in turn. Inside the
// loop a break goes straight on to the next state in the same call, while return 0 gives control
// back until the next call.
uint32_t RunSlotScan(uint32_t task, uint32_t kind_number) {
  const ScanKind kind = ScanKindOf(kind_number);
  const uint32_t base = ScanAddress(kind);
  const uint32_t records = base + sizeof(SlotScanState);
  const uint32_t request = kStorageRequestAddress;
  auto s = GuestRef<SlotScanState>(base);
  auto t = SlotTask(task);
  auto b = StorageRequestBlock();
  // State 0 makes the next call start a new scan, so every finished path has to leave through
  // here.
  auto end = [&] {
    s->state = 0;
    return 1u;
  };
  s->calls = s->calls + 1;
  for (;;) {
    switch (uint32_t(s->state)) {
      case 0:
        ClearFlags(task);
        ClearSlotTable(task);
        s->probe = 0;
        s->stored = 0;
        s->calls = 0;
        s->state = 1;
        break;
      case 1: {
        // Verdict 2 ends the scan and 1 moves it on; any other value repeats the check. Even after
        // a 1 the next state waits for the next call.
        const uint32_t verdict = StepDeviceCheckWithRetries(task, s->calls);
        if (verdict == 2) return end();
        if (verdict == 1) s->state = 2;
        return 0;
      }
      case 2:
        if (StepReadDeviceData(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          t->deviceFailed = 1;
          return end();
        }
        s->state = 3;
        break;
      case 3:
        // State 3 is entered once per probe, because the package name depends on the slot number.
        UseSlotPackage(task, base + offsetof(SlotScanState, packageName), kind.set, s->probe);
        s->state = 4;
        break;
      case 4:
        if (StepOpenContent(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          // A slot that doesn't open sets failed, yet the scan goes on with the next number. A
          // plain scan also enters the slot as damaged if the code says the package exists.
          t->failed = 1;
          if (!kind.matching && Storage()->resultCode == kPackageDamaged) StoreDamagedEntry(task, s);
          s->state = 6;
          break;
        }
        // The listing step reads pattern, buffer and capacity from the request block, so they must
        // be set before state 5 first runs.
        b->pattern = kind.pattern;
        b->listing = records;
        b->listingCapacity = kind.capacity;
        s->state = 5;
        break;
      case 5:
        if (StepListFiles(request) == 0) return 0;
        if (Storage()->devicePresent[StorageUser()] == 0) {
          t->deviceMissing = 1;
          return end();
        }
        // Has to come before the close in state 6, since it reads the errorFlag and resultCode
        // that the listing left.
        StoreSlotListing(task, kind_number);
        s->state = 6;
        break;
      case 6:
        if (StepCloseContent(request) == 0) return 0;
        // A probe adds at most one entry, so stored can't pass probe and stays within the table.
        s->probe = s->probe + 1;
        if (s->probe < kSaveSlotCount) {
          s->state = 3;
          break;
        }
        t->slotCount = s->stored;
        s->state = 7;
        break;
      case 7:
        if (DeviceLost(task)) return end();
        // saveFound and the free space are judged once, after the minimum number of calls.
        if (s->calls < kSlotScanMinimumCalls) return 0;
        if (t->saveFound == 0) t->noSave = 1;
        // Only plain scans check the room. Both sides are widened to 64 bits so that a large size
        // doesn't turn negative in the comparison.
        if (!kind.matching && int64_t(GetDeviceFreeKB()) < int64_t(GetSaveSizeKB(task))) t->noRoom = 1;
        return end();
      default:
        return end();
    }
  }
}

// The table gets the written slot's entry: a new slot J goes in at
// position J (the entries from J up move one position up); an overwritten
// slot's entry replaces the one at the given position, the entry of that
// slot (with a gap in the table the slot number is another slot's
// position).
void EnterWrittenSlot(uint32_t task, int32_t slot_number) {
  auto t = SlotTask(task);
  const int32_t position = t->slotPosition;
  if (position != kNewSlotPosition) {
    t->slots[position] = t->preparedSlot;
    return;
  }
  const int32_t count = t->slotCount;
  // Moves from the top down so that no entry is overwritten before it has been copied. With slots
  // 0, 1 and 3 in the table and J = 2, the entry of slot 3 goes from position 2 to 3, the new one
  // lands at 2 and the count becomes 4. Position J fits only while all lower slot numbers are in
  // the table.
  for (int32_t k = count - 1; k >= slot_number; --k) t->slots[k + 1] = t->slots[k];
  t->slots[slot_number] = t->preparedSlot;
  t->slotCount = count + 1;
}

}  // namespace

// Replaces the placeholder by hand, so the format text read from guest memory never acts as a
// printf format. Slot 7 turns "raceslot%02d" into "raceslot07"; a plain "%d" would give "7", and a
// text with neither is copied as it is.
void FormatSlotPackageName(uint32_t out, uint32_t format, int32_t slot) {
  const char* text = reinterpret_cast<const char*>(GuestToHost(format));
  std::string f(text, strnlen(text, kSlotTextRoom));
  char number[16];
  std::size_t at = f.find("%02d");
  if (at != std::string::npos) {
    std::snprintf(number, sizeof(number), "%02d", slot);
    f.replace(at, 4, number);
  } else if ((at = f.find("%d")) != std::string::npos) {
    std::snprintf(number, sizeof(number), "%d", slot);
    f.replace(at, 2, number);
  }
  // Leaves one byte for the terminator; out must have kSlotPackageNameRoom bytes.
  if (f.size() >= kSlotPackageNameRoom) f.resize(kSlotPackageNameRoom - 1);
  std::memcpy(GuestToHost(out), f.c_str(), f.size() + 1);
}

// Works out the same state block as RunSlotScan from the kind number and relies on Storage() still
// holding the listing's outcome. A failed listing adds a damaged entry in a plain scan and nothing
// in a matching one.
void StoreSlotListing(uint32_t task, uint32_t kind_number) {
  const ScanKind kind = ScanKindOf(kind_number);
  const uint32_t base = ScanAddress(kind);
  auto s = GuestRef<SlotScanState>(base);
  // A table already holding an entry per slot number takes no more.
  if (Storage()->errorFlag != 0) {
    if (!kind.matching) StoreDamagedEntry(task, s);
  } else {
    FillListedEntry(task, s, kind, base + sizeof(SlotScanState));
  }
}

// Reduces the kind to 6 or 9, so kinds of the same set share one state block and settings.
uint32_t TaskScanSlots(uint32_t task) { return RunSlotScan(task, SlotTask(task)->kind >= 9 ? 9 : 6); }

uint32_t TaskScanMatchingSlots(uint32_t task) { return RunSlotScan(task, 12); }

// Writes the prepared slot in the order 0 to 7: choose the slot, create the package, write the
// file, close, set the thumbnail, update the table. A failed create or write goes through 9 and
// then 8 instead, which closes the package and leaves the table alone.
uint32_t TaskWriteSlot(uint32_t task) {
  const int set = SetOfKind(task);
  const uint32_t base = kSlotBodiesAddress + offsetof(SlotBodies, write) + uint32_t(set) * sizeof(SlotWriteState);
  const uint32_t request = kStorageRequestAddress;
  auto w = GuestRef<SlotWriteState>(base);
  auto t = SlotTask(task);
  auto b = StorageRequestBlock();
  auto end = [&] {
    w->state = 0;
    return 1u;
  };
  w->calls = w->calls + 1;
  for (;;) {
    switch (uint32_t(w->state)) {
      case 0: {
        ClearFlags(task);
        const int32_t position = t->slotPosition;
        // The stored count is clamped to the table size, so a position below it is a valid index.
        const int32_t count = std::clamp(int32_t(t->slotCount), 0, int32_t(kSaveSlotCount));
        if (position == kNewSlotPosition) {
          w->slotNumber = FindFreeSaveSlot(task);
          if (w->slotNumber == -1) {
            t->failed = 1;
            return end();
          }
        } else if (position < 0 || position >= count) {
          t->failed = 1;
          return end();
        } else {
          // Position and slot number differ once the table has a gap: with slots 0 and 2 stored,
          // position 1 is slot 2.
          w->slotNumber = t->slots[position].slotNumber;
        }
        UseSlotPackage(task, base + offsetof(SlotWriteState, packageName), set, w->slotNumber);
        w->calls = 0;
        // Cleared before the first request so that a 1 found in state 7 was set during this write;
        // that write then counts as failed.
        Storage()->deviceReattached[StorageUser()] = 0;
        w->state = 1;
        break;
      }
      case 1: {
        SaveSlotEntry& e = t->preparedSlot;
        // The number and values[0] are set before the file name is built from the entry. State 7
        // copies this same entry into the table.
        e.slotNumber = uint8_t(int32_t(w->slotNumber));
        e.values[0] = 0;
        BuildSlotFileName(task + offsetof(StorageTask, preparedSlot));
        // An address inside the prepared slot, so the slot must not change before state 3 has
        // built the path.
        w->fileName = task + offsetof(StorageTask, preparedSlot) + offsetof(SaveSlotEntry, name);
        w->data = t->data;
        w->size = t->dataSize;
        w->state = 2;
        break;
      }
      case 2:
        if (StepCreateContent(request) == 0) return 0;
        w->state = Storage()->errorFlag != 0 ? 9 : 3;
        break;
      case 3:
        BuildRequestPath(request, w->fileName);
        b->data = w->data;
        b->size = w->size;
        w->state = 4;
        break;
      case 4:
        if (StepWriteFile(request) == 0) return 0;
        w->state = Storage()->errorFlag != 0 ? 9 : 5;
        break;
      case 5:
        if (StepCloseContent(request) == 0) return 0;
        // data and size now describe the thumbnail. That has to wait until the file write is over,
        // because StepWriteFile compares its result with size.
        b->data = t->thumbnail;
        b->size = t->thumbnailSize;
        w->state = 6;
        break;
      case 6:
        // The thumbnail's outcome isn't checked; the slot is entered in the table either way.
        if (StepSetThumbnail(request) == 0) return 0;
        w->state = 7;
        break;
      case 7:
        if (Storage()->deviceReattached[StorageUser()] == 1) t->failed = 1;
        if (t->failed == 0) EnterWrittenSlot(task, w->slotNumber);
        return end();
      case 9:
        if (StepCloseContent(request) == 0) return 0;
        w->state = 8;
        break;
      case 8:
        if (DeviceLost(task)) return end();
        if (w->calls > kSlotWriteMinimumCalls - 1) return end();
        return 0;
      default:
        return end();
    }
  }
}

// Reads the first listed file of the slot at the given position. The states run 0, 1, 12, 13, 2,
// 3, 4, 6, 7, 8, 9; a failed open or listing jumps to 8, so saveFound stays 0 and dataSize keeps
// its value.
uint32_t TaskReadSlot(uint32_t task) {
  const int set = SetOfKind(task);
  const uint32_t base = kSlotBodiesAddress + offsetof(SlotBodies, read) + uint32_t(set) * sizeof(SlotReadState);
  const uint32_t record = base + offsetof(SlotReadState, record);
  const uint32_t request = kStorageRequestAddress;
  auto r = GuestRef<SlotReadState>(base);
  auto t = SlotTask(task);
  auto b = StorageRequestBlock();
  auto end = [&] {
    r->state = 0;
    return 1u;
  };
  r->calls = r->calls + 1;
  for (;;) {
    switch (uint32_t(r->state)) {
      case 0: {
        ClearFlags(task);
        const int32_t position = t->slotPosition;
        const int32_t count = std::clamp(int32_t(t->slotCount), 0, int32_t(kSaveSlotCount));
        // A damaged entry of a plain scan also has present set, so it gets as far as trying to
        // open the package.
        if (position < 0 || position >= count || t->slots[position].present != 1) {
          t->failed = 1;
          return end();
        }
        r->readSize = 0;
        r->slotNumber = t->slots[position].slotNumber;
        UseSlotPackage(task, base + offsetof(SlotReadState, packageName), set, r->slotNumber);
        r->calls = 0;
        Storage()->deviceReattached[StorageUser()] = 0;
        r->state = 1;
        break;
      }
      case 1:
        if (StepOpenContent(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          r->state = 8;
          break;
        }
        r->fileName = kSlotReadFileName;
        // Before the read, dataSize is the room in the task's buffer; state 7 replaces it with the
        // number of bytes read. The caller has to set it again before another read.
        b->data = t->data;
        b->size = t->dataSize;
        r->state = 12;
        break;
      case 12:
        b->pattern = kSlotListingPattern;
        b->listing = record;
        b->listingCapacity = 1;
        r->state = 13;
        break;
      case 13:
        if (StepListFiles(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          r->state = 8;
          break;
        }
        // The record begins with the file's name, so its address doubles as the name's address.
        // This replaces the name set in state 1.
        r->fileName = record;
        r->readSize = GuestRef<FileInfoRecord>(record)->size;
        r->state = 2;
        break;
      case 2:
        BuildRequestPath(request, r->fileName);
        r->state = 3;
        break;
      case 3:
        if (StepOpenFileForRead(request) == 0) return 0;
        r->state = Storage()->errorFlag != 0 ? 8 : 4;
        break;
      case 4:
        if (StepReadFile(request) == 0) return 0;
        // A failed read counts as 0 bytes, which state 7 reports as a damaged save. The file is
        // closed in both cases.
        r->readSize = Storage()->errorFlag == 0 ? uint32_t(int32_t(Storage()->resultCode)) : 0;
        r->state = 6;
        break;
      case 6:
        if (StepCloseFile(request) == 0) return 0;
        r->state = 7;
        break;
      case 7:
        if (DeviceLost(task)) return end();
        t->saveFound = 1;
        if (r->readSize == 0) t->saveDamaged = 1;
        t->dataSize = r->readSize;
        r->state = 8;
        break;
      case 8:
        if (StepCloseContent(request) == 0) return 0;
        r->state = 9;
        break;
      case 9:
        if (DeviceLost(task)) return end();
        if (r->calls > kSlotReadMinimumCalls - 1) return end();
        return 0;
      default:
        return end();
    }
  }
}

// Fills the three-entry address table that ScanKindOf points into; it must be in place before a
// scan loads a name through it.
void WriteSlotTaskTables() {
  for (uint32_t k = 0; k < 3; ++k) Store<uint32_t>(kSlotDataFileName + 4 * k, kSlotDataFileNames + 4 * k);
}

void WriteSlotTaskImageData() {
  auto text = [](uint32_t address, const char* value) { std::memcpy(GuestToHost(address), value, std::strlen(value) + 1); };
  text(kSlotSet1Format, "raceslot%02d");
  text(kSlotSet2Format, "onlineslot%02d");
  text(kSlotListingPattern, "I*");
  // The names lie 4 bytes apart, which leaves room for three characters and the terminator.
  for (uint32_t k = 0; k < 3; ++k) text(kSlotDataFileNames + 4 * k, "I");
  text(kSlotDateFileName, "I");
  text(kSlotReadFileName, "I");
}

// Puts every slot state machine back to state 0. The storage steps keep their own state, which
// this doesn't touch.
void ResetSlotTaskBodies() { std::memset(GuestToHost(kSlotBodiesAddress), 0, sizeof(SlotBodies)); }

}  // namespace game
