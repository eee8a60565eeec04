// The online services' work per frame as shares of a 60 Hz frame
// (16.67 ms): a completed leaderboard read of 100 rows arriving in
// descending rank order (copied into StatsRecords with the friends list
// read once, then ordered by rank), and a voice frame of a talking player
// (the poll fetching the microphone's voice, the type-14 message built and
// the received payload submitted for a remote talker). The counter
// frame_share is one operation's time as a share of the frame.
//
//   build/<preset>/tests/game/online/online_stats_bench

#include <benchmark/benchmark.h>

#include <cstring>

#include "console/voice_engine.h"
#include "game/online/online_data.h"
#include "game/online/online_services.h"
#include "game/online/stats_view.h"
#include "game/online/voice_chat.h"
#include "guest_test.h"
#include "rex/clock.h"
#include "rex/memory.h"

namespace {

using namespace game;

constexpr uint32_t kResults = 0x40010000;
constexpr uint32_t kRecords = 0x40100000;
constexpr uint32_t kSummary = 0x40110000;
constexpr uint32_t kVoice = 0x40120000;
constexpr uint32_t kMessage = 0x40121000;
constexpr uint32_t kRows = 100;

void Start() {
  static const bool started = [] {
    rex::InitializeGuestMemory();
    WriteOnlineImageData();
    return true;
  }();
  (void)started;
}

uint32_t WriteResults() {
  uint8_t* base = rex::GuestToHost(0);
  std::memset(base + kResults, 0, 0x10000);
  Store<uint32_t>(kResults, 1);
  Store<uint32_t>(kResults + 4, kResults + 8);
  Store<uint32_t>(kResults + 12, 1000);
  Store<uint32_t>(kResults + 16, kRows);
  Store<uint32_t>(kResults + 20, kResults + 24);
  uint32_t columns = kResults + 24 + 48 * kRows;
  for (uint32_t i = 0; i < kRows; ++i) {
    const uint32_t row = kResults + 24 + 48 * i;
    Store<uint64_t>(row, 0x0009000000000000 + i);
    Store<uint32_t>(row + 8, kRows - i);  // descending
    Store<uint32_t>(row + 44, columns);
    for (uint32_t c = 0; c < 8; ++c) Store<uint32_t>(columns + 24 * c + 16, i * 10 + c);
    columns += 24 * 8;
  }
  return columns - kResults;
}

void BM_OrderRows100(benchmark::State& state) {
  Start();
  const uint32_t size = WriteResults();
  StatsView& v = StatsViewAt(kGlobalStatsView);
  for (auto _ : state) {
    v.results = kResults;
    v.resultsSize = size;
    v.records = kRecords;
    v.summary = kSummary;
    v.requestedCount = kRows;
    CompleteStatsRead(kGlobalStatsView);
  }
  v.results = 0;
  if (Load<uint32_t>(kSummary + 4) != kRows || Load<int32_t>(kRecords + 24) != 1) {
    state.SkipWithError("the rows were not copied in rank order");
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OrderRows100);

void BM_VoiceFrame(benchmark::State& state) {
  Start();
  vk8test::TestClock clock(50'000'000);  // a frame of voice between polls
  StartOnlineServices();
  console::SetVoiceTone(440);
  VoiceChatState& v = VoiceChatStateAt(kVoice);
  std::memset(&v, 0, sizeof(v));
  InitVoiceChatState(kVoice);
  // A talker of our own: registered and in chat mode, listening.
  v.localUser = 0;
  console::XhvRegisterLocalTalker(Load<uint32_t>(kVoiceEngineAddress), 0);
  console::XhvStartLocalProcessingModes(Load<uint32_t>(kVoiceEngineAddress), 0, kLocalVoiceModes + 4, 1);
  v.active = 1;
  v.listener = 1;  // no notification ever comes for this handle
  console::XhvRegisterRemoteTalker(Load<uint32_t>(kVoiceEngineAddress), 0x77, 0, 0, 0);
  uint64_t sent = 0;
  for (auto _ : state) {
    clock.Advance(16 * 50'000);
    PollVoiceChat(kVoice);
    BuildMessageType14(kVoice, kMessage);
    sent += Load<uint16_t>(kMessage + 8);
    SubmitIncomingVoice(kVoice, kMessage + 8, 0x77);
    console::TakeRemoteVoice(0x77);
  }
  if (sent < uint64_t(state.iterations()) * 90) state.SkipWithError("the frames carried no voice");
  console::SetVoiceTone(0);
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoiceFrame);

}  // namespace

BENCHMARK_MAIN();
