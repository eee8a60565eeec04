/*
 * Provides locks built in caller-supplied guest memory, and worker threads that run one posted
 * request at a time. SignalWorker stores a function and argument, marks them pending and pulses
 * the worker's event; its serial lets the caller poll or flush that request. The worker, or a
 * flushing caller, runs the request under the worker's own lock and then clears pending.
 * Operations on workers are also serialised by a module lock, which is taken before a worker's
 * lock. A pulse reaches only a thread that is already waiting, so several paths pulse again.
 */
#include "game/media_platform/work_locks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "console/crt.h"
#include "console/handles.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/timing.h"
#include "game/media_platform/media_core.h"
#include "media_internal.h"

namespace game {

using media::FieldAddress;
using media::LoadShared;
using media::StoreShared;

namespace {

constexpr std::string_view kNullWorker = "request worker: no worker";
constexpr std::string_view kInvalidWorker = "request worker: the worker is not valid";

// A new worker's thread tells its creator that it runs (in place of the
// creator's 1 ms polls).
std::mutex g_started_mutex;
std::condition_variable g_started;
constexpr auto kStartCheckInterval = std::chrono::milliseconds(5);

// Rounds up to a multiple of 4: 0x1001 becomes 0x1004, and 0x1000 stays. The result can differ
// from the work address, so callers must keep the returned handle.
uint32_t AlignedObject(uint32_t work) { return (work + 3) & ~3u; }
RequestWorker& WorkerAt(uint32_t worker) { return *GuestRef<RequestWorker>(worker); }

// The module lock around an operation; nothing is taken while no user has
// built it.
class ModuleLockScope {
 public:
  // The handle is copied so that the destructor leaves the lock that was entered, even if the
  // module's handle changes meanwhile.
  ModuleLockScope() : lock_(WorkerModule()->handle) {
    if (lock_ != 0) EnterWorkLock(lock_);
  }
  ~ModuleLockScope() {
    if (lock_ != 0) LeaveWorkLock(lock_);
  }
  ModuleLockScope(const ModuleLockScope&) = delete;
  ModuleLockScope& operator=(const ModuleLockScope&) = delete;

