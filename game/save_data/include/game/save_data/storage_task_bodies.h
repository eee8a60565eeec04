// The bodies of the storage task kinds 1 to 12, reached by kind: the device
// check (1), the check with the free space (2), the progress save's
// examination (3), write (4) and read (5), and the slot kinds 6 to 12
// (slot_tasks.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/file_io/file_io.h"
#include "game/save_data/save_data_area.h"
#include "game/support/guest.h"

namespace game {

struct ExamineSaveState {
  be<uint32_t> state;
  be<int32_t> calls;
  be<int32_t> found;  // files the listing found (0 or 1)
  FileInfoRecord record;
};
struct WriteSaveState {
  be<uint32_t> state;
  be<int32_t> calls;
  be<uint32_t> fileName;
  be<uint32_t> data;
  be<uint32_t> size;
};
struct ReadSaveState {
  be<uint32_t> state;
  be<int32_t> calls;
  be<uint32_t> fileName;
  be<uint32_t> sizes[2];  // the listed size, then the bytes read; the thumbnail size
  FileInfoRecord record;
};
struct StorageBodies {
  be<uint32_t> checkSpacePhase;
  ExamineSaveState examine;
  WriteSaveState write;
  ReadSaveState read;
};
static_assert(kStorageBodiesAddress + sizeof(StorageBodies) <= kStorageBodiesEnd);

uint32_t TaskCheckDevice(uint32_t task);
uint32_t TaskCheckDeviceSpace(uint32_t task);
uint32_t TaskExamineSave(uint32_t task);
uint32_t TaskWriteSave(uint32_t task);
uint32_t TaskReadSave(uint32_t task);

// The end checks of kinds 3 to 12: when the storage user's device is gone
// (failed byte, +301) or was attached again (failed byte, +302): true.
bool DeviceLost(uint32_t task);
// One call of the device check with the retries of kinds 3, 6, 9 and 12: 0
// while the check runs or is to be repeated, 1 usable (DeviceReattached
// cleared), 2 over with its flag set (missing at once; other verdicts once
// `calls` reached 60).
uint32_t StepDeviceCheckWithRetries(uint32_t task, int32_t calls);

// Runs one call of the body of `kind` (1 to 12): 0 running, 1 finished.
uint32_t RunStorageTaskBody(uint32_t kind, uint32_t task);
// Every body's state word and call counter back to their first values.
void ResetStorageTaskBodies();

}  // namespace game
