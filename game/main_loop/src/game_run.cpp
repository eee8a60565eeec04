/*
 * Builds the run-time parts of the game object, advances the game one step at a time and takes the
 * parts down again. RunFrame makes one drawing update, adds non-drawing updates while the step is
 * late, then updates movie, streams and sound before it submits the frame to the renderer. Budgets
 * and spent time are counter ticks measured from frameStartTicks, which RunFrame sets before the
 * first UpdateFrame. PreInitGame must come first, since it sets the flow root and the renderer
 * that those updates use.
 */
#include "game/main_loop/game_run.h"

#include <algorithm>

#include "console/heap.h"
#include "console/timing.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/sound_facade.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/menu_input.h"
#include "game/game_flow/game_flow.h"
#include "game/main_loop/frame_timer.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_queue/render_thread.h"
#include "game/save_data/progress_block.h"
#include "game/scene/ui_movie.h"

namespace game {

namespace {

// Tick differences are taken in unsigned 32 bits, so they survive one wrap of the low word: from
// 0xFFFFFFF0 to 0x10 is 0x20 ticks.
uint32_t LowCounter() { return uint32_t(console::QueryPerformanceCounter()); }

// At least 1, so that a wait always sleeps.
uint64_t TicksToMicroseconds(uint32_t ticks) {
  const uint64_t frequency = console::QueryPerformanceFrequency();
  if (frequency == 0) return 1;
  // The product is formed in 64 bits, where 32-bit ticks times a million cannot overflow.
  return std::max<uint64_t>(1, uint64_t(ticks) * 1'000'000 / frequency);
}

}  // namespace

uint32_t PreInitGame(uint32_t game, uint32_t flow_root) {
  auto g = GuestRef<GameObject>(game);
  g->flowRoot = flow_root;
  g->waitCallback = 0;
  CreateLoopObjects();
  const uint32_t renderer = console::OperatorNew(sizeof(Renderer));
  g->renderer = renderer != 0 ? StartRenderThread(renderer) : 0;
  InitMenuInputRepeat(kMenuInputRepeat, kMenuRepeatDelay, kMenuRepeatInterval);
  for (int slot = 0; slot < kControllerRecordCount; ++slot) {
    InitControllerRecord(ControllerRecordAddress(slot), slot, kRecordRepeatDelay, kRecordRepeatInterval);
  }
  return game;
}

uint32_t RunFrame(uint32_t game) {
  auto g = GuestRef<GameObject>(game);
  if (Load<uint8_t>(kTicksPerFrameComputed) == 0) {
    Store<uint32_t>(kTicksPerFrame, uint32_t(console::QueryPerformanceFrequency()) / kStepsPerSecond);
    Store<uint8_t>(kTicksPerFrameComputed, 1);
  }
  g->frameStartTicks = LowCounter();
  const uint64_t step_start = console::QueryPerformanceCounter();
  const uint32_t t = Load<uint32_t>(kTicksPerFrame);
  const uint32_t a = t / 10;
  const uint32_t b = t / 100;

  // With t = 1000, a is 100 and b is 10: this update may wait until tick 1110, and a catch-up
  // starts only past tick 1100. The next budget is 2110, still counted from the start of the step.
  if (UpdateFrame(game, 1, t + a + b) != 0) return 1;
  // Catch up while the step is behind, with deadlines T + A, 2T + A, 3T + A.
  uint32_t deadline = t + a;
  for (uint32_t k = 0; k < kMaxCatchUpUpdates; ++k) {
    if (int64_t(console::QueryPerformanceCounter() - step_start) <= int64_t(deadline)) break;
    UpdateFrame(game, 0, (k + 2) * t + a + b);
    deadline = (k + 2) * t + a;
  }

  UpdateUiMovie(kMovieLayerTable);
  UpdateStreamManager(StreamManager());
  TickEngineServices(SoundFacade());
  CountLoopFrame();
  SubmitRenderFrame(g->renderer, g->waitCallback);
  PollUiMovie(kMovieLayerTable);
  if (g->settleFrames != 0) g->settleFrames -= 1;
  return 0;
}

uint32_t UpdateFrame(uint32_t game, uint32_t draw, uint32_t budget) {
  auto g = GuestRef<GameObject>(game);
  // Catch-up updates count too, so play time follows updates and not drawn frames.
  g->playSecondFrames += 1;
  if (g->playSecondFrames >= kUpdatesPerPlaySecond) {
    Store<uint32_t>(kPlayTimeSeconds, Load<uint32_t>(kPlayTimeSeconds) + 1);
    g->playSecondFrames = 0;
  }
  const bool drawing = (draw & 0xFF) != 0;
  g->skipDraw = drawing ? 0 : 1;
  if (!drawing) RestartFrameQueues(g->renderer);
  UpdateMenuInput(kMenuInputRepeat);
  UpdatePads();
  for (int slot = 0; slot < kControllerRecordCount; ++slot) {
    UpdateControllerRecord(ChannelOf(ControllerRecordAddress(slot)));
  }
  const uint32_t flow_root = g->flowRoot;
  CallGuest(VirtualRoutine(flow_root, kFlowManagerUpdateSlot), flow_root);
  RunScreenTasks(kGameStateObjectAddress);
  g->updateTicks = LowCounter() - g->frameStartTicks;
  if ((ClearLoopObject() & 1) != 0) return 1;
  // Give the render thread the time left while it still draws: this thread
  // sleeps until the render thread has finished or the budget is spent.
  while ((IsRenderThreadBusy() & 0xFF) != 0) {
    const uint32_t spent = LowCounter() - g->frameStartTicks;
    // Leaving when the time spent exceeds the budget keeps the subtraction below from wrapping;
    // equal values still wait one microsecond.
    if (spent > budget) break;
    WaitWhileRenderThreadBusy(TicksToMicroseconds(budget - spent));
  }
  g->frameNumber += 1;
  g->frameTicks = LowCounter() - g->frameStartTicks;
  return 0;
}

void DestroyGame(uint32_t game) {
  auto g = GuestRef<GameObject>(game);
  if (const uint32_t renderer = g->renderer; renderer != 0) {
    // The render thread is stopped before the memory of its renderer is freed.
    StopRenderThread(renderer);
    console::OperatorDelete(renderer);
  }
  g->renderer = 0;
  ReleaseLoopObjects();
}

}  // namespace game
