// Race mode D's frame step with two player cars:
//
//   build/<preset>/tests/game/race_modes/race_mode_d_bench
//
// BM_StepRaceModeD2: StepRaceModeD in the approach and the timed laps of a
// three-lap run of two player cars on the fixture's 100-point loop (three
// split points a lap): every frame both cars move on, the ranking is sorted
// and published, player 1's line and split crossings are tested and timed,
// car 2's splits are timed in the per-car table and the time left counts
// down. The run is set up again (outside the timing) when it finishes.
//
// `frame_share` is the time of one step as a share of a 1/60 s frame
// (16.67 ms). A run in which car 2's splits were not timed fails.

#include <benchmark/benchmark.h>

#include <string>

#include "fixture_bench.h"
#include "game/online/live_session.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_mode_d.h"
#include "ranking_test.h"

namespace {

using namespace game;

class RaceModeDFrames : public racemodestest::RankingTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    UseRaceModeServices();
    Claim(RaceAwardProgress(), kRaceAwardProgressSize);
    Claim(LiveSessionObject(), kLiveSessionSize);
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeD);
    Field(2, 0, 2);
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = 3;
    r.opponentTime = 12000;
    WriteBE<int32_t>(record_ + 816, 0x7FFFFFFF);  // no stored record
    WriteSplits(record_, {33, 66, 0});
    Start();
  }
  void Finish() {
    DeleteRaceModeD(mode_, 0);
    TearDown();
  }
  // A new run, counted down, both cars just behind the line.
  void Start() {
    DeleteRaceModeD(mode_, 0);
    Place(0, 99.5f, -1);
    Place(1, 99.0f, -1);
    ConstructRaceModeD(mode_);
    SetUpRaceModeD(mode_, record_);
    RunCountdown(mode_);
  }
  // One frame: player 1 at 1 point a frame, car 2 at 0.9, then the step.
  void Frame() {
    Move(0, 1.0f);
    Move(1, 0.9f);
    StepRaceMode(mode_);
  }
  bool Finished() { return RaceModeDAt(mode_).phase == kRaceDResult; }
  bool SecondCarTimed() { return B().otherSplitTables[0][0][0] > 0 && B().otherSplitTables[0][0][1] > 0; }

  uint32_t record_ = 0;
  uint32_t mode_ = 0;
};

RaceModeDFrames* g_frames = nullptr;

void BM_StepRaceModeD2(benchmark::State& state) {
  // Into the timed laps and most of a lap on, so that car 2 has passed its
  // first two splits.
  const auto problem = [] { return std::string(!g_frames->SecondCarTimed() ? "car 2's splits were not timed" : ""); };
  vk8test::RunRaceFrames(state, *g_frames, 90, problem, [] { return g_frames->Finished(); });
}
BENCHMARK(BM_StepRaceModeD2);

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_frames); }
