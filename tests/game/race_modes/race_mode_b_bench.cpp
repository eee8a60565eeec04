// Race mode B's frame step with a full field:
//
//   build/<preset>/tests/game/race_modes/race_mode_b_bench
//
// BM_StepRaceModeB16: StepRaceModeB in the timed laps of a race of the
// player and sixteen opponents on the fixture's 100-point loop (three split
// points a lap): every frame the cars move on, the ranking is sorted and
// published, the player's and the sixteen opponents' split crossings are
// tested and timed and their lap displays written. The race is set up again
// (outside the timing) before its laps run out.
//
// `frame_share` is the time of one step as a share of a 1/60 s frame
// (16.67 ms). A run in which the opponents' splits were not timed fails.

#include <benchmark/benchmark.h>

#include <string>

#include "fixture_bench.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_mode_b.h"
#include "game/race_modes/race_mode_classes.h"
#include "ranking_test.h"

namespace {

using namespace game;

constexpr int kOpponents = 16;
constexpr int32_t kLaps = 40;

class RaceModeBFrames : public racemodestest::RankingTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    UseRaceModeServices();
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeB);
    Field(1, kOpponents);
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = kLaps;
    r.bestTimeA = 20000;
    r.bestTimeB = 6000;
    WriteBE<int32_t>(record_ + 12, 8);  // eight places published
    WriteSplits(record_, {33, 66, 0});
    Start();
  }
  void Finish() {
    DeleteRaceModeB(mode_, 0);
    TearDown();
  }
  // A new race, counted down, its cars on the grid just behind the line.
  void Start() {
    DeleteRaceModeB(mode_, 0);
    Place(0, 99.5f, -1);
    for (int k = 0; k < kOpponents; ++k) Place(kOpponentSlot + k, 99.4f - 0.5f * float(k), -1);
    ConstructRaceModeB(mode_);
    SetUpRaceModeB(mode_, record_);
    RunCountdown(mode_);
  }
  // One frame: the player at 1 point a frame, the opponents a little slower
  // each, then the step.
  void Frame() {
    Move(0, 1.0f);
    for (int k = 0; k < kOpponents; ++k) Move(kOpponentSlot + k, 0.98f - 0.01f * float(k));
    StepRaceMode(mode_);
  }
  bool NearTheEnd() { return S().players[0].laps >= kLaps - 1; }
  int32_t TimedOpponentSplits() {
    int32_t timed = 0;
    for (int k = 0; k < kOpponents; ++k) timed += B().otherSplitTables[k][0][0] > 0 ? 1 : 0;
    return timed;
  }

  uint32_t record_ = 0;
  uint32_t mode_ = 0;
};

RaceModeBFrames* g_frames = nullptr;

void BM_StepRaceModeB16(benchmark::State& state) {
  // Into the timed laps and a lap on, so that every opponent has passed its
  // first split.
  const auto problem = [] { return std::string(g_frames->TimedOpponentSplits() != kOpponents ? "the opponents' splits were not timed" : ""); };
  vk8test::RunRaceFrames(state, *g_frames, 200, problem, [] { return g_frames->NearTheEnd(); });
}
BENCHMARK(BM_StepRaceModeB16);

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_frames); }
