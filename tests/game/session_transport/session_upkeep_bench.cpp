// The session code's per-frame share on a host of a full session (itself
// and its 14 listed members, the most the list holds):
//
//   build/<preset>/tests/game/session_transport/game_session_upkeep_bench
//
// BM_SessionUpkeep: StepSessionUpkeep under the online flag: the status
// lines of every member, the reliable channel's upkeep over one pending
// start message per member, and the diagnostics step.
// BM_HeartbeatRound: one heartbeat round (a second on): a heartbeat to each
// of the 14 members over the socket.
// BM_SendPacketReference: one datagram of the same size sent plainly, the
// reference a heartbeat's send is measured against (`per_send`).
//
// `frame_share` is one iteration's time as a share of a 1/60 s frame. A run
// whose round sent fewer than 14 heartbeats, or whose host dropped a member,
// fails.
#include <benchmark/benchmark.h>

#include <cstring>

#include "console/timing.h"
#include "fixture_bench.h"
#include "game/controllers/controllers.h"
#include "game/game_flow/game_state.h"
#include "game/online/online_socket.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_send.h"
#include "session_consoles.h"

namespace {

using namespace game;

constexpr uint32_t kMembers = 14;
constexpr uint32_t kMessage = 0x40200000;

class FullSession : public vk8test::SessionConsoles {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    vk8test::InstallRoutines(&RegisterControllerRoutines);  // the diagnostics step reads the pad
    Claim(kMessage, 0x1000);
    Claim(kOnlineFlagAddress, 1);
    Store<uint8_t>(kOnlineFlagAddress, 1);
    static const char* const kNames[kMembers] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7",
                                                 "m8", "m9", "m10", "m11", "m12", "m13", "m14"};
    std::vector<Member> members;
    for (uint32_t i = 0; i < kMembers; ++i) members.push_back({0x100 + i, 0x7F000010 + i, kNames[i]});
    SetMembers(host_, {members[0], members[1], members[2], members[3], members[4], members[5], members[6],
                       members[7], members[8], members[9], members[10], members[11], members[12], members[13]});
    Heard();
    ResetSessionPhase(host_);
    for (uint32_t i = 0; i < kMembers; ++i) {
      std::memset(GuestToHost(kMessage), 0, kMaxMessageWireLength);
      PrepareMessageOfType(kMessage, kMessageTypeSessionStart);
      SendSessionMessage(host_, kMessage, 0x7F000010 + i);
    }
  }
  void Finish() { TearDown(); }
  void Heard() {
    for (uint32_t i = 0; i < MemberCount(host_); ++i) SessionMemberAt(MemberAt(host_, i)).lastHeard = console::GetTickCount();
  }
  uint32_t Sent() const { return PacketsSent(host_); }
  uint32_t Host() const { return host_; }
  void Second() { AdvanceMs(1000); }
};

FullSession* g_session = nullptr;

void BM_SessionUpkeep(benchmark::State& state) {
  for (auto _ : state) {
    StepSessionUpkeep(g_session->Host());
    benchmark::ClobberMemory();
  }
  vk8test::ReportFrameShare(state);
  if (PendingReliableCount(SessionTransportAt(g_session->Host()).reliableChannel) != kMembers) {
    state.SkipWithError("the pending messages changed");
  }
}
BENCHMARK(BM_SessionUpkeep);

void BM_HeartbeatRound(benchmark::State& state) {
  const uint32_t before = g_session->Sent();
  uint64_t rounds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_session->Second();
    g_session->Heard();
    state.ResumeTiming();
    RunHeartbeatRound(g_session->Host());
    ++rounds;
  }
  vk8test::ReportFrameShare(state);
  state.counters["per_send"] = benchmark::Counter(double(state.iterations()) * kMembers,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (g_session->Sent() - before != rounds * kMembers || MemberCount(g_session->Host()) != kMembers) {
    state.SkipWithError("a heartbeat was not sent or a member was dropped");
  }
}
BENCHMARK(BM_HeartbeatRound);

void BM_SendPacketReference(benchmark::State& state) {
  std::memset(GuestToHost(kMessage), 0, kMaxMessageWireLength);
  PrepareMessageOfType(kMessage, kMessageTypeHeartbeat);
  const uint32_t socket = SessionTransportAt(g_session->Host()).socketRecord;
  for (auto _ : state) {
    if (SendPacket(socket, kMessage, 0x7F000010) == 0) state.SkipWithError("not sent");
  }
  state.counters["per_send"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SendPacketReference);

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_session); }
