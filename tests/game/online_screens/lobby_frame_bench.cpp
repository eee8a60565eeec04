// The online lobby's share of a front-end frame in the in-session lobby
// (state 22) of a hosted session with 15 players: the entry record choice,
// the player list rebuilt (settings, 15 entries, the voice pass) and
// compared, and the list assigned. The counter frame_share is one frame's
// time as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/online_screens/lobby_frame_bench

#include <benchmark/benchmark.h>

#include <cstring>

#include "console/heap.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_screens/online_lobby.h"
#include "game/session_transport/session_transport.h"
#include "game/system_services/system_services.h"
#include "guest_test.h"
#include "rex/memory.h"

namespace {

using namespace game;

uint32_t Start() {
  static const uint32_t screen = [] {
    rex::InitializeGuestMemory();
    vk8test::InstallRoutines(&RegisterOnlineManagerRoutines);
    vk8test::InstallRoutines(&RegisterSessionTransportRoutines);
    vk8test::InstallRoutines(&RegisterOnlineScreensRoutines);
    WriteOnlineManagerClassTable();
    WriteSessionTransportClassTables();
    WriteOnlineImageData();
    const uint32_t m = ConstructOnlineManager(console::OperatorNew(kOnlineManagerSize));
    OnlineManager& om = OnlineManagerAt(m);
    SessionTransportAt(om.base.transport).hosting = 1;
    om.base.state = 1;
    om.base.subState = 1;
    om.base.gameType = 1;
    om.base.sessionPlayerCount = 15;
    om.base.localPlayer.xuid = 0x10;
    om.base.localPlayer.state = kPlayerStateReady;
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
      PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(m, i));
      r.xuid = 0x100 + uint64_t(i);
      r.state = kPlayerStateReady;
      r.role = 1;
      std::strcpy(r.name, "Racer");
    }
    const uint32_t s = console::OperatorNew(sizeof(FrontEndScreen));
    std::memset(rex::GuestToHost(s), 0, sizeof(FrontEndScreen));
    FrontEndScreen& f = FrontEndAt(s);
    f.onlineManager = m;
    f.lobbyState = 22;
    f.gameType = 1;
    f.onlineStateCopy = 1;
    f.playerList.playerCount = 15;
    game::Lobby().lastAdvertisedCount = 15;
    rex::GuestRef<SystemServices>(kSystemServices)->liveConnected = 1;
    return s;
  }();
  return screen;
}

void BM_InSessionLobbyFrame(benchmark::State& state) {
  const uint32_t s = Start();
  for (auto _ : state) RunOnlineLobbyScreen(s);
  const FrontEndScreen& f = FrontEndAt(s);
  if (f.lobbyState != 22 || f.playerList.playerCount != 15 || f.playerList.playerId[14] == 0) {
    state.SkipWithError("the lobby did not stay in the session with its 15 players");
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) * (1.0 / 60.0),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InSessionLobbyFrame);

}  // namespace

BENCHMARK_MAIN();
