#include "game/save_data/storage_task.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_start_note;
}  // namespace

void StartStorageTask(uint32_t task, uint32_t user) {
  auto t = GuestRef<StorageTask>(task);
  if (t->open != 0) return;
  t->kind = 0;
  Store<int32_t>(task + kStorageTaskSlotCount, 0);
  Store<int32_t>(task + kStorageTaskSlotPosition, 0);
  t->open = 1;
  t->status = 1;
  t->user = user;
  g_start_note.Log("Storage task", "opened without a device monitor; no task kind runs");
}

int32_t GetStorageTaskResult(uint32_t task) { return GuestRef<StorageTask>(task)->result; }

}  // namespace game
