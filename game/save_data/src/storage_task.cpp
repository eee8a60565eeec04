/*
 * Runs one storage task at a time for a task object: SubmitStorageTask stores a kind, repeated
 * RunStorageTask calls advance that kind's body, and the call that returns 1 copies the outcome
 * into the object. The bodies report through the shared Storage() block, and the shared request
 * block holds the current user. StartStorageTask must open the object first and turns the device
 * watch on; EndStorageTask finishes running work before turning it off. Two device callbacks feed
 * the flags that make a running task fail.
 */
#include "game/save_data/storage_task.h"

#include <spdlog/spdlog.h>

#include <cstring>

#include "console/content.h"
#include "game/file_io/file_layer.h"
#include "game/save_data/storage_steps.h"
#include "game/save_data/storage_task_bodies.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

GuestRef<StorageTask> Task(uint32_t task) { return GuestRef<StorageTask>(task); }

uint32_t UserIndex() {
  const uint32_t user = StorageRequestBlock()->storageUser;
  // The result indexes the per-user arrays, so a stored user out of range falls back to 0.
  return user < kStorageUserCount ? user : 0;
}

// More calls than the longest task takes with every request answered.
constexpr int kMaxClosingCalls = 10000;

// Runs the task that is under way when the task object closes to its end,
// waiting for each of its requests, so that it closes what it opened (the
// content package, a file) and every step and body is back at rest: a save
// under way is finished, not cut off. A task that cannot end (the file
// layer is not running) has its steps and bodies reset instead.
void FinishRunningTask(uint32_t task) {
  auto t = Task(task);
  for (int n = 0; n < kMaxClosingCalls && t->kind != 0; ++n) {
    if (RunStorageTask(task) == 1) return;
    // Tested after the run, so the task gets at least one call even when the file layer is down.
    if (FileLayerState() != 0) break;
    AwaitStorageStepRequests();
  }
  if (t->kind == 0) return;
  if (auto* log = CoreLogger()) {
    log->warn("[save] the storage task of kind {} could not finish as the task object closed: its steps are reset",
              uint32_t(t->kind));
  }
  t->kind = 0;
  ResetStorageSteps();
}

}  // namespace

void ResetStorageState() {
  auto s = Storage();
  std::memset(GuestToHost(kStorageStateAddress), 0, sizeof(StorageState));
  // Starts at 1, so DeviceLost reports a failure until a task clears the flag.
  for (int u = 0; u < kStorageUserCount; ++u) s->deviceReattached[u] = 1;
  std::memset(GuestToHost(kStorageRequestAddress), 0, sizeof(StorageRequest));
  ResetStorageSteps();
  ResetStorageTaskBodies();
}

void StartStorageTask(uint32_t task, uint32_t user) {
  auto t = Task(task);
  if (t->open != 0) return;
  t->kind = 0;
  t->slotCount = 0;
  t->slotPosition = 0;
  t->open = 1;
  // 1 means at rest; SubmitStorageTask refuses while the status is 0.
  t->status = 1;
  ResetDeviceMonitor();
  ResetStorageResults(task);
  t->user = user;
  StorageRequestBlock()->storageUser = user;
  if (auto* log = CoreLogger()) log->info("[save] storage task open: user {}, device monitor on", user);
}

void EndStorageTask(uint32_t task) {
  auto t = Task(task);
  if (t->open != 1) return;
  // Must come before kind is cleared, since a kind of 0 makes this do nothing, and while the
  // device watch is still on.
  FinishRunningTask(task);
  t->open = 0;
  t->kind = 0;
  t->status = 1;
  DisableDeviceWatch();
  // A later task must not resume one abandoned here.
  ResetStorageTaskBodies();
}

int32_t SubmitStorageTask(uint32_t task, uint32_t kind) {
  auto t = Task(task);
  // A refusal sets failed but leaves an accepted kind in place, so a task under way goes on.
  if (t->open == 0 || t->kind != 0 || t->status == 0 || kind == 0 || kind > kStorageTaskKindCount) {
    t->failed = 1;
    if (kind == 0 || kind > kStorageTaskKindCount) {
      if (auto* log = CoreLogger()) log->warn("[save] storage task kind {} does not exist: refused", kind);
    }
    return -1;
  }
  t->kind = kind;
  t->failed = 0;
  return 0;
}

uint32_t RunStorageTask(uint32_t task) {
  auto t = Task(task);
  const uint32_t kind = t->kind;
  if (kind == 0) {
    t->status = 1;
    return 1;
  }
  if (kind <= kStorageTaskKindCount) t->status = RunStorageTaskBody(kind, task);
  if (t->status == 1) {
    t->kind = 0;
    // The flag is only raised here, so a failure that the body set itself stands even when the
    // error flag is 0.
    if (Storage()->errorFlag == 1) t->failed = 1;
    t->result = Storage()->resultCode;
  }
  return t->status;
}

