// Race mode C's frame step with a full online field:
//
//   build/<preset>/tests/game/race_modes/race_mode_c_bench
//
// BM_StepRaceModeC14: StepRaceModeC in the timed laps of an online race of
// the local car and fourteen opponents (one for each remote peer slot) on
// the fixture's 100-point loop (three split points a lap), the local
// console hosting: every frame the session clock runs on, the cars move,
// the local car's line and split crossings are tested, the ranking is
// sorted online, the first thirteen opponents' splits are timed (the list
// is timed to 13 cars) and every car's lap display written, and the time
// limit counts down. The race is set up again (outside the timing) before
// its laps run out.
//
// `frame_share` is the time of one step as a share of a 1/60 s frame
// (16.67 ms). A run in which the opponents' splits were not timed fails.

#include <benchmark/benchmark.h>

#include <string>

#include "fixture_bench.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_controller.h"
#include "game/race_modes/race_mode_c.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/session_transport/session_transport.h"
#include "ranking_test.h"

namespace {

using namespace game;

constexpr int kOpponents = 14;
constexpr int32_t kLaps = 40;
// The other cars' splits are timed for the first 13 of the list.
constexpr int kTimedOpponents = 13;

class RaceModeCFrames : public racemodestest::RankingTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    UseRaceEndServices();
    record_ = Area(0x3000, sizeof(RaceModeSetupRecord));
    mode_ = Area(0x4000, kRaceModeSizeC);
    online_ = Area(0x5000, kOnlineManagerSize);
    transport_ = Area(0x8000, kSessionTransportSize);
    // The local console hosts a session in its race phase 2, its player a
    // driver whose result counts.
    WriteBE<uint32_t>(kGameStateOnlineManagerAddress, online_);
    WriteBE<uint32_t>(online_ + kOnlineTransportOffset, transport_);
    WriteBE<uint32_t>(online_ + kOnlineGameTypeOffset, 1);
    WriteBE<uint32_t>(online_ + kOnlineSessionWordOffset, kSessionPhaseStartMark);
    WriteBE<uint32_t>(online_ + kOnlineLocalPlayerOffset + kPlayerRecordRoleOffset, kPlayerRoleDriver);
    WriteBE<uint32_t>(transport_ + kTransportHostingOffset, 1);
    Field(1, kOpponents, kOnlineRaceKind);
    RaceModeSetupRecord& r = *GuestRef<RaceModeSetupRecord>(record_);
    r.manager = manager_;
    r.laps = kLaps;
    WriteBE<int32_t>(record_ + 60, kOnlineRaceKind);
    WriteSplits(record_, {33, 66, 0});
    Start();
  }
  void Finish() {
    DeleteRaceModeC(mode_, 0);
    TearDown();
  }
  // A new race, counted down from a fresh start mark, its cars on the grid
  // just behind the line.
  void Start() {
    DeleteRaceModeC(mode_, 0);
    WriteBE<int32_t>(transport_ + kTransportStartMarkOffset, kNoStartMark);
    Place(0, 99.5f, -1);
    for (int k = 0; k < kOpponents; ++k) Place(kOpponentSlot + k, 99.4f - 0.5f * float(k), -1);
    ConstructRaceModeC(mode_);
    SetUpRaceModeC(mode_, record_);
    for (int k = 0; k < 1000 && RaceModeCAt(mode_).phase == kRaceCCountdown; ++k) Step();
  }
  // One frame: the session clock a frame on (50 units every three frames),
  // the local car at 1 point a frame, the opponents a little slower each,
  // then the step.
  void Frame() {
    Move(0, 1.0f);
    for (int k = 0; k < kOpponents; ++k) Move(kOpponentSlot + k, 0.98f - 0.01f * float(k));
    Step();
  }
  void Step() {
    ++session_frames_;
    const int32_t units = session_frames_ * 50 / 3 - (session_frames_ - 1) * 50 / 3;
    WriteBE<int32_t>(transport_ + kTransportClockOffset, ReadBE<int32_t>(transport_ + kTransportClockOffset) + units);
    StepRaceMode(mode_);
  }
  bool NearTheEnd() { return S().players[0].laps >= kLaps - 1; }
  int32_t TimedOpponentSplits() {
    int32_t timed = 0;
    for (int k = 0; k < kOpponents; ++k) timed += B().otherSplitTables[k][0][0] > 0 ? 1 : 0;
    return timed;
  }

  uint32_t record_ = 0, mode_ = 0, online_ = 0, transport_ = 0;
  int32_t session_frames_ = 0;
};

RaceModeCFrames* g_frames = nullptr;

void BM_StepRaceModeC14(benchmark::State& state) {
  // Into the timed laps and a lap on, so that every opponent has passed its
  // first split.
  const auto problem = [] {
    return std::string(g_frames->TimedOpponentSplits() != kTimedOpponents ? "the opponents' splits were not timed" : "");
  };
  vk8test::RunRaceFrames(state, *g_frames, 200, problem, [] { return g_frames->NearTheEnd(); });
}
BENCHMARK(BM_StepRaceModeC14);

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_frames); }
