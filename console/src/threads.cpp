/*
 * Implements thread, event, semaphore and wait calls for the guest on top of kernel objects found
 * through the object table. A call turns its handle into a counted reference, acts on the object,
 * and translates the kernel status into the caller's convention. Creating calls hand their
 * reference over to a new handle. Some failures also set a last error kept for each thread. Tests
 * can make thread creation fail or finite single waits time out through counters behind one mutex,
 * which is never held during a wait or a creation.
 */
#include "console/threads.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "console/status.h"
#include "rex/memory.h"
#include "rex/system/object_table.h"
#include "rex/system/xthread.h"

namespace console {

namespace {

using rex::system::object_ref;
using rex::system::ObjectTable;
using rex::system::XEvent;
using rex::system::XObject;
using rex::system::XSemaphore;
using rex::system::XThread;

object_ref<XThread> LookupThread(uint32_t handle) {
  return ObjectTable::Get().LookupHandle<XThread>(handle, XObject::Type::kThread);
}

// Gives the object a handle; the handle holds the only reference.
uint32_t AddHandle(XObject* object) {
  // The table has to take its reference before Release drops the creator's. After that another
  // thread may close the handle, so callers use only the returned number and not the pointer.
  uint32_t handle = ObjectTable::Get().AddHandle(object);
  object->Release();
  return handle;
}

// The kernel's wait limit for a time-out in milliseconds: a relative limit
// in 100-ns units kept in `storage`, or null for no limit.
const int64_t* ToWaitLimit(uint32_t milliseconds, int64_t& storage) {
  // Null means wait forever. Otherwise the result points into `storage`, which has to outlive the
  // wait. 5 ms becomes -50000; widening before the product keeps large time-outs from overflowing.
  if (milliseconds == kInfinite) return nullptr;
  storage = -int64_t{milliseconds} * 10000;
  return &storage;
}

thread_local uint32_t t_last_error = kErrorSuccess;

// Injected failures: calls still to fail, and handles whose waits report a
// time-out.
struct Injected {
  // Guards the counters and the map below; TakeInjected expects it to be held.
  std::mutex mutex;
  uint32_t create_thread_after = 0;
  uint32_t create_thread = 0;
  std::unordered_map<uint32_t, uint32_t> timeouts;
};
Injected& Injections() {
  static Injected injected;
  return injected;
}
// Uses up one planned failure; at zero it answers false and the count cannot wrap.
bool TakeInjected(uint32_t& count) {
  if (count == 0) return false;
  --count;
  return true;
}

// Returns 0 so that a caller can set the error and give its failure answer in one statement.
uint32_t Fail(uint32_t error) {
  t_last_error = error;
  return 0;
}

// A satisfied wait keeps its index: kStatusWait0 + 2 becomes kWaitObject0 + 2. The time-out has to
// be picked out first because it is no index.
uint32_t ToWaitResult(uint32_t status) {
  return status == rex::system::kStatusTimeout ? kWaitTimeout : kWaitObject0 + (status - rex::system::kStatusWait0);
}

}  // namespace

uint32_t CreateThread(uint32_t, uint32_t stack_size, uint32_t start_routine, uint32_t parameter,
                      uint32_t creation_flags, uint32_t thread_id_address) {
  {
    // The block ends the lock before the real creation, so other threads can use the counters
    // meanwhile.
    auto& injected = Injections();
    std::lock_guard lock(injected.mutex);
    // The calls to let through are counted down before any is failed. With 2 failures after 3
    // calls, calls one to three go ahead, four and five fail, and the sixth goes ahead again.
    if (injected.create_thread_after > 0) {
      --injected.create_thread_after;
    } else if (TakeInjected(injected.create_thread)) {
      return Fail(kErrorNotEnoughMemory);
    }
  }
  XThread* thread = XThread::Create({.stack_size = stack_size,
                                     .start_address = start_routine,
                                     .start_context = parameter,
                                     .suspended = (creation_flags & kCreateSuspended) != 0});
  if (!thread) return Fail(kErrorNotEnoughMemory);
  // Has to come before AddHandle, which gives up the reference that keeps `thread` valid here.
  if (thread_id_address != 0) rex::Store<uint32_t>(thread_id_address, thread->thread_id());
  return AddHandle(thread);
}

uint32_t XSetThreadProcessor(uint32_t thread, uint32_t processor) {
  auto object = LookupThread(thread);
  if (!object || processor >= XThread::kHardwareThreadCount) return kThreadCallFailed;
  return object->SetProcessor(processor);
}

uint32_t ResumeThread(uint32_t thread) {
  auto object = LookupThread(thread);
  uint32_t previous;
  // `previous` is set by Resume and read only when it succeeded; a missing object ends the test
  // before the call.
  if (!object || object->Resume(&previous) != rex::system::kStatusSuccess) return kThreadCallFailed;
  return previous;
}

uint32_t SuspendThread(uint32_t thread) {
  auto object = LookupThread(thread);
  uint32_t previous;
  if (!object || object->Suspend(&previous) != rex::system::kStatusSuccess) return kThreadCallFailed;
  return previous;
}

void ExitThread(uint32_t exit_code) { XThread::Exit(exit_code); }

uint32_t GetExitCodeThread(uint32_t thread, uint32_t exit_code_address) {
  auto object = LookupThread(thread);
  if (!object) return Fail(kErrorInvalidHandle);
  // The exit code is read only once the thread has ended; until then the caller gets kStillActive.
  rex::Store<uint32_t>(exit_code_address, object->HasEnded() ? object->exit_code() : kStillActive);
  return 1;
}

uint32_t SetThreadPriority(uint32_t thread, int32_t priority) {
  auto object = LookupThread(thread);
  if (!object) return Fail(kErrorInvalidHandle);
  // Accepts -2 to 2 and the two extremes -15 and 15; 3, for example, is refused and the priority
  // stays as it was.
  if ((priority < -2 || priority > 2) && priority != -15 && priority != 15) return Fail(kErrorInvalidParameter);
  object->SetPriority(priority);
  return 1;
}

int32_t GetThreadPriority(uint32_t thread) {
  auto object = LookupThread(thread);
  if (!object) {
    // Sets the error directly, since the 0 that Fail returns is itself a valid priority.
    t_last_error = kErrorInvalidHandle;
    return kThreadPriorityErrorReturn;
  }
  return object->priority();
}

// Calls that succeed do not clear this value, so it means something only right after a failure
// that sets it.
uint32_t GetLastError() { return t_last_error; }

void SetLastError(uint32_t error) { t_last_error = error; }

uint32_t WaitForSingleObject(uint32_t handle, uint32_t milliseconds) {
  auto object = ObjectTable::Get().LookupHandle(handle);
  if (!object) return kWaitFailed;
  int64_t limit;
  // The real wait comes first and has its usual effect on the object, even when an injected
  // time-out then replaces its result.
  const uint32_t result = ToWaitResult(object->Wait(0, 0, 0, ToWaitLimit(milliseconds, limit)));
  // Infinite waits neither report nor use up an injected time-out.
  if (milliseconds != kInfinite) {
    auto& injected = Injections();
    std::lock_guard lock(injected.mutex);
    auto it = injected.timeouts.find(handle);
    if (it != injected.timeouts.end() && TakeInjected(it->second)) return kWaitTimeout;
  }
  return result;
}

uint32_t WaitForMultipleObjects(uint32_t count, uint32_t handles_address, uint32_t wait_all, uint32_t milliseconds) {
  if (count == 0 || count > kMaximumWaitObjects) return kWaitFailed;
  // Holds a reference to each object for the whole wait, so closing a handle meanwhile cannot
  // leave `objects` with a dangling pointer.
  std::array<object_ref<XObject>, kMaximumWaitObjects> refs;
  std::array<XObject*, kMaximumWaitObjects> objects;
  for (uint32_t i = 0; i < count; ++i) {
    refs[i] = ObjectTable::Get().LookupHandle(rex::Load<uint32_t>(handles_address + 4 * i));
    if (!refs[i]) return kWaitFailed;
    objects[i] = refs[i].get();
    for (uint32_t j = 0; j < i; ++j) {
      // Compares objects and not handles, so two handles to one object are refused as well,
      // whether waiting for one or for all.
      if (objects[j] == objects[i]) return kWaitFailed;
    }
  }
  int64_t limit;
  return ToWaitResult(XObject::WaitMultiple({objects.data(), count}, wait_all != 0, ToWaitLimit(milliseconds, limit)));
}

uint32_t CreateEvent(uint32_t, uint32_t manual_reset, uint32_t initial_state, uint32_t) {
  return AddHandle(new XEvent(manual_reset != 0, initial_state != 0));
}

uint32_t SetEvent(uint32_t event) {
  auto object = ObjectTable::Get().LookupHandle<XEvent>(event, XObject::Type::kEvent);
  if (!object) return 0;
  object->Set();
  return 1;
}

uint32_t ResetEvent(uint32_t event) {
  auto object = ObjectTable::Get().LookupHandle<XEvent>(event, XObject::Type::kEvent);
  if (!object) return 0;
  object->Reset();
  return 1;
}

uint32_t PulseEvent(uint32_t event) {
  auto object = ObjectTable::Get().LookupHandle<XEvent>(event, XObject::Type::kEvent);
  if (!object) return 0;
  object->Pulse();
  return 1;
}

uint32_t CreateSemaphore(uint32_t, int32_t initial_count, int32_t maximum_count, uint32_t) {
  // The initial count may be 0 or equal the maximum, but the maximum has to be at least 1.
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) return Fail(kErrorInvalidParameter);
  return AddHandle(new XSemaphore(initial_count, maximum_count));
}

