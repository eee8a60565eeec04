// [stand-in] The storage task object that opens and runs save-data tasks,
// as far as the game flow calls it: its open operation and its result. The
// task kinds, their steps and the device monitor are not built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The head of the task object (4,732 bytes); the fields from +24 on (data,
// thumbnail, summaries, slot table) are not used yet.
struct StorageTask {
  uint8_t open;             // 1 between the start and the end of a task
  uint8_t unused1[3];
  be<uint32_t> user;        // storage user index given to the start
  be<uint32_t> kind;        // current task kind, 0 none
  be<uint32_t> status;      // 0 running, 1 finished (also 1 while idle)
  uint8_t failed;
  uint8_t unused17[3];
  be<int32_t> result;       // result code of the finished task
};
static_assert(offsetof(StorageTask, user) == 4);
static_assert(offsetof(StorageTask, status) == 12);
static_assert(offsetof(StorageTask, result) == 20);
inline constexpr uint32_t kStorageTaskSize = 4732;
inline constexpr uint32_t kStorageTaskSlotCount = 4724;
inline constexpr uint32_t kStorageTaskSlotPosition = 4728;

// Opens the task object for `user`: nothing while it is open; otherwise
// kind 0, slot count and position 0, open, status 1 (finished: nothing
// runs) and the user stored. [stand-in] The device monitor and the found
// results are not reset (their records are not built).
void StartStorageTask(uint32_t task, uint32_t user);
// The result code of the task's last finished task (+20).
int32_t GetStorageTaskResult(uint32_t task);

}  // namespace game
