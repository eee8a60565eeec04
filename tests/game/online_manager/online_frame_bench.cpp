// The online manager's share of a race frame on a host with 14 peers: the
// frame's start (UpdateOnlineManager: the state machine, the transport's
// step, the peers' values into the net states, the race step) and its end
// (PublishLocalStatus: the status record and the local peer record, whose
// race time changes every frame). Every peer races in phase 3 (the race
// step stays 4) and is heard
// from every frame; the peers have no address, so nothing goes on the wire
// and the figure is the manager's own work. The counter frame_share is one
// frame's time as a share of a 60 Hz frame (16.67 ms).
//
//   build/<preset>/tests/game/online_manager/online_frame_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/session_transport.h"
#include "guest_test.h"
#include "rex/memory.h"

namespace {

using namespace game;

uint32_t Start() {
  static const uint32_t manager = [] {
    rex::InitializeGuestMemory();
    vk8test::InstallRoutines(&RegisterOnlineManagerRoutines);
    vk8test::InstallRoutines(&RegisterSessionTransportRoutines);
    WriteOnlineManagerClassTable();
    WriteSessionTransportClassTables();
    WriteOnlineImageData();
    const uint32_t m = ConstructOnlineManager(console::OperatorNew(kOnlineManagerSize));
    OnlineManager& om = OnlineManagerAt(m);
    SessionTransport& t = SessionTransportAt(om.base.transport);
    PeerTable& peers = t.peerNetwork.table;
    t.hosting = 1;
    peers.records[0].hostMark = 1;
    om.base.state = 1;
    om.base.gameType = 1;
    om.base.localPlayer.xuid = 0x10;
    om.base.localPlayer.state = kPlayerStateRacing;
    om.localNetState.phase = 4;
    om.raceStep = 4;
    peers.block.sessionState = 9;  // racing, race step 4
    peers.block.peerCount = 15;
    for (int32_t s = 1; s < kPeerSlots; ++s) {
      PeerRecord& p = peers.records[s];
      p.active = 1;
      p.descriptor.key = s;
      p.descriptor.userId = 0x100 + uint64_t(s);
      p.descriptor.state = 10;  // racing in phase 3
      std::strcpy(p.name, "Racer");
      PlayerRecordAt(RemotePlayerRecord(m, s - 1)).xuid = p.descriptor.userId;
      om.raceOrder[s] = uint8_t(s);
    }
    return m;
  }();
  return manager;
}

void BM_OnlineFrame(benchmark::State& state) {
  const uint32_t m = Start();
  OnlineManager& om = OnlineManagerAt(m);
  PeerTable& peers = SessionTransportAt(om.base.transport).peerNetwork.table;
  uint32_t frame = 0;
  for (auto _ : state) {
    for (int32_t s = 1; s < kPeerSlots; ++s) peers.records[s].countdown = kRemotePeerCountdown;
    om.localNetState.raceWordD = frame++;
    benchmark::DoNotOptimize(UpdateOnlineManager(m));
    benchmark::DoNotOptimize(PublishLocalStatus(m));
  }
  if (om.base.state != 1 || om.raceStep != 4) state.SkipWithError("the session did not stay in the race");
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OnlineFrame);

}  // namespace

BENCHMARK_MAIN();
