// The position race HUD's and the two-player race HUD's frames for a
// 20-car field.
//
//   build/<preset>/tests/game/hud/game_race_hud_bench
//
// The HUD: a position race HUD reset on the game folder's HUD data (the
// race HUD element with every group its items name), in a race of kind 0
// with 20 cars in the race state's car table, the player's car first. Each
// iteration is one racing frame of the HUD: its update (clock, fade, items,
// entrant list of the 20 cars, lap panel) and its draw (the main element's
// sprites, the gauge layout, the lap panel's texts). The renderer's quad
// queue and the text draw stand in as counting routines, so the figure is
// the HUD's own work. `frame_share` is one HUD frame as a share of a 1/60 s
// frame (16.67 ms); the run fails when the frame queued no quad. The
// two-player race HUD likewise on the folder's two-player element, with
// its per-player items for the field's first two cars (race kind 3). The
// online race HUD likewise on the one-view element with normal views: its
// leader board of the field's first three cars' player names, a notice on
// the message line every 120 frames, and the entrant list and markers of
// the 20 cars; its ratio to the two-player frame is taken in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/draw2d/font_system.h"
#include "game/hud/race_hud_base.h"
#include "game/hud/online_race_hud.h"
#include "game/hud/two_player_race_hud.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager_object.h"
#include "game/draw2d/sprite_draw.h"
#include "game/image_data/image_data.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/primitive_writers.h"
#include "game/routines/routines.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_layout.h"
#include "game/audio_control/cue_slots.h"
#include "game/support/system_imports.h"
#include "hud_layouts.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr int32_t kField = 20;
uint64_t g_quads = 0;

void CountQuads(rex::PPCContext& ctx, uint8_t*) {
  ++g_quads;
  ctx.r3.u64 = 0;
}
void NoText(rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0; }
void English(rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 1; }

