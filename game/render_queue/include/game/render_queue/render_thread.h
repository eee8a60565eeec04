// The render thread and the frame hand-over.
//
// The render thread owns the graphics device. The game thread builds each
// frame as packets in the queues of the main RenderView and hands it over
// once per main-loop step (SubmitRenderFrame); the render thread replays the
// handed-over half in a fixed order (layer 0, the queue set, layers 1 and
// 2), composes the frame and waits for the next hand-over.
//
// Hand-over word: 0 the render thread owns the frame, 1 it waits for one,
// 2 a frame is handed over, 100 the renderer is gone. Both threads change it
// only by atomic read-modify-writes. The render-busy count is 1 while the
// render thread replays queues. The render thread's waits also end once its
// stop is requested, so that a stop can never leave it waiting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/render_queue/render_queue_data.h"
#include "game/support/guest.h"

namespace game {

struct Renderer {
  be<uint32_t> mainView;       // the main RenderView; 0 while there is none
  be<uint32_t> pathFollowers;  // the path-follower set, kept by the view
  be<uint32_t> reserved;
  be<uint32_t> requestCode;    // one-shot: 1 the frame overlay, 2 the queue-set render
  uint8_t requestBlock[256];   // the request's parameter block
  be<uint32_t> thread;         // the render thread's ThreadObject
  be<uint32_t> effects;        // the effect system; 0 while there is none
};
static_assert(sizeof(Renderer) == 280);
static_assert(offsetof(Renderer, requestCode) == 12);
static_assert(offsetof(Renderer, requestBlock) == 16);
static_assert(offsetof(Renderer, thread) == 272);
static_assert(offsetof(Renderer, effects) == 276);

// States of the hand-over word.
inline constexpr int32_t kHandOverRenderOwns = 0;   // the render thread owns the frame
inline constexpr int32_t kHandOverReady = 1;        // the render thread waits for a frame
inline constexpr int32_t kHandOverFrameGiven = 2;   // a frame has been handed over
inline constexpr int32_t kHandOverShutDown = 100;   // the renderer is gone

// The renderer's one-shot request codes: 1 the frame overlay takes (its
// read-back), 2 the queue-set render.
inline constexpr uint32_t kRequestFrameOverlay = 1;
inline constexpr uint32_t kRequestQueueSetRender = 2;

// The render thread runs on hardware thread 2.
inline constexpr uint32_t kRenderHardwareThread = 2;

// The frame-timing record's words written here.
inline constexpr uint32_t kFrameStatisticsStartWord = 1;  // 700 at start-up
inline constexpr uint32_t kFrameStatisticsStartValue = 700;

// --- Game thread -------------------------------------------------------------

// Builds the renderer in its 280 bytes: the path-follower set, the main
// view, the render thread and the effect system. Returns the renderer.
uint32_t StartRenderThread(uint32_t renderer);
// Waits until the render thread is ready (word 1), calling the wait routine
// (a guest routine; 0 none) at every poll; prepares the view's next frame,
// swaps effect group B and hands the frame over (1 becomes 2). When the
// renderer has a view and a render thread, then waits (WaitForViewTaken)
// until the render thread has taken the view's frame. Returns 0; at once
// (logged) without a renderer or once the renderer is gone.
uint32_t SubmitRenderFrame(uint32_t renderer, uint32_t wait_callback);
// The second half of the hand-over. The render thread reads the view's game
// half (its sync of the render half's records) and the draw state and scene
// that both halves share while it draws the view's queue set; the game
// writes them in its next frame. So once a frame is handed over the game
// thread waits, calling the wait routine (0: sleeping) at every poll, until
// the render thread has moved past that part of its frame (the count of
// taken views is no longer `taken`), or has stopped or ended. The render
// thread's replay of the render half's layers 1 and 2 and its present still
// run beside the game's next update.
void WaitForViewTaken(uint32_t renderer, uint32_t taken, uint32_t wait_callback);
// Game thread: sleeps until the render thread has replayed the screen layer
// (layer 1) of the last frame handed over, or has stopped or ended. That
// replay prepares and draws the nodes of the layer's shared node root,
// which the game's node update writes; without a renderer it returns.
void WaitForScreenLayerDrawn();
// The hand-over on the view: flips the halves and resets the new game half.
void PrepareViewFrame(uint32_t view);
// Drops what the game half's layers 1 and 2 and its queue set hold (layer 0
// is kept): the start of an update with drawing off. Also named
// RenderThreadPoll.
void RestartFrameQueues(uint32_t renderer);
void RestartViewFrameQueues(uint32_t view);
// Sleeps until the render thread waits for a frame (1: it has presented the
// one before) or has shut down or is gone (0).
uint32_t WaitForRenderThreadReady();
// 1 while the render-busy count is not 0 (also named GetRenderFrameCounter).
uint32_t IsRenderThreadBusy();
// Sleeps until the render-busy count reads 0 (the render thread's change of
// it wakes the sleeper) or `microseconds` have passed; 1 when it reads 0.
uint32_t WaitWhileRenderThreadBusy(uint64_t microseconds);
// Stops the render thread (its frame ends, it shuts the device down) and
// releases what StartRenderThread made; the caller frees the renderer.
void StopRenderThread(uint32_t renderer);
// Returns once the render thread has finished its start-up (it offered
// itself for a frame) or has ended; at once when there is no thread.
void WaitForRenderThreadStart(uint32_t renderer);

// --- Render thread -----------------------------------------------------------

uint32_t RenderThreadMain();
void InitRenderer();
// One frame; returns the stop request (bit 0 of the thread's flags).
uint32_t RenderThreadFrame();
void ShutdownRenderer();
void RunViewLayer0(uint32_t view);
void RunViewLayer1(uint32_t view);
// Syncs the render half's set from the game half's (unless skipped once)
// and renders it; non-zero when it drew.
uint8_t RenderViewQueueSet(uint32_t view, uint32_t flag, uint32_t request);

// The static initialiser of the render thread's frame-timing record.
void RenderFrameStatisticsInitialiser();

void RegisterRenderQueueRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
