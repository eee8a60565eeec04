// The race commentary's frame for a 20-car field.
//
//   build/<preset>/tests/game/hud/game_hud_bench
//
// The field: player 0 and 19 other cars on a 16-point loop, the others
// spread round the player within and beyond the close-car bands, in state 1
// with a count, so that every rule of the one-player racing frame reads the
// whole car array (the distance rules three times, the nearby-state rule,
// the neighbour and place rules, zones without a course). The voice's event
// entry stands in as an empty routine, so the figure is the commentary's own
// work. `frame_share` is one commentary frame as a share of a 1/60 s frame
// (16.67 ms); the run fails when the commentary has left its racing phase.

#include <benchmark/benchmark.h>

#include "game/audio_control/voice_system.h"
#include "game/course/course_data.h"
#include "game/data_tables/record_block.h"
#include "game/hud/race_commentary.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr int32_t kField = 20;
constexpr uint32_t kState = 0x40100000;
constexpr uint32_t kCars = 0x40200000;
constexpr uint32_t kCarStride = 0x1000;
constexpr uint32_t kCarArray = 0x40300000;
constexpr uint32_t kOrder = 0x40300100;
constexpr uint32_t kCommentary = 0x40310000;
constexpr uint32_t kRecord = 0x40320000;
constexpr uint32_t kView = 0x40321000;
constexpr uint32_t kGame = 0x40330000;

uint32_t Car(int32_t i) { return kCars + uint32_t(i) * kCarStride; }

void NoVoice(rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0; }

void BuildField() {
  using namespace game;
  rex::Store<uint32_t>(kRaceStateHudPointerAddress, kState);
  rex::Store<uint32_t>(kGameObjectPointer, kGame);
  rex::Store<int32_t>(kCourseLineLoopCountAddress, 16);
  rex::Store<uint32_t>(kCommentaryChainHead, kView);
  WriteCommentaryImageData();
  rex::Store<float>(kSpeedFactor, 3.6f);
  auto view = rex::GuestRef<RecordBlock>(kView);
  view->recordCount = 1;
  view->recordStride = sizeof(CommentaryRecord);
  view->firstRecord = kRecord;
  auto record = rex::GuestRef<CommentaryRecord>(kRecord);
  // Every cue re-armed at once, so the rules keep asking.
  for (auto& count : record->rearmCounts) count = 0;
  for (auto& weight : record->cueSetWeights) weight = 1;
  record->lowerMagnitude = 0.25f;
  record->upperMagnitude = 0.75f;
  rex::Store<int32_t>(kState + 764, 3);
  rex::Store<uint32_t>(kState + 1900, kCarArray);
  rex::Store<uint32_t>(kState + 1908, kOrder);
  rex::Store<int32_t>(kState + 1912, kField);
  rex::Store<uint32_t>(kState + 824 + 248, Car(0));
  rex::Store<float>(kState + 824 + 192, 8.0f);
  rex::Store<float>(kState + 824 + 188, 20.0f);
  rex::Store<int32_t>(kState + 824 + 148, 9);
  for (int32_t i = 0; i < kField; ++i) {
    rex::Store<uint32_t>(kCarArray + 4 * uint32_t(i), Car(i));
    rex::Store<uint32_t>(kOrder + 4 * uint32_t(i), Car(i == 9 ? 0 : i == 0 ? 9 : i));
    rex::Store<int32_t>(Car(i) + 16, 1);
    rex::Store<float>(Car(i) + 984, 8.0f + 0.3f * float(i - 10));
    rex::Store<int32_t>(Car(i) + 944, 1);
    rex::Store<int32_t>(Car(i) + 960, 2);
    rex::Store<int32_t>(Car(i) + 820, i % 2);
    rex::Store<float>(Car(i) + 832, 0.5f);
  }
  ResetRaceCommentary(kCommentary);
  rex::Store<int32_t>(kState + 776, 50);
  UpdateRaceCommentary(kCommentary, 1);  // the start: phase 1
}

void BM_RaceCommentaryFrame20(benchmark::State& state) {
  for (auto _ : state) {
    game::UpdateRaceCommentary(kCommentary, 1);
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (rex::GuestRef<game::RaceCommentary>(kCommentary)->phase != 1) state.SkipWithError("left the racing phase");
}
BENCHMARK(BM_RaceCommentaryFrame20);

}  // namespace

int main(int argc, char** argv) {
  rex::InitializeGuestMemory();
  rex::SetGuestFunction(game::kPostVoiceEventAddress, &NoVoice);
  BuildField();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
