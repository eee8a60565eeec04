// Locks and request workers built inside memory the caller supplies. A
// WorkMemoryLock is a recursive critical section at the first multiple of 4
// of its work memory; a RequestWorker is a thread that sleeps on a pulsed
// event and runs one posted request at a time. Request-worker operations are
// serialised by the module-wide WorkerModuleLock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/critical_section.h"
#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

struct WorkMemoryLock {
  console::CriticalSection section;
};
static_assert(sizeof(WorkMemoryLock) == 28);
inline constexpr uint32_t kWorkLockMinimumSize = 32;

struct RequestWorker {
  be<int32_t> valid;               // 0: 1 once created
  be<int32_t> pending;             // 4: 1 from the post until the request has run
  be<uint32_t> thread;             // 8
  be<uint32_t> event;              // 12: manual-reset, only ever pulsed
  be<uint32_t> lock;               // 16: the worker's own WorkMemoryLock, in the next field
  uint8_t lockWork[32];            // 20
  be<uint32_t> requestFunction;    // 52: routine (argument), result ignored
  be<uint32_t> requestArgument;    // 56
  be<int32_t> serial;              // 60: 0 before the first request, then 1..0x7FFFFFFE
  be<int32_t> started;             // 64: set by the thread first
  be<int32_t> stopRequest;         // 68
  be<int32_t> currentPriority;     // 72
  be<int32_t> requestedPriority;   // 76
  be<int32_t> currentProcessor;    // 80: -1 = none
  be<int32_t> requestedProcessor;  // 84: -1 = none
};
static_assert(sizeof(RequestWorker) == 88);
static_assert(offsetof(RequestWorker, lockWork) == 20);
static_assert(offsetof(RequestWorker, requestFunction) == 52);
static_assert(offsetof(RequestWorker, serial) == 60);
static_assert(offsetof(RequestWorker, requestedProcessor) == 84);
inline constexpr uint32_t kRequestWorkerMinimumSize = 92;
inline constexpr int32_t kLastWorkerSerial = 0x7FFFFFFE;

struct WorkerModuleLock {
  uint8_t work[32];      // 0
  be<uint32_t> handle;   // 32: 0 while the lock does not exist
  be<int32_t> userCount; // 36
};
static_assert(sizeof(WorkerModuleLock) == 40);

inline GuestRef<WorkerModuleLock> WorkerModule() { return GuestRef<WorkerModuleLock>(kWorkerModuleLockAddress); }

// The lock handle (the aligned object), or 0 with a report.
uint32_t CreateWorkLock(uint32_t work, uint32_t size);
void DestroyWorkLock(uint32_t lock);
void EnterWorkLock(uint32_t lock);
void LeaveWorkLock(uint32_t lock);

void AcquireWorkerModuleLock();
void ReleaseWorkerModuleLock();

// The worker (the aligned object) once its thread runs, or 0 with a report.
uint32_t CreateWorkerThread(uint32_t work, uint32_t size);
uint32_t CreateWorkerThreadLocked(uint32_t work, uint32_t size);
// The serial of the posted request, or -1 (a request is still pending: no
// report; a null or invalid worker: reported).
int32_t SignalWorker(uint32_t worker, uint32_t function, uint32_t argument);
// 1 once the request with that serial has run; 0 while pending (the worker
// is pulsed again) or for a null or invalid worker.
int32_t IsWorkerRequestDone(uint32_t worker, int32_t serial);
// Returns once the request has run, on the worker or on the caller.
void FlushWorkerRequest(uint32_t worker, int32_t serial);
void FlushWorkerRequestLocked(uint32_t worker, int32_t serial);
void SetWorkerPriority(uint32_t worker, int32_t priority);
// The worker applies it itself at its next wake-up.
void SetWorkerProcessor(uint32_t worker, int32_t processor);
// Runs a pending request, stops the thread and clears the object. A null
// worker is reported and nothing happens.
void DestroyWorkerThread(uint32_t worker);
uint32_t WorkerThreadMain(uint32_t worker);

}  // namespace game
