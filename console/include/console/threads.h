// Threads, handles, waits, events and semaphores of the console system API.
// Handles are checked: a bad or closed handle gives the failure result
// stated with each call, never a crash.
#pragma once

#include <cstdint>

#include "console/handles.h"

namespace console {

// Creates a guest thread that runs the guest routine `start_routine` with
// `parameter` in r3 on a stack of `stack_size` bytes (0: the default). With
// kCreateSuspended in `creation_flags` the thread waits for ResumeThread.
// The thread id goes to `thread_id_address` when it is not 0. Returns the
// thread's handle, or 0 (error 8) when the thread could not be created.
uint32_t CreateThread(uint32_t security_attributes, uint32_t stack_size, uint32_t start_routine,
                      uint32_t parameter, uint32_t creation_flags, uint32_t thread_id_address);
// Records the hardware thread (0 to 5) the thread should run on; the host
// takes it as a hint. Returns the previous one, kThreadCallFailed for a bad
// handle or processor.
uint32_t XSetThreadProcessor(uint32_t thread, uint32_t processor);
// Return the previous suspend count, kThreadCallFailed for a bad handle (or,
// for SuspendThread, a thread that has ended). A resume that finds the count
// at 0 cancels the thread's next suspend; a thread stops at once when it
// suspends itself and at its next wait or sleep when another thread
// suspends it.
uint32_t ResumeThread(uint32_t thread);
uint32_t SuspendThread(uint32_t thread);
// Ends the calling guest thread with `exit_code`.
[[noreturn]] void ExitThread(uint32_t exit_code);
// Writes the thread's exit code at `exit_code_address` (kStillActive while
// it runs); 0 for a bad handle.
uint32_t GetExitCodeThread(uint32_t thread, uint32_t exit_code_address);
// Records the thread's priority (-2 to 2, or -15 idle and 15 time-critical),
// a hint on the host; 0 for a bad handle or priority.
uint32_t SetThreadPriority(uint32_t thread, int32_t priority);
// The priority last set (0 for a new thread), kThreadPriorityErrorReturn
// (error 6) for a bad handle.
inline constexpr int32_t kThreadPriorityErrorReturn = 0x7FFFFFFF;
int32_t GetThreadPriority(uint32_t thread);

// The calling thread's last error code, as the failing call left it.
uint32_t GetLastError();
void SetLastError(uint32_t error);

// Waits on a thread (until it has ended), an event or a semaphore.
// `milliseconds` kInfinite waits without limit. Returns kWaitObject0 (+
// index), kWaitTimeout, or kWaitFailed for a bad handle, a count of 0 or
// above kMaximumWaitObjects, or a handle listed twice.
uint32_t WaitForSingleObject(uint32_t handle, uint32_t milliseconds);
uint32_t WaitForMultipleObjects(uint32_t count, uint32_t handles_address, uint32_t wait_all, uint32_t milliseconds);


// Events and semaphores; names are not supported and are ignored. The
// create calls return 0 (error 87) for bad counts.
uint32_t CreateEvent(uint32_t security_attributes, uint32_t manual_reset, uint32_t initial_state, uint32_t name);
uint32_t SetEvent(uint32_t event);
uint32_t ResetEvent(uint32_t event);
// Wakes the threads that wait on the event at this moment (every one for a
// manual-reset event, one for an auto-reset event) and leaves it not
// signalled: a thread that is not waiting yet misses the pulse. 0 for a bad
// handle.
uint32_t PulseEvent(uint32_t event);
uint32_t CreateSemaphore(uint32_t security_attributes, int32_t initial_count, int32_t maximum_count, uint32_t name);
// Raises the count; 0 (count unchanged) for a bad handle or when the count
// would pass the maximum. The count before goes to `previous_count_address`
// when it is not 0.
uint32_t ReleaseSemaphore(uint32_t semaphore, int32_t release_count, uint32_t previous_count_address);

// Fault injection for tests.
enum class ThreadCall { kCreateThread };
// The `count` calls of `call` that follow the next `after` ones, on any
// thread, fail.
void FailThreadCall(ThreadCall call, uint32_t count = 1, uint32_t after = 0);
// The next `count` waits with a limit on `handle` (WaitForSingleObject)
// wait as asked and then report a time-out, whatever ended them.
void TimeOutWaitsOn(uint32_t handle, uint32_t count);
// Drops the injected failures.
void ResetThreadCallsForTesting();

}  // namespace console
