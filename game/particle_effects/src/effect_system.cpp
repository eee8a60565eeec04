/*
 * Runs the life of the effect system: it allocates the buffers and groups, and starts, steps and
 * stops a worker thread that dispatches queued requests. The state word goes stopped, starting,
 * running, finishing, stopped. The counter carries the signals: SignalEffectWorker adds 1, and a
 * worker step sets it back to 0. Group B belongs to the worker, which makes it before running and
 * frees it before stopping, while the other blocks are made and freed by the calling thread with
 * the worker stopped.
 */
#include "game/particle_effects/effect_system.h"

#include <spdlog/spdlog.h>

#include <string>

#include "console/heap.h"
#include "game/particle_effects/effect_game_sides.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_requests.h"
#include "game/support/log.h"
#include "game/support/shared_signal.h"
#include "game/support/shared_words.h"
#include "game/support/stand_in.h"
#include "game/threads/thread_object.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr const char* kService = "effects";

uint32_t Field(std::size_t offset) { return EffectWorkerStateAddress() + uint32_t(offset); }
uint32_t CounterWord() { return Field(offsetof(EffectWorkerState, frameCounter)); }
uint32_t StateWord() { return Field(offsetof(EffectWorkerState, stateWord)); }
uint32_t StopByte() { return Field(offsetof(EffectWorkerState, stopFlag)); }
uint32_t BusyByte() { return Field(offsetof(EffectWorkerState, busyFlag)); }

// Every change to the shared words that a thread may wait for (the counter,
// the stop and busy flags, the state word) wakes the waiters; no thread polls.
SharedWordSignal& Signal() {
  static SharedWordSignal signal;
  return signal;
}
void SetState(uint32_t state) {
  StoreSharedWord(StateWord(), state);
  Signal().Notify();
}
uint32_t AddToCounter() {
  const uint32_t value = AddSharedWord(CounterWord(), 1);
  Signal().Notify();
  return value;
}
void ClearCounter() {
  StoreSharedWord(CounterWord(), 0);
  Signal().Notify();
}
void SetStop(uint8_t value) {
  StoreSharedByte(StopByte(), value);
  Signal().Notify();
}

// Adds 1 to the counter, waits until another thread's increment brings it to
// 2 or more, then sets it to 0.
void HandShake() {
  // From 0, this add gives 1 and one signal from elsewhere gives 2. If a signal is already there,
  // the add itself reaches 2 and the wait ends at once.
  AddToCounter();
  Signal().WaitUntil([] { return LoadSharedWord(CounterWord()) >= 2; });
  ClearCounter();
}

// Asks the worker to finish and keeps the counter at 2 or more until it has
// stored 0: whatever the worker waits for in its steps and closing
// hand-shakes is then there, and this thread sleeps while the worker has not
// taken it (or waits for the render side to leave group B).
void StopWorker() {
  SetStop(1);
  while (LoadSharedWord(StateWord()) != kEffectWorkerStopped) {
    if (LoadSharedWord(CounterWord()) < 2) {
      AddToCounter();
      continue;
    }
    // The worker's clear drops the counter below 2, which wakes this wait, and the loop tops it up
    // again. Stopped must be part of the condition, as a worker that has ended clears nothing
    // more.
    Signal().WaitUntil([] {
      return LoadSharedWord(StateWord()) == kEffectWorkerStopped || LoadSharedWord(CounterWord()) < 2;
    });
  }
}

// The stop line's tail: "; by kind: K: N, ..." over the kinds walked, or
// nothing when none was.
std::string RequestKindSummary(const std::array<uint32_t, kEffectRequestKindCount>& counts) {
  std::string text;
  for (std::size_t kind = 0; kind < counts.size(); ++kind) {
    // With 3 requests of kind 1 and 5 of kind 3, the text is "; by kind: 1: 3, 3: 5".
    if (counts[kind] == 0) continue;
    text += text.empty() ? "; by kind: " : ", ";
    text += std::to_string(kind) + ": " + std::to_string(counts[kind]);
  }
  return text;
}

}  // namespace

uint32_t EffectWorkerStateAddress() {
  static const uint32_t state = rex::memory::AllocateGuestData(sizeof(EffectWorkerState));
  return state;
}

uint32_t EffectFrameCounter() { return LoadSharedWord(CounterWord()); }
uint32_t EffectWorkerStateWord() { return LoadSharedWord(StateWord()); }
bool EffectStopRequested() { return LoadSharedByte(StopByte()) != 0; }

bool EnterEffectDrawing() {
  // The flag goes up before the state is read, and the worker stores finishing before it reads the
  // flag, so a drawer that still sees running is waited for. The flag stays up on a false result
  // too, so LeaveEffectDrawing must follow either way, or the worker's closing wait does not end.
  StoreSharedByte(BusyByte(), 1);
  return LoadSharedWord(StateWord()) == kEffectWorkerRunning;
}
void LeaveEffectDrawing() {
  StoreSharedByte(BusyByte(), 0);
  Signal().Notify();
}

