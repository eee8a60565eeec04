#include "game/render_queue/render_thread.h"

#include <atomic>
#include <thread>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/timing.h"
#include "game/graphics_device/frame_present.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/graphics_manager.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_set.h"
#include "game/math/math_data.h"
#include "game/render_handlers/target_clears.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "game/threads/thread_object.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

uint32_t Globals() {
  static const uint32_t block = rex::memory::AllocateGuestData(12);
  return block;
}

// The two shared words are changed only by atomic read-modify-writes and
// read with (atomic) plain loads, as both threads poll them.
int32_t LoadShared(uint32_t address) {
  auto* word = reinterpret_cast<uint32_t*>(GuestToHost(address));
  return int32_t(rex::ByteSwap(std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire)));
}
void StoreShared(uint32_t address, int32_t value) {
  auto* word = reinterpret_cast<uint32_t*>(GuestToHost(address));
  std::atomic_ref<uint32_t>(*word).exchange(rex::ByteSwap(uint32_t(value)), std::memory_order_acq_rel);
}
void AddShared(uint32_t address, int32_t delta) { rex::GuestAtomicFetchAdd32(address, delta); }

uint32_t RenderThreadObject() {
  const uint32_t renderer = Load<uint32_t>(RendererPointer());
  return renderer != 0 ? uint32_t(GuestRef<Renderer>(renderer)->thread) : 0;
}

bool StopRequested() {
  const uint32_t thread = RenderThreadObject();
  return thread != 0 && (CallGuest<uint32_t>(VirtualRoutine(thread, kGetThreadRequestFlagsSlot), thread) & 1) != 0;
}

// The render thread's waits for the hand-over word, showing the last frame
// again while they last. They also end once the stop is requested: the stop
// stores 0 and then 2, and a thread that was still drawing would otherwise
// see only the 2 and wait for the 0 for ever.
void RenderWaitWhile(bool (*keep_waiting)(int32_t word)) {
  while (keep_waiting(LoadShared(HandOverWord())) && !StopRequested()) {
    DrawCompositeStage(Load<double>(kCompositeWaitInterval));
    console::Sleep(0);
  }
}

// Takes the renderer's one-shot request `code`: the address of its
// parameter block, or 0 when another (or no) request is posted.
uint32_t TakeFrameRequest(uint32_t code) {
  const uint32_t renderer = Load<uint32_t>(RendererPointer());
  if (renderer == 0) return 0;
  auto r = GuestRef<Renderer>(renderer);
  if (r->requestCode != code) return 0;
  r->requestCode = 0;
  return renderer + uint32_t(offsetof(Renderer, requestBlock));
}

}  // namespace

uint32_t RendererPointer() { return Globals(); }
uint32_t HandOverWord() { return Globals() + 4; }
uint32_t RenderBusyCount() { return Globals() + 8; }

uint32_t StartRenderThread(uint32_t renderer) {
  Store<uint32_t>(RendererPointer(), renderer);
  auto r = GuestRef<Renderer>(renderer);
  r->reserved = 0;
  r->mainView = 0;
  r->pathFollowers = 0;
  r->requestCode = 0;
  r->effects = 0;
  const uint32_t thread = ConstructThreadObject(console::OperatorNew(sizeof(ThreadObject)));
  r->thread = thread;
  CallGuest<uint32_t>(VirtualRoutine(thread, kThreadObjectStartSlot), thread,
                      rex::HostRoutineAddress<&RenderThreadMain>(), 0u, kRenderHardwareThread);
  return renderer;
}

void StopRenderThread(uint32_t renderer) {
  auto r = GuestRef<Renderer>(renderer);
  const uint32_t thread = r->thread;
  CallGuest<uint32_t>(VirtualRoutine(thread, kSetThreadRequestFlagsSlot), thread, 1u);
  StoreShared(HandOverWord(), kHandOverRenderOwns);
  StoreShared(HandOverWord(), kHandOverFrameGiven);
  CallGuest(VirtualRoutine(thread, kThreadObjectStopSlot), thread);
  DestroyThreadObject(thread);
  console::OperatorDelete(thread);
  Store<uint32_t>(RendererPointer(), 0);
}

uint32_t SubmitRenderFrame(uint32_t, uint32_t wait_callback) {
  while (LoadShared(HandOverWord()) != kHandOverReady) {
    if (wait_callback != 0) {
      CallGuest(wait_callback);
    } else {
      std::this_thread::yield();
    }
  }
  AddShared(HandOverWord(), 1);
  return 0;
}

void RestartFrameQueues(uint32_t) {
  // No command queues exist yet, so nothing is queued that could be dropped.
}

uint32_t IsRenderThreadBusy() { return LoadShared(RenderBusyCount()) != 0 ? 1 : 0; }

void WaitForRenderThreadStart(uint32_t renderer) {
  if (renderer == 0) return;
  const uint32_t thread = GuestRef<Renderer>(renderer)->thread;
  if (thread == 0) return;
  const uint32_t handle = GuestRef<ThreadObject>(thread)->threadHandle;
  if (handle == 0) return;
  while (LoadShared(HandOverWord()) == kHandOverRenderOwns &&
         console::WaitForSingleObject(handle, 0) == console::kWaitTimeout) {
    console::Sleep(0);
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
  LogStandInCall("render thread", "InitRenderer: no frame statistics or effect resources made");
}

void ShutdownRenderer() {
  LogStandInCall("render thread", "ShutdownRenderer: no effect resources or resource map to release");
  ShutdownGraphicsManager();
  StoreShared(HandOverWord(), kHandOverShutDown);
}

uint32_t RenderThreadFrame() {
  AddShared(RenderBusyCount(), 1);
  // No main view exists yet: every frame is the empty one, the scene
  // targets cleared and copied to the display. Without a device (the
  // graphics manager could not start) nothing is drawn.
  const bool drawing = GraphicsGlobals()->Device != 0;
  if (drawing) {
    SetRenderTargetSet();
    ClearTargetsAndDepth(0, 0, 0, Load<float>(kImageOne));
    DrawTargetCopy(0, 0, 0);
  }
  const uint32_t request = TakeFrameRequest(kRequestFrameOverlay);
  AddShared(RenderBusyCount(), -1);
  if (drawing) DrawFrameOverlay(0, request);
  RenderWaitWhile([](int32_t word) { return word != kHandOverRenderOwns; });
  AddShared(HandOverWord(), 1);
  RenderWaitWhile([](int32_t word) { return word != kHandOverFrameGiven; });
  StoreShared(HandOverWord(), kHandOverRenderOwns);
  return StopRequested() ? 1 : 0;
}

void RegisterRenderQueueRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&RenderThreadMain>(), &rex::GuestAdapter<&RenderThreadMain>);
}

}  // namespace game
