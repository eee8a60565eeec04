// The storage task object: one storage operation at a time against the
// console's content packages (check the device, examine, write and read the
// progress save, scan, write and read save slots), each a task kind whose
// body issues the request steps one by one and polls them once per frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/save_data/save_data_area.h"
#include "game/save_data/save_file_names.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int kSaveSlotCount = 60;
inline constexpr int kStorageTaskKindCount = 12;
// The slot position that asks a slot write for a new slot.
inline constexpr int32_t kNewSlotPosition = 99;

struct StorageTask {
  uint8_t open;             // 1 between the start and the end of a task
  uint8_t unused1[3];
  be<uint32_t> user;        // storage user index given to the start
  be<uint32_t> kind;        // current task kind, 0 none
  be<uint32_t> status;      // 0 running, 1 finished (also 1 while idle)
  uint8_t failed;
  uint8_t unused17[3];
  be<int32_t> result;       // result code of the finished task
  be<uint32_t> data;        // the buffer to write or to read into
  be<uint32_t> dataSize;    // bytes to write; a read's capacity going in, bytes read coming out
  be<uint32_t> thumbnail;
  be<uint32_t> thumbnailSize;
  uint8_t unused40[4];
  be<uint16_t> displayName[128];  // zero-terminated wide text
  uint8_t unused300;
  uint8_t deviceMissing;        // +301
  uint8_t deviceFailed;         // +302
  uint8_t deviceCheckMinus2;    // +303
  uint8_t saveFound;            // +304
  uint8_t saveDamaged;          // +305
  uint8_t noRoom;               // +306
  uint8_t noRoomEvenReplacing;  // +307
  uint8_t noSave;               // +308
  uint8_t deviceChanged;        // +309
  uint8_t unused310[2];
  SaveSummary found;            // the save kinds 3 and 5 found
  SaveSummary toWrite;          // the save kind 4 writes
  SaveSlotEntry slots[kSaveSlotCount];
  SaveSlotEntry preparedSlot;
  be<int32_t> slotCount;
  be<int32_t> slotPosition;     // 99 asks a slot write for a new slot
};
static_assert(sizeof(StorageTask) == 4732);
static_assert(offsetof(StorageTask, user) == 4);
static_assert(offsetof(StorageTask, kind) == 8);
static_assert(offsetof(StorageTask, status) == 12);
static_assert(offsetof(StorageTask, failed) == 16);
static_assert(offsetof(StorageTask, result) == 20);
static_assert(offsetof(StorageTask, data) == 24);
static_assert(offsetof(StorageTask, dataSize) == 28);
static_assert(offsetof(StorageTask, thumbnail) == 32);
static_assert(offsetof(StorageTask, thumbnailSize) == 36);
static_assert(offsetof(StorageTask, displayName) == 44);
static_assert(offsetof(StorageTask, deviceMissing) == 301);
static_assert(offsetof(StorageTask, deviceChanged) == 309);
static_assert(offsetof(StorageTask, found) == 312);
static_assert(offsetof(StorageTask, toWrite) == 444);
static_assert(offsetof(StorageTask, slots) == 576);
static_assert(offsetof(StorageTask, preparedSlot) == 4656);
static_assert(offsetof(StorageTask, slotCount) == 4724);
static_assert(offsetof(StorageTask, slotPosition) == 4728);
inline constexpr uint32_t kStorageTaskSize = sizeof(StorageTask);
inline constexpr uint32_t kStorageOutcomeFlagsOffset = 301;
inline constexpr uint32_t kStorageOutcomeFlagCount = 9;
static_assert(kStorageTaskAddress + kStorageTaskSize <= kStorageRequestAddress);

