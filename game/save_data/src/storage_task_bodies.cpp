/*
 * Carries out task kinds 1 to 5 as resumable state machines and passes kinds 6 to 12 to the slot
 * tasks. A body returns 0 while it has more to do and 1 when it is done; its state lives in guest
 * memory between calls. It fills the single shared request block, repeats a step until that
 * returns non-zero, then reads the error flag and result code from Storage(). The save bodies
 * normally finish with a device check and a wait for a minimum number of calls, and they return to
 * state 0 for the next task.
 */
#include "game/save_data/storage_task_bodies.h"

#include <cstring>

#include "game/save_data/save_file_names.h"
#include "game/save_data/slot_tasks.h"
#include "game/save_data/storage_steps.h"
#include "game/save_data/storage_task.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Counted in calls of the body, not in time. This one is also the retry limit of the device check.
constexpr int32_t kExamineMinimumCalls = 60;
constexpr int32_t kWriteMinimumCalls = 180;
constexpr int32_t kReadMinimumCalls = 60;
constexpr int32_t kContentMissing = -0x2000006;
constexpr int32_t kContentFailed = -0x2000009;

GuestRef<StorageBodies> Bodies() { return GuestRef<StorageBodies>(kStorageBodiesAddress); }
GuestRef<StorageTask> BodyTask(uint32_t task) { return GuestRef<StorageTask>(task); }

uint32_t User() {
  const uint32_t user = StorageRequestBlock()->storageUser;
  return user < kStorageUserCount ? user : 0;
}

void ClearOutcomeFlags(uint32_t task) { std::memset(&BodyTask(task)->deviceMissing, 0, kStorageOutcomeFlagCount); }

void ClearFound(uint32_t task) { std::memset(&BodyTask(task)->found, 0, sizeof(SaveSummary)); }

void UseProgressPackage(uint32_t task) {
  auto b = StorageRequestBlock();
  // The request holds the address of the name inside the task object, not a copy, so the object
  // must stay in place while the package is used.
  b->displayName = task + offsetof(StorageTask, displayName);
  b->packageName = kProgressPackageName;
}

void ListOne(uint32_t record) {
  auto b = StorageRequestBlock();
  b->pattern = kProgressFilePattern;
  b->listing = record;
  // The record behind the listing has room for one file only.
  b->listingCapacity = 1;
}

// The device-check verdict of kinds 2, 3, 6, 9 and 12.
enum class Verdict { kUsable, kMissing, kMinus2, kFailed };
Verdict JudgeDeviceCheck() {
  auto s = Storage();
  // The error flag outranks the code: a code of 0 with the flag set is still kFailed.
  if (s->errorFlag != 0) return Verdict::kFailed;
  switch (int32_t(s->resultCode)) {
    case 0:
    case 1: return Verdict::kUsable;
    case -10:
    case -1: return Verdict::kMissing;
    case -2: return Verdict::kMinus2;
    default: return Verdict::kFailed;
  }
}
void SetVerdictFlag(uint32_t task, Verdict verdict) {
  auto t = BodyTask(task);
  if (verdict == Verdict::kMissing) t->deviceMissing = 1;
  if (verdict == Verdict::kMinus2) t->deviceCheckMinus2 = 1;
  if (verdict == Verdict::kFailed) t->deviceFailed = 1;
}

}  // namespace

// The end checks of kinds 3 to 12: a device gone or attached again fails
// the task at once.
bool DeviceLost(uint32_t task) {
  auto t = BodyTask(task);
  if (Storage()->devicePresent[User()] == 0) {
    t->failed = 1;
    t->deviceMissing = 1;
    return true;
  }
  // The bodies clear this flag as they begin, so 1 means a device was attached since then. A
  // device pulled and put back passes the test above but is caught here.
  if (Storage()->deviceReattached[User()] == 1) {
    t->failed = 1;
    t->deviceFailed = 1;
    return true;
  }
  return false;
}

// Returns 0 to be called again, 1 for a usable device and 2 once a flag has recorded the failure.
// A missing device ends at once, other bad verdicts are retried: kMinus2 at call 12 returns 0, at
// call 60 it returns 2.
uint32_t StepDeviceCheckWithRetries(uint32_t task, int32_t calls) {
  if (StepCheckDevice(kStorageRequestAddress) == 0) return 0;
  const Verdict verdict = JudgeDeviceCheck();
  if (verdict == Verdict::kUsable) {
    Storage()->deviceReattached[User()] = 0;
    return 1;
  }
  if (verdict == Verdict::kMissing || calls >= kExamineMinimumCalls) {
    SetVerdictFlag(task, verdict);
    return 2;
  }
  return 0;  // the next call checks again
}

