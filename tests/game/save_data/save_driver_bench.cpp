// The save driver's heaviest call (a progress save's first state: a new
// 512 KiB stream cleared and the progress record written into it) and a
// polling call (a check whose storage task is still waiting), and the save
// dialog's frame polling a running save. Report each
// as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/save_data/game_save_driver_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "game/front_end/save_dialog.h"
#include "game/routines/routines.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_driver.h"
#include "game/save_data/save_stream.h"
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
    ProgressTableInitialiser();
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

}  // namespace

BENCHMARK_MAIN();
