#include "game/render_queue/render_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/timing.h"
#include "game/common/common.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/graphics_manager.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/render_state_presets.h"
#include "game/graphics_device/target_set.h"
#include "game/particle_effects/effect_system.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/primitive_writers.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/text_labels.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/threads/thread_object.h"
#include "game/view_render/view_render.h"
#include "queue_internal.h"
#include "rex/system/xthread.h"

namespace game {

namespace {

// The two shared words are changed only by atomic read-modify-writes and
// read with atomic loads, as both threads read them. Every change wakes the
// threads that wait for one (HandOverSignal).
int32_t LoadShared(uint32_t address) {
  auto* word = reinterpret_cast<uint32_t*>(GuestToHost(address));
  return int32_t(rex::ByteSwap(std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire)));
}

// The threads wait for the hand-over word on this instead of polling it. A
// waiter checks its condition under the mutex and a change notifies after
// taking the mutex, so no change is missed between check and wait.
struct HandOverSignal {
  std::mutex mutex;
  std::condition_variable changed;
};
HandOverSignal& Signal() {
  static HandOverSignal signal;
  return signal;
}
void NotifyHandOver() {
  { std::lock_guard lock(Signal().mutex); }
  Signal().changed.notify_all();
}
// Waits until `done` holds, at most one slice: the caller checks what else
// ends its wait (the stop, the composite stage) after every slice, and a
// word written without a notify (as the tests' fixtures do) is seen too.
constexpr std::chrono::milliseconds kHandOverWaitSlice{4};
template <typename Done> void WaitForHandOver(Done done) {
  std::unique_lock lock(Signal().mutex);
  Signal().changed.wait_for(lock, kHandOverWaitSlice, done);
}

// The render thread waits for a frame, has shut down, or is gone.
bool ReadyOrGone() {
  const int32_t now = LoadShared(kHandOverWord);
  return now == kHandOverReady || now == kHandOverShutDown || Load<uint32_t>(kRendererPointer) == 0;
}

// Stores without waking anyone: for a store that another follows at once.
void StoreSharedQuietly(uint32_t address, int32_t value) {
  auto* word = reinterpret_cast<uint32_t*>(GuestToHost(address));
  std::atomic_ref<uint32_t>(*word).exchange(rex::ByteSwap(uint32_t(value)), std::memory_order_acq_rel);
}
void StoreShared(uint32_t address, int32_t value) {
  StoreSharedQuietly(address, value);
  NotifyHandOver();
}
void AddShared(uint32_t address, int32_t delta) {
  rex::GuestAtomicFetchAdd32(address, delta);
  NotifyHandOver();
}

// A count of frames that the render thread raises (release) at one point of
// each frame and the game thread reads (acquire); every raise wakes the
// threads that wait for one.
class FrameMark {
 public:
  void Raise() {
    count_.fetch_add(1, std::memory_order_release);
    NotifyHandOver();
  }
  uint32_t Read() const { return count_.load(std::memory_order_acquire); }
  void Reset() { count_.store(0, std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> count_{0};
};

// The frames in which the render thread has finished with the view's
// shared state: the sync that reads the game half's records, the queue
// set's draw with the view's draw state and scene, and the copy pass. The
// game thread, having handed a frame over, waits until it has moved before
// it writes the view again. So the game never writes the half (or the draw
// state both halves share) that the render thread is reading.
FrameMark& ViewsTaken() {
  static FrameMark taken;
  return taken;
}

// The frames whose screen layer (layer 1) the render thread has replayed,
// raised right after that replay. The layer's queues share one node root
// (the front end's 3D scenes): the replay prepares and draws its nodes, and
// the game thread's node update (UpdateViewNodes) writes the same nodes, so
// that update waits for the count that the last frame handed over brings
// (ScreenLayerDue).
FrameMark& ScreenLayersDrawn() {
  static FrameMark drawn;
  return drawn;
}
// Game thread only: the count of drawn screen layers once the render thread
// has replayed the last frame handed over.
uint32_t& ScreenLayerDue() {
  static uint32_t due = 0;
  return due;
}
// A frame whose queues are not replayed: the render thread is done with it.
void MarkFrameTaken() {
  ViewsTaken().Raise();
  ScreenLayersDrawn().Raise();
}

rex::GuestRef<Renderer> RendererAt(uint32_t renderer) { return GuestRef<Renderer>(renderer); }
using queue_internal::View;

uint32_t RenderThreadObject() {
  const uint32_t renderer = Load<uint32_t>(kRendererPointer);
  return renderer != 0 ? uint32_t(RendererAt(renderer)->thread) : 0;
}

uint32_t ThreadFlags(uint32_t thread) {
  return thread != 0 ? CallGuest<uint32_t>(VirtualRoutine(thread, kGetThreadRequestFlagsSlot), thread) : 0;
}

bool StopRequested() { return (ThreadFlags(RenderThreadObject()) & 1) != 0; }

// The render thread's waits keep the composed picture fresh; they also end
// once the stop is requested: the stop stores 0 and then 2, and a thread
// still drawing would otherwise see only the 2 and wait for the 0 for ever.
// Between the composite stage's checks the thread sleeps until the word
// changes (or a slice has passed).
template <typename KeepWaiting> void RenderWaitWhile(KeepWaiting keep_waiting) {
  const auto waiting = [&] { return keep_waiting(LoadShared(kHandOverWord)) && !StopRequested(); };
  while (waiting()) {
    DrawCompositeStage(Load<double>(kCompositeIntervalWaiting));
    rex::system::XThread::CheckSuspend();
    WaitForHandOver([&] { return !waiting(); });
  }
}

void LogOnce(OnceFlag& logged, const char* what) {
  if (!logged.First()) return;
  if (auto* log = CoreLogger()) log->warn("{}", what);
}

uint32_t RequestBlock(uint32_t renderer, uint32_t code) {
  auto r = RendererAt(renderer);
  if (r->requestCode != code) return 0;
  r->requestCode = 0;
  return renderer + uint32_t(offsetof(Renderer, requestBlock));
}

// Steps 4 to 11 of the frame: the replay of the view's render half.
uint8_t ReplayView(uint32_t view) {
  auto v = View(view);
  const uint32_t scene = v->sceneContext;
  const uint32_t flag = scene != 0 && GuestRef<ViewDrawState>(scene)->targetFlag != 0 ? 1 : 0;
  RunViewLayer0(view);
  DrawCompositeStage(Load<double>(kCompositeIntervalAfterLayer0));
  const uint32_t renderer = Load<uint32_t>(kRendererPointer);
  const uint32_t request = RequestBlock(renderer, kRequestQueueSetRender);
  // A set that drew its view has composed and copied the scene target itself
  // (a clear here would wipe that picture); for one that declined, the
  // thread clears the target, replays the set's queue and copies it.
  if (RenderViewQueueSet(view, flag, request) == 0) {
    ApplyGameViewport(0, 0, 1440, 800);
    ClearTargetsAndDepth(v->clearColour, 0, 0, ScreenUnit());
    CallQueueSet(v->sets[(v->index & 1) ^ 1], kQueueSetCopyPassSlot);
    DrawTargetCopy(0, flag, request);
  }
  // From here on only the render half's own layer queues are replayed.
  ViewsTaken().Raise();
  ApplyGameViewport(0, 0, 1280, 720);
  RestoreDepthSurface();
  ClearDepthStencil(1, ScreenUnit());
  RunViewLayer1(view);
  ScreenLayersDrawn().Raise();
  ExecuteDrawQueue(v->layer2[(v->index & 1) ^ 1]);
  DrawCompositeStage(Load<double>(kCompositeIntervalWaiting));
  return v->overlayFlag;
}

}  // namespace

uint32_t StartRenderThread(uint32_t renderer) {
  // No render thread runs: a new one starts counting its screen layers.
  ScreenLayersDrawn().Reset();
  ScreenLayerDue() = 0;
  Store<uint32_t>(kRendererPointer, renderer);
  auto r = RendererAt(renderer);
  r->reserved = 0;
  r->requestCode = 0;
  r->mainView = 0;
  r->effects = 0;
  const uint32_t followers = console::OperatorNew(kPathFollowerSetBytes);
  r->pathFollowers = followers != 0 ? ConstructPathFollowerSet(followers) : 0;
  const uint32_t view = console::OperatorNew(kRenderViewBytes);
  r->mainView = view != 0 ? CreateView(view, r->pathFollowers) : 0;
  const uint32_t thread = ConstructThreadObject(console::OperatorNew(sizeof(ThreadObject)));
  r->thread = thread;
  CallGuest<uint32_t>(VirtualRoutine(thread, kThreadObjectStartSlot), thread,
                      rex::HostRoutineAddress<&RenderThreadMain>(), 0u, kRenderHardwareThread);
  const uint32_t effects = console::OperatorNew(kEffectSystemBytes);
  if (effects != 0) {
    ResetEffectBuffers(effects);
    r->effects = effects;
    CreateEffectSystem(effects);
  }
  return renderer;
}

uint32_t WaitForRenderThreadReady() {
  for (;;) {
    const int32_t word = LoadShared(kHandOverWord);
    if (word == kHandOverReady) return 1;
    if (word == kHandOverShutDown || Load<uint32_t>(kRendererPointer) == 0) return 0;
    rex::system::XThread::CheckSuspend();
    WaitForHandOver(ReadyOrGone);
  }
}

uint32_t SubmitRenderFrame(uint32_t renderer, uint32_t wait_callback) {
  static OnceFlag logged;
  for (;;) {
    const int32_t word = LoadShared(kHandOverWord);
    if (word == kHandOverReady) break;
    // Without a renderer, or once it is gone, nothing will ever take the
    // frame: return instead of waiting for ever.
    if (renderer == 0 || word == kHandOverShutDown || Load<uint32_t>(kRendererPointer) == 0) {
      LogOnce(logged, "SubmitRenderFrame: there is no render thread to take the frame; not handed over");
      return 0;
    }
    if (wait_callback != 0) {
      CallGuest(wait_callback);
    } else {
      // Sleeps until the render thread moves the word.
      WaitForHandOver(ReadyOrGone);
    }
  }
  // The render thread waits in its hand-over: it marks no view meanwhile.
  const uint32_t taken = ViewsTaken().Read();
  const uint32_t drawn = ScreenLayersDrawn().Read();
  bool view_handed_over = false;
  if (renderer != 0) {
    auto r = RendererAt(renderer);
    if (const uint32_t view = r->mainView; view != 0) {
      PrepareViewFrame(view);
      view_handed_over = r->thread != 0;
    }
    if (const uint32_t effects = r->effects; effects != 0) SwapEffectGroupAUnlessPaused(effects);
  }
  if (view_handed_over) ScreenLayerDue() = drawn + 1;
  AddShared(kHandOverWord, 1);
  if (view_handed_over) WaitForViewTaken(renderer, taken, wait_callback);
  return 0;
}

namespace {

// Waits until `reached` holds, or the render thread has stopped or ended
// (it replays nothing more then), calling the wait routine (0: sleeping) at
// every poll.
template <typename Reached> void WaitForRenderThread(uint32_t renderer, Reached reached, uint32_t wait_callback) {
  const uint32_t thread = RendererAt(renderer)->thread;
  const uint32_t handle = thread != 0 ? uint32_t(GuestRef<ThreadObject>(thread)->threadHandle) : 0;
  const auto done = [&] {
    return reached() || LoadShared(kHandOverWord) == kHandOverShutDown || Load<uint32_t>(kRendererPointer) == 0 ||
           StopRequested() || (handle != 0 && console::WaitForSingleObject(handle, 0) != console::kWaitTimeout);
  };
  while (!done()) {
    if (wait_callback != 0) {
      CallGuest(wait_callback);
    } else {
      WaitForHandOver(done);
    }
  }
}

}  // namespace

void WaitForViewTaken(uint32_t renderer, uint32_t taken, uint32_t wait_callback) {
  WaitForRenderThread(
      renderer, [&] { return ViewsTaken().Read() != taken; }, wait_callback);
}

void WaitForScreenLayerDrawn() {
  const uint32_t renderer = Load<uint32_t>(kRendererPointer);
  if (renderer == 0) return;
  const uint32_t due = ScreenLayerDue();
  const auto reached = [due] { return int32_t(ScreenLayersDrawn().Read() - due) >= 0; };
  if (!reached()) WaitForRenderThread(renderer, reached, 0);
}

void PrepareViewFrame(uint32_t view) {
  auto v = View(view);
  const uint32_t index = 1 - (v->index & 1);
  const uint32_t other = 1 - index;
  v->index = index;
  if (const uint32_t kind = v->pendingKind; kind != kNoPendingQueueSet) {
    CallQueueSet(v->sets[index], kQueueSetDeleteSlot, 1u);
    const uint32_t set = CreateQueueSet(view, kind);
    if (set == 0) {
      if (auto* log = CoreLogger()) log->error("PrepareViewFrame: no queue set of kind {}; the half has none", kind);
    }
    v->sets[index] = set;
    v->pendingKind = kNoPendingQueueSet;
  }
  const uint32_t set = v->sets[index];
  switch (uint32_t(v->sceneState)) {
    case 2:
      CallQueueSet(set, kQueueSetClearSceneSlot);
      v->sceneState = 0;
      break;
    case 1:
      CallQueueSet(set, kQueueSetClearSceneSlot);
      if (const uint32_t render_set = v->sets[other]; render_set != 0) {
        CallQueueSet(set, kQueueSetApplyConfigurationSlot,
                     CallQueueSet<uint32_t>(render_set, kQueueSetGetConfigurationSlot));
      }
      v->sceneState = 3;
      break;
    default: break;
  }
  if (const uint32_t root = v->nodeRoot; root != 0) SwapViewNodeBuffers(root);
  // The projections the game side set for the half it handed over.
  ApplyQueueProjection(v->layer1[other]);
  ApplyQueueProjection(v->layer2[other]);
  CallQueueSet(set, kQueueSetRestartSlot);
  ResetQueueLayerAt(v->layer0[index]);
  ResetQueueLayerAt(v->layer1[index]);
  ResetQueueLayerAt(v->layer2[index]);
  if (set != 0) {
    if (const uint32_t slot = CallQueueSet<uint32_t>(set, kQueueSetQueueSlot); slot != 0) ResetQueueLayerAt(slot);
  }
  v->frameWord = 0;
}

void RestartFrameQueues(uint32_t renderer) {
  if (renderer == 0) return;
  if (const uint32_t view = RendererAt(renderer)->mainView; view != 0) RestartViewFrameQueues(view);
}

void RestartViewFrameQueues(uint32_t view) {
  auto v = View(view);
  const uint32_t index = v->index & 1;
  const uint32_t set = v->sets[index];
  CallQueueSet(set, kQueueSetRestartSlot);
  ResetCommandQueue(v->layer1[index]);
  ResetCommandQueue(v->layer2[index]);
  if (set != 0) {
    if (const uint32_t slot = CallQueueSet<uint32_t>(set, kQueueSetQueueSlot); slot != 0) ResetCommandQueue(slot);
  }
  v->frameWord = 0;
}

uint32_t IsRenderThreadBusy() { return LoadShared(kRenderBusyCount) != 0 ? 1 : 0; }

uint32_t WaitWhileRenderThreadBusy(uint64_t microseconds) {
  rex::system::XThread::CheckSuspend();
  const auto idle = [] { return LoadShared(kRenderBusyCount) == 0; };
  // Every change of the count notifies under the mutex (AddShared), so the
  // whole time is one wait: the draw's end wakes it, nothing polls.
  std::unique_lock lock(Signal().mutex);
  Signal().changed.wait_for(lock, std::chrono::microseconds(microseconds), idle);
  return idle() ? 1 : 0;
}

void StopRenderThread(uint32_t renderer) {
  auto r = RendererAt(renderer);
  const uint32_t thread = r->thread;
  CallGuest<uint32_t>(VirtualRoutine(thread, kSetThreadRequestFlagsSlot), thread, 1u);
  // The two stores follow each other at once, as before any waits were
  // woken: the render thread, seeing the stop, ends its frame and stores
  // the shut-down mark, which must come after them.
  StoreSharedQuietly(kHandOverWord, kHandOverRenderOwns);
  StoreShared(kHandOverWord, kHandOverFrameGiven);
  if (const uint32_t effects = r->effects; effects != 0) {
    DestroyEffectSystem(effects);
    console::OperatorDelete(effects);
    r->effects = 0;
  }
  CallGuest(VirtualRoutine(thread, kThreadObjectStopSlot), thread);
  DestroyThreadObject(thread);
  console::OperatorDelete(thread);
  r->thread = 0;
  if (const uint32_t view = r->mainView; view != 0) {
    DestroyView(view);
    console::OperatorDelete(view);
  }
  r->mainView = 0;
  if (const uint32_t followers = r->pathFollowers; followers != 0) {
    CallGuest(VirtualRoutine(followers, 0), followers, 1u);
  }
  r->pathFollowers = 0;
  Store<uint32_t>(kRendererPointer, 0);
}

void WaitForRenderThreadStart(uint32_t renderer) {
  if (renderer == 0) return;
  const uint32_t thread = RendererAt(renderer)->thread;
  if (thread == 0) return;
  const uint32_t handle = GuestRef<ThreadObject>(thread)->threadHandle;
  if (handle == 0) return;
  // The thread's end is not signalled here: it is checked after every slice.
  while (LoadShared(kHandOverWord) == kHandOverRenderOwns &&
         console::WaitForSingleObject(handle, 0) == console::kWaitTimeout) {
    rex::system::XThread::CheckSuspend();
    WaitForHandOver([] { return LoadShared(kHandOverWord) != kHandOverRenderOwns; });
  }
}

uint32_t RenderThreadMain() {
  InitRenderer();
  while (RenderThreadFrame() == 0) {
  }
  ShutdownRenderer();
  return 0;
}

void InitRenderer() {
  if (InitGraphicsManager() < 0) {
    if (auto* log = CoreLogger()) log->error("InitGraphicsManager: no graphics device (-1); nothing is drawn");
  }
  Store<uint32_t>(kFrameStatisticsBlock + 4 * kFrameStatisticsStartWord, kFrameStatisticsStartValue);
  const uint32_t resources = console::OperatorNew(kEffect6ResourcesBytes);
  Store<uint32_t>(kEffect6Resources, resources != 0 ? CreateEffect6Buffers(resources) : 0);
}

void ShutdownRenderer() {
  if (const uint32_t resources = Load<uint32_t>(kEffect6Resources); resources != 0) {
    ReleaseEffect6Buffers(resources);
    console::OperatorDelete(resources);
    Store<uint32_t>(kEffect6Resources, 0);
  }
  ReleaseResourceMap();
  ShutdownGraphicsManager();
  StoreShared(kHandOverWord, kHandOverShutDown);
}

uint32_t RenderThreadFrame() {
  AddShared(kRenderBusyCount, 1);
  const uint32_t counter = uint32_t(console::QueryPerformanceCounter());
  Store<uint32_t>(kFrameStatisticsBlock + 4 * 7, 0);
  Store<uint32_t>(kFrameStatisticsBlock + 4 * 9, 0);
  Store<uint32_t>(kFrameStatisticsBlock + 4 * 10, counter);

  const uint32_t renderer = Load<uint32_t>(kRendererPointer);
  const uint32_t view = renderer != 0 ? uint32_t(RendererAt(renderer)->mainView) : 0;
  uint32_t overlay_flag = 0;
  uint32_t request = 0;
  if (GraphicsGlobals()->Device == 0) {
    // Without a device nothing can be drawn: the frame is only taken.
    MarkFrameTaken();
  } else if (view == 0) {
    SetRenderTargetSet();
    ClearTargetsAndDepth(0, 0, 0, ScreenUnit());
    DrawTargetCopy(0, 0, 0);
    MarkFrameTaken();
  } else {
    overlay_flag = ReplayView(view);
  }
  if (renderer != 0) request = RequestBlock(renderer, kRequestFrameOverlay);
  AddShared(kRenderBusyCount, -1);
  if (GraphicsGlobals()->Device != 0) DrawFrameOverlay(uint8_t(overlay_flag), request);

  RenderWaitWhile([](int32_t word) { return word != kHandOverRenderOwns; });
  AddShared(kHandOverWord, 1);
  RenderWaitWhile([](int32_t word) { return word != kHandOverFrameGiven; });
  StoreShared(kHandOverWord, kHandOverRenderOwns);
  return ThreadFlags(RenderThreadObject()) & 1;
}

void RunViewLayer0(uint32_t view) {
  const uint32_t slot = View(view)->layer0[(View(view)->index & 1) ^ 1];
  ExecuteDrawQueue(slot);
  ResetCommandQueue(slot);
}

void RunViewLayer1(uint32_t view) {
  SetPassRenderStateC(0);
  ExecuteDrawQueue(View(view)->layer1[(View(view)->index & 1) ^ 1]);
  SetPassRenderStateC(1);
}

uint8_t RenderViewQueueSet(uint32_t view, uint32_t flag, uint32_t request) {
  auto v = View(view);
  const uint32_t index = v->index & 1;
  const uint32_t render_set = v->sets[index ^ 1];
  if (v->skipSync == 0) CallQueueSet(v->sets[index], kQueueSetSyncSlot, render_set);
  v->skipSync = 0;
  return CallQueueSet<uint8_t>(render_set, kQueueSetRenderSlot, flag, request);
}

void RenderFrameStatisticsInitialiser() { FillRecordDefaults(kFrameStatisticsBlock); }

void RegisterRenderQueueRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&RenderThreadMain>(), &rex::GuestAdapter<&RenderThreadMain>);
  builder.Add(rex::HostRoutineAddress<&RenderFrameStatisticsInitialiser>(),
              &rex::GuestAdapter<&RenderFrameStatisticsInitialiser>);
  RegisterCommandQueueRoutines(builder);
  RegisterQueueSetRoutines(builder);
  RegisterPrimitiveWriterRoutines(builder);
  RegisterTextLabelRoutines(builder);
}

}  // namespace game