// Zeroes the pointers without freeing anything. It suits a system whose words hold nothing yet:
// CreateEffectSystem begins with a destroy that frees any nonzero address it finds there.
void ResetEffectBuffers(uint32_t system) {
  auto s = GuestRef<EffectSystem>(system);
  s->groupA = 0;
  s->workerThread = 0;
  EffectWorker()->requestBufferA = 0;
  EffectWorker()->requestBufferB = 0;
}

void CreateEffectSystem(uint32_t system) {
  DestroyEffectSystem(system);
  auto s = GuestRef<EffectSystem>(system);
  auto w = EffectWorker();
  if (const uint32_t thread = console::OperatorNew(sizeof(ThreadObject)); thread != 0) {
    s->workerThread = ConstructThreadObject(thread);
  }
  // A failed allocation leaves its word at 0 and the rest is still built; the worker step and the
  // destroy test each buffer word before use.
  for (be<uint32_t>* word : {&w->requestBufferA, &w->requestBufferB}) {
    const uint32_t buffer = console::OperatorNew(sizeof(EffectRequestBuffer));
    if (buffer == 0) continue;
    *word = InitEffectRequestBuffer(buffer);
    AllocEffectRequestStorage(buffer, system);
  }
  if (const uint32_t block = console::OperatorNew(sizeof(EffectGroupA)); block != 0) {
    s->groupA = InitEffectGroupAObject(block);
    InitEffectGroupA(block);
  }
  if (const uint32_t block = console::OperatorNew(sizeof(EffectGroupC)); block != 0) {
    w->groupC = ClearEffectPair(block);
    InitEffectGroupC(block);
  }
}

void DestroyEffectSystem(uint32_t system) {
  auto s = GuestRef<EffectSystem>(system);
  auto w = EffectWorker();
  if (const uint32_t state = EffectWorkerStateWord(); state != kEffectWorkerStopped) {
    // The callers stop the worker first; one that is still running would
    // use the buffers and groups freed below.
    if (auto* log = CoreLogger()) {
      log->warn("[effects] DestroyEffectSystem: the worker is still running (state {}); stopping it first", state);
    }
    StopWorker();
  }
  if (const uint32_t thread = s->workerThread; thread != 0) {
    DestroyThreadObject(thread);
    console::OperatorDelete(thread);
    s->workerThread = 0;
  }
  for (be<uint32_t>* word : {&w->requestBufferA, &w->requestBufferB}) {
    if (const uint32_t buffer = *word; buffer != 0) {
      DestroyEffectRequestBuffer(buffer);
      console::OperatorDelete(buffer);
      *word = 0;
    }
  }
  if (const uint32_t block = s->groupA; block != 0) {
    ReleaseEffectGroupA(block);
    console::OperatorDelete(block);
    s->groupA = 0;
  }
  if (const uint32_t block = w->groupC; block != 0) {
    ReleaseEffectGroupC(block);
    console::OperatorDelete(block);
    w->groupC = 0;
  }
}

uint32_t ResumeEffectWorker(uint32_t system) {
  if (system == 0) return 0;
  // Claimed before the start: two quick resumes would otherwise both see 0
  // and start two threads.
  if (!CompareExchangeSharedWord(StateWord(), kEffectWorkerStopped, kEffectWorkerStarting)) return 0;
  // A stop flag left from before would end the new worker early, so it is cleared before the
  // thread starts.
  SetStop(0);
  const uint32_t thread = GuestRef<EffectSystem>(system)->workerThread;
  const uint32_t failed =
      thread == 0 ? 1
                  : CallGuest<uint32_t>(VirtualRoutine(thread, kThreadObjectStartSlot), thread,
                                        rex::HostRoutineAddress<&EffectWorkerMain>(), 0u, kEffectWorkerHardwareThread);
  if (failed != 0) {
    if (auto* log = CoreLogger()) log->error("[effects] the effect worker thread could not be started");
    SetState(kEffectWorkerStopped);
    return 0;
  }
  // The result means the start was accepted. The state may still be starting, and
  // SuspendEffectWorker returns 0 until it is running.
  return 1;
}

uint32_t SuspendEffectWorker(uint32_t system) {
  if (system == 0 || EffectWorkerStateWord() != kEffectWorkerRunning) return 0;
  // Blocks until the worker has stored stopped, so the worker thread itself must not come here.
  StopWorker();
  if (const uint32_t thread = GuestRef<EffectSystem>(system)->workerThread; thread != 0) {
    CallGuest(VirtualRoutine(thread, kThreadObjectStopSlot), thread);
  }
  return 1;
}

