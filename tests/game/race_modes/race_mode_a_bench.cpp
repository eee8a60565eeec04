// Race mode A's frame step with four players:
//
//   build/<preset>/tests/game/race_modes/race_mode_a_bench
//
// BM_StepRaceModeA4: StepRaceModeA in the open phase of a race of four
// local players on the fixture's 100-point loop (three split points a lap):
// every frame the four cars move on, their line and split crossings are
// tested and timed, players 1 and 2 are ranked head to head and the four
// HUD records refreshed. The race is set up again (outside the timing)
// before its laps run out.
//
// `frame_share` is the time of one step as a share of a 1/60 s frame
// (16.67 ms). A run in which the players' splits were not timed fails.

#include <benchmark/benchmark.h>

#include <string>

#include "fixture_bench.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_mode_a.h"
#include "game/race_modes/race_mode_classes.h"
#include "ranking_test.h"

namespace {

using namespace game;

constexpr int kPlayers = 4;
constexpr int32_t kLaps = 40;

class RaceModeAFrames : public racemodestest::RankingTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    UseRaceModeServices();
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeA);
    Field(kPlayers, 0, 3);
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = kLaps;
    WriteBE<int32_t>(record_ + 60, 3);
    WriteBE<int32_t>(record_ + 64 + game::kSettingsSplitDistances, 33);
    WriteBE<int32_t>(record_ + 64 + game::kSettingsSplitDistances + 4, 66);
    WriteBE<int32_t>(record_ + 64 + game::kSettingsSplitDistances + 8, 90);
    WriteBE<int32_t>(record_ + 64 + game::kSettingsSplitCount, 3);
    Start();
  }
  void Finish() {
    DeleteRaceModeA(mode_, 0);
    TearDown();
  }
  // A new race, counted down, its cars just behind the line.
  void Start() {
    DeleteRaceModeA(mode_, 0);
    for (int p = 0; p < kPlayers; ++p) Place(p, 99.5f - 0.5f * float(p), -1);
    ConstructRaceModeA(mode_);
    SetUpRaceModeA(mode_, record_);
    RunCountdown(mode_);
  }
  // One frame: the cars a little slower each, then the step.
  void Frame() {
    for (int p = 0; p < kPlayers; ++p) Move(p, 1.0f - 0.01f * float(p));
    StepRaceMode(mode_);
  }
  bool NearTheEnd() { return S().players[0].laps >= kLaps - 1; }
  int32_t TimedSplits() {
    int32_t timed = 0;
    for (int p = 0; p < kPlayers; ++p) timed += B().splitTables[p][1][1] > 0 ? 1 : 0;
    return timed;
  }

  uint32_t record_ = 0;
  uint32_t mode_ = 0;
};

RaceModeAFrames* g_frames = nullptr;

void BM_StepRaceModeA4(benchmark::State& state) {
  // Two laps on, so that every player has passed the splits of a lap.
  const auto problem = [] { return std::string(g_frames->TimedSplits() != kPlayers ? "the players' splits were not timed" : ""); };
  vk8test::RunRaceFrames(state, *g_frames, 250, problem, [] { return g_frames->NearTheEnd(); });
}
BENCHMARK(BM_StepRaceModeA4);

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_frames); }
