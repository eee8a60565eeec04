// A HUD element of 200 sprite entries drawn with DrawHudSpriteGroups into
// the 2D queue, every iteration into an emptied queue: entries 40 to 59 are
// a masked range (render states before entries 40, 50 and 60) and two of
// the entries are fans of 16 triangles. Report it as a share of a 60 Hz
// frame (16.67 ms); BM_DrawQuadsOnly is the same element without the
// masked range and with its fans hidden.
//
//   build/<preset>/tests/game/draw2d/game_sprite_draw_bench

#include <benchmark/benchmark.h>

#include <cstring>

#include "draw2d_bench.h"
#include "game/draw2d/sprite_draw.h"
#include "game/screen_elements/screen_element.h"

namespace {

constexpr int32_t kEntries = 200;
constexpr int32_t kFanTriangles = 16;
constexpr int32_t kFans[2] = {100, 150};

struct Hud {
  uint32_t layer1 = 0, element = 0;
};

void PutFloat(uint32_t at, float value) { rex::Store<float>(at, value); }

const Hud& Setup() {
  static const Hud hud = [] {
    Hud h;
    h.layer1 = vk8bench::Start2dBench();

    const uint32_t data = vk8bench::kBenchArea + 0x100000;
    const uint32_t entries = data, textures = data + 0x10000, fans = data + 0x11000;
    std::memset(rex::GuestToHost(data), 0, 0x20000);
    rex::Store<uint32_t>(textures, textures + 16);
    for (int32_t i = 0; i < kEntries; ++i) {
      const uint32_t e = entries + game::kSpriteEntrySize * uint32_t(i);
      const float x = float(i % 20) * 60.0f, y = float(i / 20) * 70.0f;
      const float xs[4] = {x, x + 50, x + 50, x}, ys[4] = {y, y, y + 60, y + 60};
      for (uint32_t k = 0; k < 4; ++k) {
        PutFloat(e + 4 * k, xs[k]);
        PutFloat(e + 16 + 4 * k, ys[k]);
        rex::Store<int32_t>(e + 32 + 4 * k, k == 1 || k == 2 ? 64 : 0);
        rex::Store<int32_t>(e + 48 + 4 * k, k >= 2 ? 64 : 0);
        PutFloat(e + 64 + 4 * k, 1.0f);
      }
      rex::Store<uint32_t>(e + 84, 1);
    }
    h.element = data + 0x18000;
    game::InitElementSpriteList(h.element, entries, kEntries, textures);
    // Two fans around their entries' corner 0, sharing one record.
    const uint32_t record = fans, xs = fans + 0x100, ys = fans + 0x200, us = fans + 0x300, vs = fans + 0x400;
    for (int32_t k = 0; k < kFanTriangles + 2; ++k) {
      PutFloat(xs + 4 * uint32_t(k), 640.0f + float(k));
      PutFloat(ys + 4 * uint32_t(k), 360.0f - float(k));
      rex::Store<int32_t>(us + 4 * uint32_t(k), 4 * k);
      rex::Store<int32_t>(vs + 4 * uint32_t(k), 2 * k);
    }
    auto fan = rex::GuestRef<game::SpriteFanRecord>(record);
    fan->x = xs;
    fan->y = ys;
    fan->u = us;
    fan->v = vs;
    fan->n = kFanTriangles;
    for (int32_t i : kFans) {
      rex::Store<uint32_t>(entries + game::kSpriteEntrySize * uint32_t(i) + 92, 1);
      rex::Store<uint32_t>(rex::GuestRef<game::ScreenElement>(h.element)->perEntryWords + 4 * uint32_t(i), record);
    }
    return h;
  }();
  return hud;
}

void Masked(const Hud& h, bool on) {
  auto e = rex::GuestRef<game::ScreenElement>(h.element);
  e->firstStateIndex = on ? 40 : -1;
  e->secondStateIndex = on ? 50 : -1;
  e->thirdStateIndex = on ? 60 : -1;
  for (int32_t i : kFans) {
    rex::Store<uint32_t>(e->entries + game::kSpriteEntrySize * uint32_t(i) + 84, on ? 1 : 0);
  }
}

void BM_DrawHudElement(benchmark::State& state) {
  const Hud& h = Setup();
  Masked(h, true);
  for (auto _ : state) {
    game::ResetCommandQueue(h.layer1);
    game::DrawHudSpriteGroups(h.element);
    benchmark::ClobberMemory();
  }
  state.counters["entries"] = kEntries;
}
BENCHMARK(BM_DrawHudElement)->Unit(benchmark::kMicrosecond);

void BM_DrawQuadsOnly(benchmark::State& state) {
  const Hud& h = Setup();
  Masked(h, false);
  for (auto _ : state) {
    game::ResetCommandQueue(h.layer1);
    game::DrawHudSpriteGroups(h.element);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawQuadsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