int32_t GetStorageTaskResult(uint32_t task) { return Task(task)->result; }

uint32_t StorageTaskGet301(uint32_t task) { return Task(task)->deviceMissing; }
uint32_t StorageTaskGet302(uint32_t task) { return Task(task)->deviceFailed; }
uint32_t StorageTaskGet304(uint32_t task) { return Task(task)->saveFound; }
uint32_t StorageTaskGet305(uint32_t task) { return Task(task)->saveDamaged; }
uint32_t StorageTaskGet307(uint32_t task) { return Task(task)->noRoomEvenReplacing; }
uint32_t StorageTaskGet308(uint32_t task) { return Task(task)->noSave; }
uint32_t StorageTaskGet309(uint32_t task) { return Task(task)->deviceChanged; }

int32_t GetSaveSizeKB(uint32_t task) {
  GuestStackFrame frame;
  // ContentSizeKB takes the guest address of an array, so both sizes are laid out in a guest
  // frame: two values of 4 bytes.
  const uint32_t sizes = frame.Allocate(8);
  Store<uint32_t>(sizes, Task(task)->dataSize);
  Store<uint32_t>(sizes + 4, Task(task)->thumbnailSize);
  return ContentSizeKB(0, sizes, 2);
}

uint32_t GetDeviceFreeKB() {
  const uint32_t user = UserIndex();
  // Removal does not clear deviceFreeKB, so the present flag decides whether the figure counts.
  return Storage()->devicePresent[user] == 1 ? uint32_t(Storage()->deviceFreeKB[user]) : 0;
}

// Relies on the table being in slot number order: the first entry whose number differs from its
// index marks a gap. Numbers 0, 1, 3 give 2; 0, 1, 2 give 3; a full table gives -1.
int32_t FindFreeSaveSlot(uint32_t task) {
  auto t = Task(task);
  const int32_t n = t->slotCount;
  if (n <= 0) return 0;
  for (int32_t j = 0; j < n && j < kSaveSlotCount; ++j) {
    if (t->slots[j].slotNumber != j) return j;
  }
  return n >= kSaveSlotCount ? -1 : n;
}

void SetStorageDevice(uint32_t, uint32_t device) {
  const uint32_t user = UserIndex();
  auto s = Storage();
  if (s->deviceId[user] != device) s->deviceChanged[user] = 1;
  s->deviceId[user] = device;
}

void SetStorageUser(uint32_t, uint32_t user) { StorageRequestBlock()->consoleUser = user; }

uint32_t CheckStorageDevice(uint32_t, int32_t device) {
  if (device <= 0) return 0;
  // The console call returns 0 for a usable device, which becomes 1 here.
  return CallGuest<uint32_t>(console::kXContentGetDeviceStateAddress, uint32_t(device), 0u) == 0 ? 1 : 0;
}

void ResetDeviceMonitor() {
  auto s = Storage();
  for (int u = 0; u < kStorageUserCount; ++u) {
    s->deviceReattached[u] = 1;
    s->devicePresent[u] = 0;
  }
  // Both callbacks are set before the watch is enabled, so no event finds them unset.
  SetDeviceArrivalCallback(rex::HostRoutineAddress<&OnDeviceAttached>(), 0);
  SetDeviceRemovalCallback(rex::HostRoutineAddress<&OnDeviceRemoved>(), 0);
  EnableDeviceWatch();
}

void OnDeviceAttached(uint32_t, uint32_t) {
  auto s = Storage();
  s->devicePresent[0] = 1;
  // Makes DeviceLost fail a task that was running across the reattachment, although a device is
  // present again.
  s->deviceReattached[0] = 1;
}

void OnDeviceRemoved(uint32_t, uint32_t) {
  auto s = Storage();
  s->devicePresent[0] = 0;
  s->deviceChanged[0] = 1;
}

void ClearSlotTable(uint32_t task) {
  auto t = Task(task);
  std::memset(t->slots, 0, sizeof(t->slots));
  t->slotCount = 0;
}

void ResetStorageResults(uint32_t task) {
  auto t = Task(task);
  // Clears one byte per flag, so the outcome flags must stay adjacent with deviceMissing first.
  std::memset(&t->deviceMissing, 0, kStorageOutcomeFlagCount);
  std::memset(&t->found, 0, sizeof(t->found));
  ClearSlotTable(task);
}

void RegisterStorageTaskRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&OnDeviceAttached>(), &rex::GuestAdapter<&OnDeviceAttached>);
  builder.Add(rex::HostRoutineAddress<&OnDeviceRemoved>(), &rex::GuestAdapter<&OnDeviceRemoved>);
  RegisterStorageStepRoutines(builder);
}

}  // namespace game