uint32_t ReleaseSemaphore(uint32_t semaphore, int32_t release_count, uint32_t previous_count_address) {
  auto object = ObjectTable::Get().LookupHandle<XSemaphore>(semaphore, XObject::Type::kSemaphore);
  if (!object || release_count <= 0) return 0;
  int32_t previous = 0;
  if (object->Signal(release_count, &previous) != rex::system::kStatusSuccess) return 0;
  // Written only after a successful release; a refused one leaves the caller's word alone.
  if (previous_count_address != 0) rex::Store<int32_t>(previous_count_address, previous);
  return 1;
}

void FailThreadCall(ThreadCall call, uint32_t count, uint32_t after) {
  auto& injected = Injections();
  std::lock_guard lock(injected.mutex);
  switch (call) {
    case ThreadCall::kCreateThread:
      injected.create_thread = count;
      // With no failures to inject the delay is dropped too, so a count of 0 switches the
      // injection off entirely.
      injected.create_thread_after = count > 0 ? after : 0;
      break;
  }
}

void TimeOutWaitsOn(uint32_t handle, uint32_t count) {
  auto& injected = Injections();
  std::lock_guard lock(injected.mutex);
  // Replaces any earlier count for this handle number. Only WaitForSingleObject looks here.
  injected.timeouts[handle] = count;
}

void ResetThreadCallsForTesting() {
  auto& injected = Injections();
  std::lock_guard lock(injected.mutex);
  injected.create_thread = 0;
  injected.create_thread_after = 0;
  injected.timeouts.clear();
}

}  // namespace console