// The arguments of the running request step.
struct StorageRequest {
  be<uint32_t> storageUser;   // selects the per-user storage state
  be<uint32_t> consoleUser;   // passed to every content request
  uint8_t unused8[8];
  be<uint32_t> pattern;       // listing pattern (8-bit text)
  be<uint32_t> listing;       // find records of 276 bytes
  be<int32_t> listingCapacity;
  be<int32_t> fileHandle;     // written by the open-for-read step
  be<uint32_t> displayName;   // always the task's display name
  be<uint32_t> packageName;   // 8-bit text
  char path[64];              // BuildRequestPath's output
  be<uint32_t> data;
  be<uint32_t> size;
};
static_assert(sizeof(StorageRequest) == 112);
static_assert(offsetof(StorageRequest, pattern) == 16);
static_assert(offsetof(StorageRequest, fileHandle) == 28);
static_assert(offsetof(StorageRequest, displayName) == 32);
static_assert(offsetof(StorageRequest, packageName) == 36);
static_assert(offsetof(StorageRequest, path) == 40);
static_assert(offsetof(StorageRequest, data) == 104);
static_assert(offsetof(StorageRequest, size) == 108);
static_assert(kStorageRequestAddress + sizeof(StorageRequest) <= kStorageStateAddress);

inline constexpr int kStorageUserCount = 3;
// The storage state that every task shares.
// The byte flags per storage user lie at +0, +4 and +12: the storage
// layer's byte-flag record, which its static initialiser sets.
struct StorageState {
  uint8_t devicePresent[kStorageUserCount];     // DevicePresent
  uint8_t errorFlag;                            // StorageErrorFlag
  uint8_t deviceReattached[kStorageUserCount];  // DeviceReattached
  uint8_t unused7;
  be<int32_t> resultCode;                       // StorageResultCode
  uint8_t deviceChanged[kStorageUserCount];     // DeviceChanged
  uint8_t unused15;
  be<uint32_t> deviceId[kStorageUserCount];     // StorageDeviceId
  be<uint32_t> deviceFreeKB[kStorageUserCount];  // DeviceFreeKB
};
static_assert(offsetof(StorageState, devicePresent) == 0);
static_assert(offsetof(StorageState, deviceReattached) == 4);
static_assert(offsetof(StorageState, deviceChanged) == 12);
static_assert(kStorageStateAddress + sizeof(StorageState) <= kStorageStepsAddress);

inline GuestRef<StorageState> Storage() { return GuestRef<StorageState>(kStorageStateAddress); }
inline GuestRef<StorageRequest> StorageRequestBlock() { return GuestRef<StorageRequest>(kStorageRequestAddress); }

// The one task object.
inline constexpr uint32_t StorageTaskObject() { return kStorageTaskAddress; }

// Puts the storage state to its values before any task (DeviceReattached 1
// for every user, all else 0), the request block and every step idle.
void ResetStorageState();

void StartStorageTask(uint32_t task, uint32_t user);
// Closes the task object; a task still under way is first run to its end
// (its requests waited for), so it closes its package and leaves every step
// at rest.
void EndStorageTask(uint32_t task);
// 0 accepted; -1 (failed byte set, nothing else changed) when the task is
// closed, a kind is set, the status is 0 or the kind is not 1 to 12.
int32_t SubmitStorageTask(uint32_t task, uint32_t kind);
uint32_t RunStorageTask(uint32_t task);
int32_t GetStorageTaskResult(uint32_t task);

uint32_t StorageTaskGet301(uint32_t task);
uint32_t StorageTaskGet302(uint32_t task);
uint32_t StorageTaskGet304(uint32_t task);
uint32_t StorageTaskGet305(uint32_t task);
uint32_t StorageTaskGet307(uint32_t task);
uint32_t StorageTaskGet308(uint32_t task);
uint32_t StorageTaskGet309(uint32_t task);

int32_t GetSaveSizeKB(uint32_t task);
uint32_t GetDeviceFreeKB();
int32_t FindFreeSaveSlot(uint32_t task);
void SetStorageDevice(uint32_t task, uint32_t device);
void SetStorageUser(uint32_t task, uint32_t user);
uint32_t CheckStorageDevice(uint32_t unused, int32_t device);

void ResetDeviceMonitor();
void OnDeviceAttached(uint32_t device, uint32_t context);
void OnDeviceRemoved(uint32_t device, uint32_t context);

void ClearSlotTable(uint32_t task);
void ResetStorageResults(uint32_t task);

void RegisterStorageTaskRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
