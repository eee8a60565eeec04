// The save driver's heaviest call (a progress save's first state: a new
// 512 KiB stream cleared and the progress record written into it) and a
// polling call (a check whose storage task is still waiting), and the save
// dialog's frame polling a running save; a slot scan's probe (one listed
// slot decoded into the table) and a slot write's last call (the new entry
// entered at position 0 of a table of 59: every entry moves up). Report each
// as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/save_data/game_save_driver_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "game/front_end/settings_defaults.h"
#include "game/front_end/save_dialog.h"
#include "game/routines/routines.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/save_file_names.h"
#include "game/save_data/save_stream.h"
#include "game/save_data/slot_tasks.h"
#include "game/save_data/storage_task.h"
#include "game/save_data/storage_task_bodies.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

void Setup() {
  static const bool ready = [] {
    rex::InitializeGuestMemory();
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteSaveDataTables();
    WriteSaveDataImageData();
    ResetGameSettings(kProgressBlock);
    for (uint32_t i = 0; i < kProgressBlockSize; i += 4) rex::Store<uint32_t>(kProgressBlock + i, i * 2654435761u);
    return true;
  }();
  (void)ready;
}

// The storage task open on a present device.
void OpenWriteTask() {
  rex::GuestRef<StorageTask>(StorageTaskObject())->open = 1;
  Storage()->devicePresent[0] = 1;
  Storage()->deviceReattached[0] = 0;
}
// The driver in state 7 over a progress write that waits out its minimum
// duration.
void WaitingWrite() {
  rex::GuestRef<SaveDriver>(SaveDriverObject())->state = 7;
  auto task = rex::GuestRef<StorageTask>(StorageTaskObject());
  task->kind = 4;
  task->status = 0;
  auto write = rex::GuestRef<WriteSaveState>(kStorageBodiesAddress + offsetof(StorageBodies, write));
  write->state = 7;
  write->calls = 1;
}

// State 5: the stream made and written; the next call (state 6) is not
// timed, the driver is put back to state 5 and the stream freed by the
// next call's release of streams the task does not hold.
void BM_ProgressSaveFirstCall(benchmark::State& state) {
  Setup();
  const uint32_t driver = SaveDriverObject();
  for (auto _ : state) {
    PrepareSaveDataBuffers(driver, 0, 1, 0);
    if (ProcessSaveData(driver) != kSaveSaving) std::abort();
    state.PauseTiming();
    PrepareSaveDataBuffers(driver, 4, 0, 0);
    ProcessSaveData(driver);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ProgressSaveFirstCall);

// State 7 while the save's write task waits out its minimum duration: one
// step of the task's body, which finds the device still there.
void BM_PollingCall(benchmark::State& state) {
  Setup();
  const uint32_t driver = SaveDriverObject();
  OpenWriteTask();
  for (auto _ : state) {
    WaitingWrite();
    if (ProcessSaveData(driver) != kSaveSaving) std::abort();
  }
}
BENCHMARK(BM_PollingCall);

// The save dialog's frame while that save runs (state 12, the confirmed
// save): its one call polls the driver, which steps the waiting task.
void BM_DialogPollingSave(benchmark::State& state) {
  Setup();
  constexpr uint32_t kRecord = 0x40000000, kOwner = 0x40001000, kWords = 0x40002000;
  InitSaveDialogRecord(kRecord, 0, kOwner);
  auto r = rex::GuestRef<SaveDialogRecord>(kRecord);
  r->finished = 0;
  r->operation = 4;
  OpenWriteTask();
  for (auto _ : state) {
    r->state = 12;
    WaitingWrite();
    RunSaveDataDialog(kRecord, 1, 0, kWords, kWords + 4, kWords + 8);
    if (r->state != 12) std::abort();
  }
}
BENCHMARK(BM_DialogPollingSave);


// A scan's list state once a probe's listing ended: the listed slot's
// file found, its size, date and encoded fields into the entry at the next
// position (the table reset between calls, not timed).
void BM_SlotScanProbe(benchmark::State& state) {
  Setup();
  const uint32_t task = StorageTaskObject();
  auto t = rex::GuestRef<StorageTask>(task);
  t->kind = 9;
  t->thumbnailSize = 4096;
  const uint32_t scan = kSlotBodiesAddress + offsetof(SlotBodies, scan) + sizeof(SlotScanGlobals<1>);
  auto s = rex::GuestRef<SlotScanState>(scan);
  auto record = rex::GuestRef<FileInfoRecord>(scan + sizeof(SlotScanState));
  SaveSlotEntry& e = t->preparedSlot;
  std::memset(&e, 0, sizeof(e));
  e.values[1] = 4;
  e.word = 3000 * 61 + 3;
  std::strcpy(e.text, "Racer");
  BuildSlotFileName(task + offsetof(StorageTask, preparedSlot));
  std::memset(record.get(), 0, sizeof(FileInfoRecord));
  std::memcpy(record->name, e.name, sizeof(e.name));
  record->size = 70000;
  record->year = 2024;
  Storage()->errorFlag = 0;
  int32_t probe = 0;
  for (auto _ : state) {
    s->probe = probe;
    Storage()->resultCode = 1;
    StoreSlotListing(task, 9);
    if (++probe == kSaveSlotCount) {
      state.PauseTiming();
      probe = 0;
      s->stored = 0;
      state.ResumeTiming();
    }
  }
  if (s->stored < 0) std::abort();
}
BENCHMARK(BM_SlotScanProbe);

// A slot write's last call: the device still there, the prepared entry
// entered as slot 0 of a table holding slots 1 to 59 (all 59 move up). The
// table is put back between calls (not timed).
void BM_SlotWriteLastCall(benchmark::State& state) {
  Setup();
  OpenWriteTask();
  const uint32_t task = StorageTaskObject();
  auto t = rex::GuestRef<StorageTask>(task);
  auto w = rex::GuestRef<SlotWriteState>(kSlotBodiesAddress + offsetof(SlotBodies, write) + sizeof(SlotWriteState));
  auto fill = [&] {
    for (int k = 0; k < kSaveSlotCount - 1; ++k) t->slots[k].slotNumber = uint8_t(k + 1);
    t->slotCount = kSaveSlotCount - 1;
  };
  t->kind = 10;
  t->failed = 0;
  t->slotPosition = kNewSlotPosition;
  for (auto _ : state) {
    state.PauseTiming();
    fill();
    w->state = 7;
    w->slotNumber = 0;
    state.ResumeTiming();
    if (TaskWriteSlot(task) != 1) std::abort();
  }
  if (t->slotCount != kSaveSlotCount) std::abort();
}
BENCHMARK(BM_SlotWriteLastCall);

}  // namespace

BENCHMARK_MAIN();
