// A screen of text: 30 lines of about 50 glyphs (150 nine-letter words,
// word-wrapped at 500 pixels) laid out and drawn with DrawTextById into the
// 2D queue, every iteration into an emptied queue. Report it as a share of
// a 60 Hz frame (16.67 ms); BM_LayoutOnly is the layout step alone.
//
//   build/<preset>/tests/game/draw2d/game_draw2d_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "draw2d_bench.h"
#include "font_blocks.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/render_queue/command_queue.h"
#include "rex/memory.h"

namespace {

constexpr int32_t kTextId = 1;

struct Screen {
  uint32_t layer1 = 0;
};

const Screen& Setup() {
  static const Screen screen = [] {
    Screen s;
    s.layer1 = vk8bench::Start2dBench();

    vk8test::FontContent content;
    content.faces = {vk8test::UniformAsciiFace(10, 32)};
    std::vector<int16_t> codes;
    for (int word = 0; word < 150; ++word) {
      for (int16_t c : vk8test::AsciiCodes("abcdefghi ")) codes.push_back(c);
    }
    content.texts = {{kTextId, 0, codes}};
    if (vk8bench::LoadBenchFont(content) != 0) std::abort();
    const uint32_t font = game::GetFontSystem();
    rex::GuestRef<game::FontSystem>(font)->wrapWidth = 510;
    if (game::LayoutTextById(font, kTextId, 0, rex::GuestRef<game::FontSystem>(font)->layoutBuffers[0],
                             game::kLayoutBufferCapacity) <= 0) {
      std::abort();
    }
    return s;
  }();
  return screen;
}

void BM_DrawScreenOfText(benchmark::State& state) {
  const Screen& s = Setup();
  const uint32_t font = game::GetFontSystem();
  for (auto _ : state) {
    game::ResetCommandQueue(s.layer1);
    benchmark::DoNotOptimize(game::DrawTextById(font, 40, 40, 1, 1, 1, 1, 0, 0, kTextId));
    benchmark::ClobberMemory();
  }
  auto layout = rex::GuestRef<game::TextLayout>(rex::GuestRef<game::FontSystem>(font)->layoutBuffers[0]);
  state.counters["lines"] = double(int32_t(layout->lineCount));
}
BENCHMARK(BM_DrawScreenOfText)->Unit(benchmark::kMicrosecond);

void BM_LayoutOnly(benchmark::State& state) {
  Setup();
  const uint32_t font = game::GetFontSystem();
  const uint32_t buffer = rex::GuestRef<game::FontSystem>(font)->layoutBuffers[0];
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::LayoutTextById(font, kTextId, 0, buffer, game::kLayoutBufferCapacity));
  }
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