// Signals do not queue up as steps: three that arrive before the worker wakes make one step, since
// the step clears the counter.
void SignalEffectWorker(uint32_t) { AddToCounter(); }

uint32_t EffectWorkerMain() {
  SetState(kEffectWorkerStarting);
  // The totals are taken and dropped here, so that the stop line further down counts from this
  // start.
  TakeDispatchedEffectRequests();
  TakeDispatchedEffectRequestsByKind();
  TakeDroppedEffectRequests();
  CreateEffectGroupB();
  SetState(kEffectWorkerRunning);
  HandShake();
  HandShake();
  uint32_t steps = 0;
  while (EffectWorkerFrame() == 0) {
    ++steps;
    if (EffectStopRequested()) break;
  }
  SetState(kEffectWorkerFinishing);
  // A drawer that got in before the state changed may still be using group B, so it is freed only
  // after the busy flag falls and both hand-shakes pass.
  Signal().WaitUntil([] { return LoadSharedByte(BusyByte()) == 0; });
  HandShake();
  HandShake();
  DestroyEffectGroupB();
  if (auto* log = CoreLogger()) {
    log->info("[effects] worker stopped after {} steps, {} requests, {} dropped{}", steps,
              TakeDispatchedEffectRequests(), TakeDroppedEffectRequests(),
              RequestKindSummary(TakeDispatchedEffectRequestsByKind()));
  }
  // Stopped comes last: once it is stored, StopWorker returns and its caller may free the buffers,
  // and a resume may claim the state and start another worker.
  SetStop(0);
  SetState(kEffectWorkerStopped);
  return 0;
}

uint32_t EffectWorkerFrame() {
  if (EffectStopRequested()) return 1;
  Signal().WaitUntil([] { return LoadSharedWord(CounterWord()) != 0 || EffectStopRequested(); });
  if (LoadSharedWord(CounterWord()) == 0) return 1;
  // Cleared before the work, so a signal that comes during the step is kept for the next one.
  ClearCounter();
  auto w = EffectWorker();
  const uint32_t group = w->groupB;
  const uint32_t buffers[2] = {w->requestBufferA, w->requestBufferB};
  // Both kinds of buffer swap before any request is dispatched into group B. Without a group B the
  // request halves still swap, but nothing is dispatched.
  if (group != 0) SwapEffectGroupBBuffers(group);
  for (uint32_t buffer : buffers) {
    if (buffer != 0) SwapEffectRequestHalves(buffer);
  }
  if (group != 0) {
    for (uint32_t buffer : buffers) {
      if (buffer != 0) DispatchEffectBuffer(group, buffer);
    }
    PrepareEffectGroupB(group);
  }
  return 0;
}

void CreateEffectGroupB() {
  const uint32_t block = console::OperatorNew(sizeof(EffectGroupB));
  if (block == 0) return;
  EffectWorker()->groupB = InitEffectGroupBObject(block);
  InitEffectGroupB(block);
}

void DestroyEffectGroupB() {
  auto w = EffectWorker();
  if (const uint32_t block = w->groupB; block != 0) {
    ReleaseEffectGroupB(block);
    console::OperatorDelete(block);
    w->groupB = 0;
  }
}

// ResumeEffectWorker passes EffectWorkerMain on by the address HostRoutineAddress gives, and this
// table ties that address to the adapter that calls the routine. The other entries pair up in the
// same way.
void RegisterParticleEffectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&EffectWorkerMain>(), &rex::GuestAdapter<&EffectWorkerMain>);
  builder.Add(rex::HostRoutineAddress<&InitEffectNodeFadeStep>(), &rex::GuestAdapter<&InitEffectNodeFadeStep>);
  builder.Add(rex::HostRoutineAddress<&ClearEffectGroupB>(), &rex::GuestAdapter<&ClearEffectGroupB>);
  builder.Add(rex::HostRoutineAddress<&SpawnModule11Particles>(), &rex::GuestAdapter<&SpawnModule11Particles>);
  builder.Add(rex::HostRoutineAddress<&SetModule11Anchor>(), &rex::GuestAdapter<&SetModule11Anchor>);
  builder.Add(rex::HostRoutineAddress<&SpawnModule7Particles>(), &rex::GuestAdapter<&SpawnModule7Particles>);
  builder.Add(rex::HostRoutineAddress<&SpawnModule7Swirl>(), &rex::GuestAdapter<&SpawnModule7Swirl>);
  builder.Add(rex::HostRoutineAddress<&SpawnModule10Particle>(), &rex::GuestAdapter<&SpawnModule10Particle>);
  builder.Add(rex::HostRoutineAddress<&SpawnModule12Particles>(), &rex::GuestAdapter<&SpawnModule12Particles>);
  builder.Add(rex::HostRoutineAddress<&SpawnModule4Particle>(), &rex::GuestAdapter<&SpawnModule4Particle>);
}

}  // namespace game
