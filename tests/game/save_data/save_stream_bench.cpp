// One save driver call's serializer work: the progress record written into
// a cleared 512 KiB stream, read back from it, and a single-save file name
// built and parsed. Report each as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/save_data/game_save_data_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "game/front_end/settings_defaults.h"
#include "game/routines/routines.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_file_names.h"
#include "game/save_data/save_stream.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

// Times three jobs in emulated guest memory: writing the progress record to a stream, reading it
// back, and building and parsing one save name. A one-time setup serves whichever benchmark runs
// first, and the others reuse its memory and tables. Both stream benchmarks use the same buffer,
// so the reader writes its own input before its timed loop.
constexpr uint32_t kStream = 0x40000000;
constexpr uint32_t kSummary = 0x40000100;
constexpr uint32_t kBuffer = 0x40100000;

void Setup() {
  static const bool ready = [] {
    rex::InitializeGuestMemory();
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteSaveDataTables();
    WriteSaveDataImageData();
    ResetGameSettings(kProgressBlock);
    // The odd multiplier wraps modulo 2^32 and gives each word a different value. The loop stores
    // whole words, so the block size must be a multiple of 4.
    for (uint32_t i = 0; i < kProgressBlockSize; i += 4) rex::Store<uint32_t>(kProgressBlock + i, i * 2654435761u);
    return true;
  }();
  (void)ready;
}

void NewStream() {
  std::memset(rex::GuestToHost(kBuffer), 0, kSaveStreamCapacity);
  InitSaveStream(kStream, kBuffer, kSaveStreamCapacity);
  AddSaveRecord(kStream, kProgressRecord);
}

void BM_WriteProgressRecord(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    // Clearing the buffer is inside the timed loop, so the result includes zeroing the full stream
    // capacity.
    NewStream();
    SaveRecordListA(kStream);
    benchmark::DoNotOptimize(rex::Load<uint8_t>(kBuffer + 330));
  }
}
BENCHMARK(BM_WriteProgressRecord);

void BM_ReadProgressRecord(benchmark::State& state) {
  Setup();
  NewStream();
  SaveRecordListA(kStream);
  for (auto _ : state) {
    // Rewinds the stream without NewStream, which would clear the bytes that are to be read.
    InitSaveStream(kStream, kBuffer, kSaveStreamCapacity);
    AddSaveRecord(kStream, kProgressRecord);
    if (SaveRecordListB(kStream) != 0) std::abort();
  }
}
BENCHMARK(BM_ReadProgressRecord);

void BM_BuildAndParseSaveFileName(benchmark::State& state) {
  Setup();
  auto s = rex::GuestRef<SaveSummary>(kSummary);
  std::memset(rex::GuestToHost(kSummary), 0, sizeof(SaveSummary));
  s->first = 123456;
  s->second = 95;
  std::memcpy(s->text, "Player One", 11);
  s->packs[3] = 1;
  for (auto _ : state) {
    BuildSaveFileName(kSummary);
    // The parse puts the same field values back, so each pass starts from equal input.
    ParseSaveFileName(kSummary);
    benchmark::DoNotOptimize(uint32_t(s->first));
  }
}
BENCHMARK(BM_BuildAndParseSaveFileName);

}  // namespace

BENCHMARK_MAIN();