uint32_t TaskCheckDevice(uint32_t) { return StepCheckDevice(kStorageRequestAddress); }

// The phase is kept between calls: 0 checks the device, 1 reads its data. A bad verdict returns
// with the phase still 0, so the next task starts with the check again.
uint32_t TaskCheckDeviceSpace(uint32_t task) {
  auto& phase = Bodies()->checkSpacePhase;
  if (phase == 0) {
    if (StepCheckDevice(kStorageRequestAddress) == 0) return 0;
    const Verdict verdict = JudgeDeviceCheck();
    if (verdict != Verdict::kUsable) {
      SetVerdictFlag(task, verdict);
      return 1;
    }
    Storage()->deviceReattached[User()] = 0;
    phase = 1;
    return 0;
  }
  if (StepReadDeviceData(kStorageRequestAddress) == 0) return 0;
  if (Storage()->errorFlag != 0) {
    BodyTask(task)->failed = 1;
    BodyTask(task)->deviceFailed = 1;
  }
  phase = 0;
  return 1;
}

// Goes through device check, device data, package open, listing and close, then judges the save in
// state 6. A break moves on to the next state within the same call; a return of 0 waits for the
// next call.
uint32_t TaskExamineSave(uint32_t task) {
  auto e = GuestRef<ExamineSaveState>(kStorageBodiesAddress + offsetof(StorageBodies, examine));
  auto t = BodyTask(task);
  const uint32_t request = kStorageRequestAddress;
  const uint32_t record = kStorageBodiesAddress + offsetof(StorageBodies, examine) + offsetof(ExamineSaveState, record);
  auto end = [&] {
    e->state = 0;
    return 1u;
  };
  // Counted before state 0 sets it back to 0, so the first call counts as 0 and a minimum of 60 is
  // reached on the 61st call.
  e->calls = e->calls + 1;
  for (;;) {
    switch (uint32_t(e->state)) {
      case 0:
        ClearOutcomeFlags(task);
        ClearFound(task);
        e->found = 0;
        e->calls = 0;
        e->state = 1;
        break;
      case 1: {
        const uint32_t verdict = StepDeviceCheckWithRetries(task, e->calls);
        if (verdict == 2) return end();
        if (verdict == 1) e->state = 2;
        return 0;
      }
      case 2:
        if (StepReadDeviceData(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          t->failed = 1;
          t->deviceFailed = 1;
          return end();
        }
        UseProgressPackage(task);
        e->state = 3;
        break;
      case 3:
        if (StepOpenContent(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          // A failed open still passes through the close step. State 6 reads the error flag and
          // code afterwards, so they have to last until then.
          e->state = 5;
          break;
        }
        ListOne(record);
        e->state = 4;
        break;
      case 4:
        if (StepListFiles(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          // Replaces the listing's own code so that state 6 reports a damaged save instead of a
          // device failure.
          Storage()->resultCode = kContentFailed;
        } else {
          // On success the code is the number of files listed; above 0 means a save exists.
          e->found = Storage()->resultCode;
        }
        e->state = 5;
        break;
      case 5:
        if (StepCloseContent(request) == 0) return 0;
        e->state = 6;
        break;
      case 6: {
        if (DeviceLost(task)) return end();
        if (e->calls < kExamineMinimumCalls) return 0;
        auto s = Storage();
        if (s->errorFlag != 0) {
          if (s->resultCode == kContentMissing) {
            // Not an end: a missing save still needs the room check below. The other two errors
            // end the task here.
            t->noSave = 1;
          } else if (s->resultCode == kContentFailed) {
            t->found.valid = 1;
            t->found.damaged = 1;
            t->saveFound = 1;
            t->saveDamaged = 1;
            return end();
          } else {
            t->deviceFailed = 1;
            return end();
          }
        }
        if (e->found > 0) {
          auto listed = GuestRef<FileInfoRecord>(record);
          t->saveFound = 1;
          t->found.valid = 1;
          GuestStackFrame frame;
          const uint32_t sizes = frame.Allocate(8);
          Store<uint32_t>(sizes, listed->size);
          Store<uint32_t>(sizes + 4, t->thumbnailSize);
          t->found.sizeKB = uint16_t(ContentSizeKB(0, sizes, 2));
          // A save file must have exactly the expected size. The date and name are still filled in
          // for a damaged one.
          if (listed->size != t->dataSize) {
            t->found.damaged = 1;
            t->saveDamaged = 1;
          }
          t->found.year = listed->year;
          t->found.month = listed->month;
          t->found.day = listed->day;
          std::memcpy(t->found.name, listed->name, sizeof(t->found.name));
          // Works on the name in found, so the copy above has to come first.
          ParseSaveFileName(task + offsetof(StorageTask, found));
        }
        // Only reported here; the flag itself stays set until a write or read task clears it.
        if (s->deviceChanged[User()] == 1) t->deviceChanged = 1;
        if (t->saveFound == 0) t->noSave = 1;
        const int32_t need = GetSaveSizeKB(task);
        const int64_t free_kb = GetDeviceFreeKB();
        if (free_kb < need) {
          t->noRoom = 1;
          // The old save's size counts as free space when it is replaced. With 500 KB needed and
          // 300 free, an old save of 250 sets only noRoom, while one of 150 sets both flags.
          if (free_kb + t->found.sizeKB < need) t->noRoomEvenReplacing = 1;
        }
        return end();
      }
      default:
        return end();
    }
  }
}

// Builds the file name, creates the package, writes the data, closes the package and sets the
// thumbnail, then waits in state 7.
uint32_t TaskWriteSave(uint32_t task) {
  const uint32_t base = kStorageBodiesAddress + offsetof(StorageBodies, write);
  auto w = GuestRef<WriteSaveState>(base);
  auto t = BodyTask(task);
  auto b = StorageRequestBlock();
  const uint32_t request = kStorageRequestAddress;
  auto end = [&] {
    w->state = 0;
    return 1u;
  };
  w->calls = w->calls + 1;
  for (;;) {
    switch (uint32_t(w->state)) {
      case 0:
        ClearOutcomeFlags(task);
        UseProgressPackage(task);
        w->calls = 0;
        // This body makes no device check, so it clears the flag itself; a stale 1 would make
        // DeviceLost fail the task.
        Storage()->deviceReattached[User()] = 0;
        w->state = 1;
        break;
      case 1:
        BuildSaveFileName(task + offsetof(StorageTask, toWrite));
        w->fileName = task + offsetof(StorageTask, toWrite) + offsetof(SaveSummary, name);
        w->data = t->data;
        w->size = t->dataSize;
        w->state = 2;
        break;
      case 2:
        if (StepCreateContent(request) == 0) return 0;
        // Ends without a close and without the wait. No outcome flag is set here; RunStorageTask
        // raises failed when the error flag is 1.
        if (Storage()->errorFlag != 0) return end();
        w->state = 3;
        break;
      case 3:
        BuildRequestPath(request, w->fileName);
        b->data = w->data;
        b->size = w->size;
        w->state = 4;
        break;
      case 4:
        if (StepWriteFile(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          t->failed = 1;
          t->deviceFailed = 1;
        }
        // Reached after a failed write too, so that the package does not stay open.
        w->state = 5;
        break;
      case 5:
        if (StepCloseContent(request) == 0) return 0;
        // The thumbnail step uses the same request fields as the file write, so they are switched
        // over only once the close is done.
        b->data = t->thumbnail;
        b->size = t->thumbnailSize;
        if (Storage()->errorFlag != 0) {
          t->failed = 1;
          t->deviceFailed = 1;
          w->state = 7;
        } else {
          w->state = 6;
        }
        break;
      case 6:
        if (StepSetThumbnail(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          t->failed = 1;
          t->deviceFailed = 1;
        }
        w->state = 7;
        break;
      case 7:
        if (DeviceLost(task)) return end();
        // True from a count of 180 on; until then each call comes back to this state and tests the
        // device again.
        if (w->calls > kWriteMinimumCalls - 1) {
          Storage()->deviceChanged[User()] = 0;
          return end();
        }
        return 0;
      default:
        return end();
    }
  }
}

// The states run in the order 0, 1, 12, 13, 2, 3, 4, 6, 7, 8, 9, not by number. State 8 judges the
// result once and state 9 waits.
uint32_t TaskReadSave(uint32_t task) {
  const uint32_t base = kStorageBodiesAddress + offsetof(StorageBodies, read);
  auto r = GuestRef<ReadSaveState>(base);
  auto t = BodyTask(task);
  auto b = StorageRequestBlock();
  const uint32_t request = kStorageRequestAddress;
  const uint32_t record = base + offsetof(ReadSaveState, record);
  auto end = [&] {
    r->state = 0;
    return 1u;
  };
  r->calls = r->calls + 1;
  for (;;) {
    switch (uint32_t(r->state)) {
      case 0:
        ClearOutcomeFlags(task);
        ClearFound(task);
        r->sizes[0] = 0;
        r->calls = 0;
        r->sizes[1] = 0;
        UseProgressPackage(task);
        Storage()->deviceReattached[User()] = 0;
        r->state = 1;
        break;
      case 1:
        if (StepOpenContent(request) == 0) return 0;
        r->state = 12;
        break;
      case 12:
        if (Storage()->errorFlag != 0) {
          // sizes[0] is still 0, so state 8 finds a mismatch with any non-zero dataSize and marks
          // the save damaged and the task failed.
          r->state = 8;
          break;
        }
        ListOne(record);
        r->state = 13;
        break;
      case 13: {
        if (StepListFiles(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          r->state = 8;
          break;
        }
        auto listed = GuestRef<FileInfoRecord>(record);
        // The record's address doubles as the address of the file name, which needs the name to be
        // at the start of the record.
        r->fileName = record;
        r->sizes[0] = listed->size;
        t->found.year = listed->year;
        t->found.month = listed->month;
        t->found.day = listed->day;
        std::memcpy(t->found.name, listed->name, sizeof(t->found.name));
        // The header's fields travel in the name: restored as the
        // examination does, else a load would hand back an empty player
        // name (and the next save would store it).
        ParseSaveFileName(task + offsetof(StorageTask, found));
        r->state = 2;
        break;
      }
      case 2:
        BuildRequestPath(request, r->fileName);
        r->state = 3;
        break;
      case 3:
        if (StepOpenFileForRead(request) == 0) return 0;
        if (Storage()->errorFlag != 0) {
          r->state = 8;
          break;
        }
        b->data = t->data;
        // dataSize is the size to read, so the buffer at data must hold that many bytes.
        b->size = t->dataSize;
        r->state = 4;
        break;
      case 4:
        if (StepReadFile(request) == 0) return 0;
        // The result code of a good read is the byte count; a failed read counts as 0 bytes.
        r->sizes[0] = Storage()->errorFlag == 0 ? uint32_t(int32_t(Storage()->resultCode)) : 0;
        r->state = 6;
        break;
      case 6:
        if (StepCloseFile(request) == 0) return 0;
        r->state = 7;
        break;
      case 7:
        if (StepCloseContent(request) == 0) return 0;
        r->state = 8;
        break;
      case 8: {
        if (DeviceLost(task)) return end();
        r->sizes[1] = t->thumbnailSize;
        t->found.sizeKB = uint16_t(ContentSizeKB(0, base + offsetof(ReadSaveState, sizes), 2));
        t->found.valid = 1;
        t->saveFound = 1;
        // Must run before dataSize is overwritten below. With 1000 bytes expected and 600 read,
        // the task fails, the save is marked damaged and dataSize becomes 600, which later tasks
        // on this object then see.
        if (r->sizes[0] != t->dataSize) {
          t->failed = 1;
          t->found.damaged = 1;
          t->saveDamaged = 1;
        }
        t->dataSize = r->sizes[0];
        r->state = 9;
        break;
      }
      case 9:
        if (DeviceLost(task)) return end();
        if (r->calls > kReadMinimumCalls - 1) {
          Storage()->deviceChanged[User()] = 0;
          return end();
        }
        return 0;
      default:
        return end();
    }
  }
}

uint32_t RunStorageTaskBody(uint32_t kind, uint32_t task) {
  switch (kind) {
    case 1: return TaskCheckDevice(task);
    case 2: return TaskCheckDeviceSpace(task);
    case 3: return TaskExamineSave(task);
    case 4: return TaskWriteSave(task);
    case 5: return TaskReadSave(task);
    case 6:
    case 9: return TaskScanSlots(task);
    case 7:
    case 10: return TaskWriteSlot(task);
    case 8:
    case 11: return TaskReadSlot(task);
    case 12: return TaskScanMatchingSlots(task);
    default: break;
  }
  // A kind without a body counts as done, so a caller that polls for 1 does not wait for ever.
  return 1;
}

void ResetStorageTaskBodies() {
  // Zero is the starting state of the bodies, so clearing the block drops any half-done work.
  std::memset(GuestToHost(kStorageBodiesAddress), 0, sizeof(StorageBodies));
  ResetSlotTaskBodies();
}

}  // namespace game