uint32_t Zeroed(uint32_t size) {
  const uint32_t block = console::malloc(size);
  std::memset(rex::GuestToHost(block), 0, size);
  return block;
}
uint32_t Copy(const std::vector<uint8_t>& bytes) {
  const uint32_t block = Zeroed(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

uint32_t g_hud = 0, g_two_player_hud = 0, g_online_hud = 0, g_state = 0, g_manager = 0, g_notice = 0;

void BuildHud() {
  using namespace game;
  InitResourceMap(16);
  const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
  auto source = rex::GuestRef<HudLayoutSource>(kHudLayoutSource);
  source->oneView.sprites = Copy(p.race_hud_sprites);
  source->oneView.spriteBytes = uint32_t(p.race_hud_sprites.size());
  source->oneView.layout = Copy(p.race_hud_names);
  source->oneView.layoutBytes = uint32_t(p.race_hud_names.size());
  g_state = Zeroed(sizeof(RaceState));
  rex::Store<uint32_t>(kRaceStateHudPointerAddress, g_state);
  RaceState& s = RaceStateAt(g_state);
  s.buffer = Zeroed(sizeof(RaceStateBuffer));
  const uint32_t cars = Zeroed(4 * kField);
  for (int32_t i = 0; i < kField; ++i) {
    const uint32_t car = Zeroed(4096);
    rex::Store<int32_t>(car + 16, 1);
    rex::Store<uint32_t>(cars + 4 * uint32_t(i), car);
  }
  s.managerWord780 = cars;
  s.carCountB = kField;
  s.carCount = kField;
  s.laps = 3;
  s.players[0].car = rex::Load<uint32_t>(cars);
  g_hud = Zeroed(sizeof(RaceHudBase));
  ConstructRaceHudBase(g_hud);
  Hud(g_hud)->classTable = kPositionRaceHudClassTable;
  ResetPositionRaceHud(g_hud);
}

// After BuildHud: the same race state as a two-player race (the per-player
// records' cars the field's first two).
void BuildTwoPlayerHud() {
  using namespace game;
  const gamefolder::HudLayoutPackage p = gamefolder::MakeHudLayoutPackage();
  auto source = rex::GuestRef<HudLayoutSource>(kHudLayoutSource);
  source->twoPlayer.sprites = Copy(p.two_player_sprites);
  source->twoPlayer.spriteBytes = uint32_t(p.two_player_sprites.size());
  source->twoPlayer.layout = Copy(p.two_player_names);
  source->twoPlayer.layoutBytes = uint32_t(p.two_player_names.size());
  RaceState& s = RaceStateAt(g_state);
  s.players[1].car = rex::Load<uint32_t>(uint32_t(s.managerWord780) + 4);
  g_two_player_hud = Zeroed(sizeof(TwoPlayerRaceHud));
  ConstructRaceHudBase(g_two_player_hud);
  Hud(g_two_player_hud)->classTable = kTwoPlayerRaceHudClassTable;
  ResetTwoPlayerRaceHud(g_two_player_hud);
}

// After BuildHud: an online manager with the 20 players' records and a
// notice queue, the race order the player order reversed.
void BuildOnlineHud() {
  using namespace game;
  RaceState& s = RaceStateAt(g_state);
  g_manager = Zeroed(sizeof(OnlineManager));
  rex::Store<uint32_t>(kGameStateOnlineManagerAddress, g_manager);
  OnlineManagerBase& m = OnlineManagerAt(g_manager).base;
  m.players = Zeroed(kRemotePlayerRecords * kPlayerRecordSize);
  for (int32_t r = 0; r < kRemotePlayerRecords; ++r) {
    std::memcpy(PlayerRecordAt(m.players + uint32_t(r) * kPlayerRecordSize).name, "A RATHER LONG NAME", 16);
  }
  m.events.capacity = 4;
  m.events.entries = Zeroed(4 * sizeof(OnlineEvent));
  g_notice = Zeroed(sizeof(OnlineEvent));
  rex::Store<int32_t>(g_notice, 1);
  const uint32_t ranking = Zeroed(4 * kField);
  for (int32_t i = 0; i < kField; ++i) {
    rex::Store<uint32_t>(ranking + 4 * uint32_t(i), rex::Load<uint32_t>(uint32_t(s.managerWord780) + 4 * uint32_t(kField - 1 - i)));
  }
  s.orderArray = ranking;
  g_online_hud = Zeroed(sizeof(OnlineRaceHud));
  ConstructRaceHudBase(g_online_hud);
  Hud(g_online_hud)->classTable = kOnlineRaceHudClassTable;
  ResetOnlineRaceHud(g_online_hud);
}

void BM_PositionRaceHudFrame20(benchmark::State& state) {
  game::RaceState& s = game::RaceStateAt(g_state);
  g_quads = 0;
  for (auto _ : state) {
    s.raceClock = s.raceClock + 50;
    s.players[0].speed = float(s.raceClock % 9000) / 30.0f;
    game::UpdatePositionRaceHud(g_hud);
    game::DrawLapRaceHud(g_hud);
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (g_quads == 0) state.SkipWithError("the HUD queued no quad");
}
BENCHMARK(BM_PositionRaceHudFrame20);

void BM_TwoPlayerRaceHudFrame20(benchmark::State& state) {
  game::RaceState& s = game::RaceStateAt(g_state);
  g_quads = 0;
  for (auto _ : state) {
    s.raceClock = s.raceClock + 50;
    s.players[0].speed = float(s.raceClock % 9000) / 30.0f;
    s.players[1].speed = float(s.raceClock % 7000) / 30.0f;
    s.players[0].place = (s.raceClock / 3000) % 2;
    s.players[1].place = 1 - s.players[0].place;
    game::UpdateTwoPlayerRaceHud(g_two_player_hud);
    game::DrawTwoPlayerRaceHud(g_two_player_hud);
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (g_quads == 0) state.SkipWithError("the HUD queued no quad");
}
BENCHMARK(BM_TwoPlayerRaceHudFrame20);

void BM_OnlineRaceHudFrame20(benchmark::State& state) {
  game::RaceState& s = game::RaceStateAt(g_state);
  g_quads = 0;
  int64_t frame = 0;
  for (auto _ : state) {
    s.raceClock = s.raceClock + 50;
    s.players[0].speed = float(s.raceClock % 9000) / 30.0f;
    if (++frame % 120 == 0) game::PushOnlineEvent(g_manager + 4, g_notice);
    game::UpdateOnlineRaceHud(g_online_hud);
    game::DrawOnlineRaceHud(g_online_hud);
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (g_quads == 0) state.SkipWithError("the HUD queued no quad");
}
BENCHMARK(BM_OnlineRaceHudFrame20);

}  // namespace

int main(int argc, char** argv) {
  rex::InitializeGuestMemory();
  {
    rex::FunctionTableBuilder builder;
    game::RegisterGameRoutines(builder);
    rex::InstallFunctionTable(builder.Build().data());
  }
  game::WriteImageData();
  rex::SetGuestFunction(game::QueueQuadsAddress(), &CountQuads);
  rex::SetGuestFunction(game::kDrawTextStringScaledAddress, &NoText);
  rex::SetGuestFunction(game::kDrawTextByIdScaledAddress, &NoText);
  rex::SetGuestFunction(game::kDrawTickerTextAddress, &NoText);
  rex::SetGuestFunction(game::kXGetLanguageAddress, &English);
  rex::SetGuestFunction(game::kPlayUiSoundAddress, &NoText);
  BuildHud();
  BuildTwoPlayerHud();
  BuildOnlineHud();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
