/*
 * Keeps a system thread's handle and request word in a big-endian guest record and exposes the
 * operations on it both as plain functions and as class-table slots. ConstructThreadObject must
 * run first, since stopping and destroying read the class pointer and handle it sets. Stopping
 * does not set a request bit itself: the owner has to ask the routine to end beforehand, or the
 * wait goes on.
 */
#include "game/threads/thread_object.h"

#include <atomic>

#include "console/critical_section.h"
#include "console/status.h"
#include "console/threads.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

GuestRef<ThreadObject> Object(uint32_t object) { return GuestRef<ThreadObject>(object); }

// The owner writes the request word while the thread reads it, without a
// lock; relaxed atomic access keeps that well defined.
std::atomic_ref<uint32_t> RequestWord(uint32_t object) { return std::atomic_ref<uint32_t>(Object(object)->requestFlags.raw_word()); }
// The raw word is in guest byte order, so both helpers swap: a request value of 1 is held as raw
// 0x01000000.
uint32_t LoadRequests(uint32_t object) { return rex::ByteSwap(RequestWord(object).load(std::memory_order_relaxed)); }
void StoreRequests(uint32_t object, uint32_t value) {
  RequestWord(object).store(rex::ByteSwap(value), std::memory_order_relaxed);
}

}  // namespace

// In class-table order (ThreadObjectSlot).
static constexpr ClassSlot kClassSlots[kThreadObjectSlotCount] = {
    MakeClassSlot<&ThreadObjectStart>(),       MakeClassSlot<&ThreadObjectStop>(),
    MakeClassSlot<&ThreadObjectSuspend>(),     MakeClassSlot<&ThreadObjectResume>(),
    MakeClassSlot<&ClearThreadRequestFlags>(), MakeClassSlot<&SetThreadRequestFlags>(),
    MakeClassSlot<&GetThreadRequestFlags>(),
};

uint32_t ThreadObjectClassTable() {
  // Allocated once, on the first call: 4 * 7 = 28 bytes, one word per slot. The slots are filled
  // by WriteThreadObjectClassTable.
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kThreadObjectSlotCount);
  return table;
}

void WriteThreadObjectClassTable() { WriteClassTable(ThreadObjectClassTable(), kClassSlots); }

uint32_t ConstructThreadObject(uint32_t object) {
  Object(object)->classTable = ThreadObjectClassTable();
  Object(object)->threadHandle = 0;
  StoreRequests(object, 0);
  return object;
}

uint32_t ThreadObjectStart(uint32_t object, uint32_t start_routine, uint32_t, uint32_t hardware_thread) {
  console::RtlInitializeCriticalSection(object + offsetof(ThreadObject, threadLock));
  // Created suspended so that the handle is stored and the processor chosen before the routine
  // executes anything.
  const uint32_t handle = console::CreateThread(0, 0, start_routine, 0, console::kCreateSuspended, 0);
  Object(object)->threadHandle = handle;
  if (handle == 0) return 1;
  console::XSetThreadProcessor(handle, hardware_thread);
  console::ResumeThread(Object(object)->threadHandle);
  return 0;
}

void ThreadObjectStop(uint32_t object) {
  // Resume until the thread is no longer held. A failed resume (no thread
  // held) ends the loop too, where the console's would spin for ever.
  for (;;) {
    // Each call returns the count before it: a thread suspended twice gives 2, 1, then 0, which
    // ends the loop.
    const uint32_t previous = CallGuest<uint32_t>(VirtualRoutine(object, kThreadObjectResumeSlot), object);
    if (previous == 0 || previous == console::kThreadCallFailed) break;
  }
  // The handle field itself serves as the one-element handle array, so it is cleared only after
  // the wait.
  console::WaitForMultipleObjects(1, object + offsetof(ThreadObject, threadHandle), 1, console::kInfinite);
  console::CloseHandle(Object(object)->threadHandle);
  Object(object)->threadHandle = 0;
}

uint32_t ThreadObjectSuspend(uint32_t object) { return console::SuspendThread(Object(object)->threadHandle); }

uint32_t ThreadObjectResume(uint32_t object) { return console::ResumeThread(Object(object)->threadHandle); }

uint32_t SetThreadRequestFlags(uint32_t object, uint32_t bits) {
  const uint32_t flags = LoadRequests(object) | bits;
  StoreRequests(object, flags);
  return flags;
}

void ClearThreadRequestFlags(uint32_t object) { StoreRequests(object, 0); }

uint32_t GetThreadRequestFlags(uint32_t object) { return LoadRequests(object); }

void DestroyThreadObject(uint32_t object) {
  // Comes first because ThreadObjectStop finds its resume routine through this pointer.
  Object(object)->classTable = ThreadObjectClassTable();
  if (Object(object)->threadHandle != 0) ThreadObjectStop(object);
  Object(object)->threadHandle = 0;
}

void RegisterThreadRoutines(rex::FunctionTableBuilder& builder) {
  // The same array fills the guest table, so both keep one slot order.
  RegisterClassTable(builder, kClassSlots);
}

}  // namespace game
