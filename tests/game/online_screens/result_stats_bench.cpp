// The result screen's statistics write of a full online race as a share of
// a 60 Hz frame (16.67 ms): SubmitResultStats for 14 places, every place
// with a peer record, written synchronously on the game thread to the test
// store of the online services (two views per player, one store change
// each). A run whose fourteenth player was not written fails. And one
// screen frame of the online result screen (RunOnlineScreenStateMachine in
// state 5, where the screen waits on the player: the text steps, the flow,
// panel and personal statistics steps and the front-end menu), as a share
// of the same frame; a run that moved the screen off state 5 fails.
//
//   build/<preset>/tests/game/online_screens/result_stats_bench

#include <benchmark/benchmark.h>

#include <cstring>

#include "fixture_bench.h"
#include "game/game_flow/game_state.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/session_transport/session_stats.h"
#include "lobby_fixture.h"

namespace {

using namespace game;

constexpr uint32_t kScreen = 0x40680000;
constexpr uint32_t kSessionArgs = 0x40690000;
constexpr uint64_t kLocalId = 0x10;

class FullRaceResults : public lobbytest::LobbyTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    Claim(kScreen, kOnlineResultScreenSize);
    Claim(kSessionArgs, 0x100);
    std::memset(GuestToHost(kScreen), 0, kOnlineResultScreenSize);
    WriteOnlineResultImageData();
    ClearRaceModeGlobals();
    OnlineManagerTest::Build();
    GameStateRecord().onlineManager = manager_;
    B().state = 1;
    console::XSessionCreate(console::kSessionHostFlag | console::kSessionUsesStats, 0, 14, 0, kSessionArgs,
                            kSessionArgs + 0x10, 0, kSessionArgs + 0x80);
    T().sessionHandle = game::Load<int32_t>(kSessionArgs + 0x80);
    Local().xuid = kLocalId;
    NetWord1(M().localNetState) = 1000;
    Peer(0).active = 1;
    Peer(0).descriptor.userId = kLocalId;
    RaceModeGlobals& g = Results();
    g.resultCount = kMaxOnlineResults;
    for (int32_t k = 0; k < kMaxOnlineResults; ++k) {
      const int32_t slot = k - 1;
      g.values.online.slots[k] = slot;
      g.identities[k] = k == 0 ? kLocalId : 0x100 + uint64_t(slot);
      g.resultTimes[k] = 90000 + 300 * k;
      if (slot < 0) continue;
      Remote(slot).xuid = 0x100 + uint64_t(slot);
      NetWord1(Net(slot)) = 1000 + 250 * slot;
      Peer(k).active = 1;
      Peer(k).descriptor.userId = 0x100 + uint64_t(slot);
      Peer(k).descriptor.key = k;
    }
    ResultScreenAt(kScreen).onlineManager = manager_;
    ResultScreenAt(kScreen).statsWrite = SharedStatsWriteState();
    PrepareOnlineRatings(kScreen);
  }
  void Finish() {
    GameStateRecord().onlineManager = 0;
    TearDown();
  }
};
FullRaceResults* g_results = nullptr;

void BM_SubmitResultStatsFourteenPlaces(benchmark::State& state) {
  for (auto _ : state) SubmitResultStats(kScreen);
  const StatsWriteState& w = *GuestRef<StatsWriteState>(ResultScreenAt(kScreen).statsWrite);
  const auto last = console::StoredLeaderboardRowOf(kTitleStatsViewId, 0x100 + 12);
  if (w.state != kStatsStateWritten || !last.has_value() || last->empty()) {
    state.SkipWithError("the fourteen players were not written");
  }
  vk8test::ReportFrameShare(state);
}
BENCHMARK(BM_SubmitResultStatsFourteenPlaces)->UseRealTime();

void BM_OneResultScreenFrame(benchmark::State& state) {
  OnlineResultScreen& r = ResultScreenAt(kScreen);
  r.screenState = 5;
  r.resultMode = 10;
  r.flowStep = 0;
  r.personalStatsStep = 0;
  r.menu.finished = 1;
  for (auto _ : state) benchmark::DoNotOptimize(RunOnlineScreenStateMachine(kScreen));
  if (r.screenState != 5 || r.finished != 0) state.SkipWithError("the screen left state 5");
  vk8test::ReportFrameShare(state);
}
BENCHMARK(BM_OneResultScreenFrame)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_results); }
