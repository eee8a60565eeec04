// What the 2D benchmarks share: guest memory with the game's function table,
// the 2D layer's data, and a renderer whose main view's 2D queue the game
// object names, in the area from kBenchArea.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

}  // namespace vk8bench
