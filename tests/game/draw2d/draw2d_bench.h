// What the 2D benchmarks share: guest memory with the game's function table,
// the 2D layer's data, and a renderer whose main view's 2D queue the game
// object names, in the area from kBenchArea; a font loaded from its content.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "font_blocks.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/render_thread.h"
#include "game/routines/routines.h"
#include "game/view_render/view_render.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace vk8bench {

inline constexpr uint32_t kBenchArea = 0x40000000;

// Sets it all up; the 2D queue (layer 1 of the view).
inline uint32_t Start2dBench() {
  rex::InitializeGuestMemory();
  if (!rex::InstallFunctionTable(game::GameFunctionTable().data())) std::abort();
  game::WriteDraw2dPointers();
  game::WriteFontImageData();
  game::WriteRenderQueueClassTables();
  game::WriteViewRenderClassTables();
  const uint32_t renderer = kBenchArea, object = kBenchArea + 0x1000, view_memory = kBenchArea + 0x2000;
  std::memset(rex::GuestToHost(kBenchArea), 0, 0x2000 + game::kRenderViewBytes);
  const uint32_t view = game::CreateView(view_memory, 0);
  rex::GuestRef<game::Renderer>(renderer)->mainView = view;
  rex::GuestRef<game::GameObject>(object)->renderer = renderer;
  rex::Store<uint32_t>(game::kGameObjectPointer, object);
  auto v = rex::GuestRef<game::RenderView>(view);
  return v->layer1[v->index];
}

// The font system made (its buffers too) and the font block of `content`
// loaded from a heap copy; LoadFontData's result.
inline int32_t LoadBenchFont(const vk8test::FontContent& content) {
  const std::vector<uint8_t> bytes = vk8test::BuildFontBlock(content);
  const uint32_t block = console::malloc(uint32_t(bytes.size()));
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  const uint32_t font = game::GetFontSystem();
  game::InitFontSystem(font);
  game::CreateFontSystemBuffers(font);
  return game::LoadFontData(font, block, 0);
}

}  // namespace vk8bench
