// One frame of the online result screen's text fields as a share of a 60 Hz
// frame (16.67 ms): the panel's 50 page-row fields (rank, name, time,
// category, record name of ten rows) and ten fields of the user's race and
// own row through ProvideOnlineFieldText, the draws in the fields' places
// answered by no-op routines. A run whose last row's name is not in slot 0
// fails. The second benchmark adds the rest of a waiting frame of the
// panel: one step of the leaderboard panel while its page read is queued,
// and the movie's row and screen values of the ten rows (flag, item, packed
// value) and of the page; a step that leaves the waiting state fails.
//
//   build/<preset>/tests/game/online_screens/result_fields_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "fixture_bench.h"
#include "game/draw2d/font_system.h"
#include "game/online_screens/online_field_text.h"
#include "game/online/stats_view.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/result_panel.h"
#include "game/race_modes/race_globals.h"
#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kScreen = 0x40680000;
constexpr uint32_t kLink = 0x40690000;
constexpr int32_t kOtherFields[] = {20052001, 20052002, 5001002, 10001004, 10009020,
                                    10060001, 10060016, 10001033, 10050011, 6031001};

class ResultFields : public vk8test::GuestMemoryTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    Claim(kScreen, kOnlineResultScreenSize);
    Claim(kLink, 16);
    Claim(kFontSystem, sizeof(FontSystem));
    Claim(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
    Claim(kGlobalStatsView, sizeof(StatsView));
    WriteFontImageData();
    InitFontSystem(kFontSystem);
    for (uint32_t address : {kDrawTextByIdScaledAddress, kDrawTextByIdAddress, kDrawTickerTextAddress}) {
      fakes_.Add(address, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    }
    GuestRef<ScreenMovieListener>(kLink)->owner = kScreen;
    ResultBoardPanel& p = ResultScreenAt(kScreen).panel;
    for (int32_t r = 0; r < kBoardPageRows; ++r) {
      const std::string name = "Player" + std::to_string(r);
      std::memcpy(p.pageRows[r].gamerName, name.data(), name.size());
      p.pageRows[r].rank = r + 1;
      p.pageRows[r].column9 = 13 + r;
      p.pageRows[r].column2 = 60000 + 300 * r;
      p.pageRows[r].column3 = 61000;
      p.pageRows[r].column4 = 62000;
    }
    p.ownRow = p.pageRows[4];
    RaceModeGlobals& g = Results();
    g.resultCount = 8;
    g.localPlace = 2;
    for (int32_t i = 0; i < kMaxResults; ++i) g.resultTimes[i] = 183000 + 450 * i;
    std::memcpy(g.names[0], "Winner", 7);
    // The panel waits for its page read, which the view holds queued.
    p.view = kGlobalStatsView;
    p.state = 3;
    p.mode = 0;
    p.selectedRow = 3;
    StatsViewAt(kGlobalStatsView).state = kStatsViewQueued;
    StatsViewAt(kGlobalStatsView).busy = 1;
  }
  void Finish() { TearDown(); }
};

ResultFields* g_fields = nullptr;

int32_t SixtyFields() {
  int32_t shown = 0;
  for (int32_t id = 20050050; id <= 20050099; ++id) {
    shown += ProvideOnlineFieldText(kLink, 100.0f, 40.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0x24, 24, id);
  }
  for (int32_t id : kOtherFields) shown += ProvideOnlineFieldText(kLink, 100.0f, 40.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0x24, 24, id);
  return shown;
}

void BM_ResultScreenFrameOfSixtyFields(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SixtyFields());
  // The last field of the frame (6031001) leaves the winner's name in slot 0.
  const TextSlot& slot = GuestRef<FontSystem>(kFontSystem)->slots[0];
  if (slot.face != 0 || slot.codes[0] == 0 || slot.codes[6] != 0) state.SkipWithError("slot 0 does not hold the name");
  vk8test::ReportFrameShare(state);
}
BENCHMARK(BM_ResultScreenFrameOfSixtyFields)->UseRealTime();

void BM_ResultScreenFrameWithPanelStep(benchmark::State& state) {
  for (auto _ : state) {
    int32_t shown = SixtyFields();
    UpdateOnlineLeaderboardPanel(kScreen);
    for (int32_t row = 1; row <= kBoardPageRows; ++row) {
      shown += GetResultRowValue(kLink, 402, row) + GetResultRowValue(kLink, 403, row) + GetResultRowValue(kLink, 422, row);
    }
    shown += GetResultScreenValue(kLink, 400, 0) + GetResultScreenValue(kLink, 401, 0);
    benchmark::DoNotOptimize(shown);
  }
  if (ResultScreenAt(kScreen).panel.state != 3) state.SkipWithError("the panel left its waiting state");
  vk8test::ReportFrameShare(state);
}
BENCHMARK(BM_ResultScreenFrameWithPanelStep)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return vk8test::RunFixtureBenchmarks(argc, argv, g_fields); }