 private:
  uint32_t lock_;
};

// The reports of a null or invalid worker; true when the worker can be used.
bool CheckWorker(uint32_t worker) {
  if (worker == 0) {
    MwLogMessage(kNullWorker);
    return false;
  }
  // valid is the last field set during creation and is zeroed on destruction, so a worker outside
  // that span is refused.
  if (LoadShared(WorkerAt(worker).valid) == 0) {
    MwLogMessage(kInvalidWorker);
    return false;
  }
  return true;
}

// Runs the posted request once, under the worker's own lock.
void RunPendingRequest(RequestWorker& w) {
  EnterWorkLock(w.lock);
  // Tested under the lock because the worker and a flushing caller can both arrive here; the
  // second finds 0 and does not run the request again.
  if (LoadShared(w.pending) == 1) {
    if (const uint32_t function = w.requestFunction; function != 0) CallGuest<void>(function, uint32_t(w.requestArgument));
    // Cleared after the function returns, so a pending value of 0 means finished, not merely
    // taken. A null function counts as finished at once.
    StoreShared(w.pending, 0);
  }
  LeaveWorkLock(w.lock);
}

}  // namespace

// --- Locks --------------------------------------------------------------------

uint32_t CreateWorkLock(uint32_t work, uint32_t size) {
  if (work == 0) {
    MwLogMessage("work lock: no work memory");
    return 0;
  }
  if (size < kWorkLockMinimumSize) {
    MwLogMessage("work lock: the work memory is smaller than 32 bytes");
    return 0;
  }
  const uint32_t object = AlignedObject(work);
  console::RtlInitializeCriticalSection(object);
  return object;
}

void DestroyWorkLock(uint32_t lock) {
  if (lock == 0) {
    MwLogMessage("work lock: no lock to destroy");
    return;
  }
  console::RtlDeleteCriticalSection(lock);
}

void EnterWorkLock(uint32_t lock) { console::RtlEnterCriticalSection(lock); }
void LeaveWorkLock(uint32_t lock) { console::RtlLeaveCriticalSection(lock); }

void AcquireWorkerModuleLock() {
  auto module = WorkerModule();
  module->userCount += 1;
  if (module->userCount == 1) module->handle = CreateWorkLock(FieldAddress(module->work), kWorkLockMinimumSize);
}

void ReleaseWorkerModuleLock() {
  auto module = WorkerModule();
  module->userCount -= 1;
  if (module->userCount == 0 && module->handle != 0) {
    DestroyWorkLock(module->handle);
    module->handle = 0;
  }
}

// --- Request workers ----------------------------------------------------------

uint32_t CreateWorkerThread(uint32_t work, uint32_t size) {
  if (work == 0) {
    MwLogMessage(kNullWorker);
    return 0;
  }
  if (size < kRequestWorkerMinimumSize) {
    MwLogMessage("request worker: the work memory is smaller than 92 bytes");
    return 0;
  }
  const uint32_t object = AlignedObject(work);
  console::memset(object, 0, sizeof(RequestWorker));
  RequestWorker& w = WorkerAt(object);
  // A manual-reset event that starts unsignalled. PulseEvent releases the current waiters and
  // resets it, so a pulse sent while the worker is busy is lost.
  const uint32_t event = console::CreateEvent(0, 1, 0, 0);
  if (event == 0) {
    MwLogMessage("request worker: the event could not be created");
    return 0;
  }
  const uint32_t lock = CreateWorkLock(FieldAddress(w.lockWork), kWorkLockMinimumSize);
  if (lock == 0) {
    MwLogMessage("request worker: the lock could not be created");
    console::CloseHandle(event);
    return 0;
  }
  // The event and lock must be in place before the thread is created, since its loop uses both.
  w.event = event;
  w.lock = lock;
  const uint32_t thread = console::CreateThread(0, 0, rex::HostRoutineAddress<&WorkerThreadMain>(), object, 0, 0);
  if (thread == 0) {
    MwLogMessage("request worker: the thread could not be created");
    console::CloseHandle(event);
    DestroyWorkLock(lock);
    console::memset(object, 0, sizeof(RequestWorker));
    return 0;
  }
  w.thread = thread;
  // A thread whose start routine cannot run ends without starting: that
  // ends the wait too (checked between short waits).
  bool started = false;
  while (!started) {
    std::unique_lock wait(g_started_mutex);
    // The condition is tested under the mutex before sleeping, so a thread that started earlier is
    // noticed without its notification.
    started = g_started.wait_for(wait, kStartCheckInterval, [&] { return LoadShared(w.started) != 0; });
    if (!started && console::WaitForSingleObject(thread, 0) != console::kWaitTimeout) {
      wait.unlock();
      MwLogMessage("request worker: the thread ended before it started");
      console::CloseHandle(thread);
      console::CloseHandle(event);
      DestroyWorkLock(lock);
      console::memset(object, 0, sizeof(RequestWorker));
      return 0;
    }
  }
  const int32_t priority = console::GetThreadPriority(thread);
  StoreShared(w.currentPriority, priority);
  StoreShared(w.requestedPriority, priority);
  // Equal values mean no change is wanted, so the first wake-up leaves the thread's processor
  // alone.
  StoreShared(w.currentProcessor, -1);
  StoreShared(w.requestedProcessor, -1);
  StoreShared(w.valid, 1);
  return object;
}

uint32_t CreateWorkerThreadLocked(uint32_t work, uint32_t size) {
  ModuleLockScope scope;
  return CreateWorkerThread(work, size);
}

uint32_t WorkerThreadMain(uint32_t worker) {
  RequestWorker& w = WorkerAt(worker);
  {
    // Storing under the mutex keeps the change from falling between the creator's test and its
    // sleep.
    std::lock_guard lock(g_started_mutex);
    StoreShared(w.started, 1);
  }
  g_started.notify_all();
  for (;;) {
    console::WaitForSingleObject(w.event, console::kInfinite);
    // Stop is tested before the request, so a request still pending at this point would not run;
    // DestroyWorkerThread flushes first for that reason.
    if (LoadShared(w.stopRequest) != 0) return 0;
    const int32_t requested = LoadShared(w.requestedProcessor);
    if (LoadShared(w.currentProcessor) != requested &&
        console::XSetThreadProcessor(w.thread, uint32_t(requested)) != console::kThreadCallFailed) {
      // A refused request is tried again at the next wake-up.
      StoreShared(w.currentProcessor, requested);
    }
    RunPendingRequest(w);
  }
}

int32_t SignalWorker(uint32_t worker, uint32_t function, uint32_t argument) {
  ModuleLockScope scope;
  if (!CheckWorker(worker)) return -1;
  RequestWorker& w = WorkerAt(worker);
  // A request that has not finished yet: the caller posts again later.
  if (LoadShared(w.pending) != 0) return -1;
  // Function, argument, pending and serial change together under the worker's lock, so
  // RunPendingRequest cannot see half a request.
  EnterWorkLock(w.lock);
  w.requestFunction = function;
  w.requestArgument = argument;
  const int32_t next = LoadShared(w.serial) + 1;
  StoreShared(w.pending, 1);
  // Serials run from 1 to 0x7FFFFFFE and then restart at 1, so a valid one is never confused with
  // the -1 of a refused post.
  StoreShared(w.serial, next == 0x7FFFFFFF ? 1 : next);
  LeaveWorkLock(w.lock);
  // Pulsed after the lock is left, so the woken worker need not wait for this thread to release
  // it.
  console::PulseEvent(w.event);
  return LoadShared(w.serial);
}

int32_t IsWorkerRequestDone(uint32_t worker, int32_t serial) {
  ModuleLockScope scope;
  if (!CheckWorker(worker)) return 0;
  RequestWorker& w = WorkerAt(worker);
  // An older serial counts as done, because a new request is accepted only after the previous one
  // has finished: asking for 7 when the serial is 8 returns 1.
  if (LoadShared(w.serial) == serial && LoadShared(w.pending) != 0) {
    // A pulse the worker missed while it was busy is given again.
    console::PulseEvent(w.event);
    return 0;
  }
  return 1;
}

void FlushWorkerRequest(uint32_t worker, int32_t serial) {
  // Takes no module lock itself; DestroyWorkerThread calls it with that lock already held, and
  // other callers can use FlushWorkerRequestLocked. The request function may run on the calling
  // thread.
  if (!CheckWorker(worker)) return;
  RequestWorker& w = WorkerAt(worker);
  if (LoadShared(w.serial) != serial || LoadShared(w.pending) == 0) return;
  console::PulseEvent(w.event);
  if (LoadShared(w.valid) == 0) {
    // Destroyed meanwhile: its lock is gone with it.
    MwLogMessage(kInvalidWorker);
    return;
  }
  if (LoadShared(w.pending) == 1) console::PulseEvent(w.event);
  if (LoadShared(w.pending) == 0) return;
  // Waits while the worker runs the request; runs it here when the worker
  // has not taken it.
  RunPendingRequest(w);
}

void FlushWorkerRequestLocked(uint32_t worker, int32_t serial) {
  ModuleLockScope scope;
  FlushWorkerRequest(worker, serial);
}

void SetWorkerPriority(uint32_t worker, int32_t priority) {
  ModuleLockScope scope;
  if (!CheckWorker(worker)) return;
  RequestWorker& w = WorkerAt(worker);
  StoreShared(w.requestedPriority, priority);
  // currentPriority changes only on success, so after a failure the same request tries again,
  // while a repeated successful one makes no system call.
  if (LoadShared(w.currentPriority) != priority && console::SetThreadPriority(w.thread, priority) != 0) {
    StoreShared(w.currentPriority, priority);
  }
}

void SetWorkerProcessor(uint32_t worker, int32_t processor) {
  ModuleLockScope scope;
  if (!CheckWorker(worker)) return;
  RequestWorker& w = WorkerAt(worker);
  StoreShared(w.requestedProcessor, processor);
  // The worker applies the processor itself when it wakes. The short sleep gives it time to do so
  // but does not confirm the change.
  console::PulseEvent(w.event);
  console::Sleep(1);
}

void DestroyWorkerThread(uint32_t worker) {
  ModuleLockScope scope;
  if (worker == 0) {
    MwLogMessage(kNullWorker);
    return;
  }
  RequestWorker& w = WorkerAt(worker);
  // Passing the current serial makes the flush apply to whatever request is pending.
  if (LoadShared(w.pending) != 0) FlushWorkerRequest(worker, LoadShared(w.serial));
  // A pulse reaches the thread only while it waits: pulse again until it
  // has ended, waiting on its end between the pulses.
  const uint32_t thread = w.thread;
  do {
    StoreShared(w.stopRequest, 1);
    console::PulseEvent(w.event);
  } while (console::WaitForSingleObject(thread, 1) == console::kWaitTimeout);
  console::WaitForSingleObject(thread, console::kInfinite);
  // The event and lock are given up only after the thread has ended, because its loop uses them to
  // the last.
  if (w.event != 0) {
    console::CloseHandle(w.event);
    w.event = 0;
  }
  if (w.lock != 0) {
    DestroyWorkLock(w.lock);
    w.lock = 0;
  }
  if (w.thread != 0) {
    console::CloseHandle(w.thread);
    w.thread = 0;
  }
  // Zeroes valid, so later calls with this handle are reported as invalid for as long as the
  // memory is not reused.
  console::memset(worker, 0, sizeof(RequestWorker));
}

}  // namespace game
