// The render thread and the frame hand-over. The game thread builds a frame,
// then hands it over once per main-loop step through the hand-over word; the
// render thread takes it, replays it and waits for the next one.
//
// This build has no command queues, views or effect system yet: the render
// thread starts the graphics manager, takes each handed-over frame, draws
// the empty frame (the scene targets cleared, copied to the display and
// presented), hands the word back while it shows that frame again when the
// game keeps it waiting, and shuts the graphics manager down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct Renderer {
  be<uint32_t> mainView;       // 0: the main render view; 0 while there is none
  be<uint32_t> pathFollowers;  // 4
  be<uint32_t> reserved;       // 8
  be<uint32_t> requestCode;    // 12: one-shot frame request, 0 none
  uint8_t requestBlock[256];   // 16
  be<uint32_t> thread;         // 272: the render thread's ThreadObject
  be<uint32_t> effects;        // 276: the effect-system handle; 0 while there is none
};
static_assert(sizeof(Renderer) == 280);
static_assert(offsetof(Renderer, requestBlock) == 16);
static_assert(offsetof(Renderer, thread) == 272);
static_assert(offsetof(Renderer, effects) == 276);

// The renderer's one-shot request code that the frame overlay takes (its
// read-back).
inline constexpr uint32_t kRequestFrameOverlay = 1;

// States of the hand-over word.
inline constexpr int32_t kHandOverRenderOwns = 0;   // the render thread owns the frame
inline constexpr int32_t kHandOverReady = 1;        // the render thread waits for a frame
inline constexpr int32_t kHandOverFrameGiven = 2;   // a frame has been handed over
inline constexpr int32_t kHandOverShutDown = 100;   // the renderer is gone

// The render thread runs on hardware thread 2.
inline constexpr uint32_t kRenderHardwareThread = 2;

// Guest addresses of the globals: the renderer pointer, the hand-over word
// and the render-busy count (1 while the render thread replays a frame).
uint32_t RendererPointer();
uint32_t HandOverWord();
uint32_t RenderBusyCount();

// Builds the renderer in its 280 bytes and starts the render thread on a new
// ThreadObject. Returns the renderer.
uint32_t StartRenderThread(uint32_t renderer);
// Asks the render thread to stop, releases it from its wait, waits for its
// end and frees its ThreadObject; clears the renderer pointer. The caller
// frees the renderer.
void StopRenderThread(uint32_t renderer);
// Waits until the hand-over word reads 1, calling `wait_callback` (a guest
// routine without arguments; 0 none) at every poll, then hands the frame
// over (1 becomes 2). No time-out. Returns 0.
uint32_t SubmitRenderFrame(uint32_t renderer, uint32_t wait_callback);
// Drops the packets queued since the last hand-over (start of a catch-up update).
void RestartFrameQueues(uint32_t renderer);
// 1 while the render thread replays a frame, else 0.
uint32_t IsRenderThreadBusy();
// Returns once the render thread has finished its start-up (it has reached
// its first wait for a frame) or has ended; at once when there is no thread.
// The graphics globals it publishes at start-up are set from then on.
void WaitForRenderThreadStart(uint32_t renderer);

// The render thread's routine: InitRenderer, frames until a stop is
// requested, ShutdownRenderer.
uint32_t RenderThreadMain();
// One frame (result: the stop request).
uint32_t RenderThreadFrame();
// The render thread's start-up (first the graphics manager's) and shut-down
// (last the graphics manager's; then the hand-over word reads 100).
void InitRenderer();
void ShutdownRenderer();

void RegisterRenderQueueRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
