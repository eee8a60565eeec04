// ThreadObject: the game's thread class. It owns one system thread, started
// suspended, bound to a hardware thread and resumed; the owner passes the
// routine the thread runs (with argument 0) and stops it cooperatively
// through the request flags or its own state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/critical_section.h"
#include "rex/byte_order.h"
#include "rex/ppc/function_table.h"

namespace game {

struct ThreadObject {
  rex::be<uint32_t> classTable;          // 0
  console::CriticalSection threadLock;   // 4: initialised by ThreadObjectStart, never entered here
  rex::be<uint32_t> threadHandle;        // 32: 0 when no thread is held
  rex::be<uint32_t> requestFlags;        // 36: bit 0 asks the thread routine to end
};
static_assert(sizeof(ThreadObject) == 40);
static_assert(offsetof(ThreadObject, threadLock) == 4);
static_assert(offsetof(ThreadObject, threadHandle) == 32);
static_assert(offsetof(ThreadObject, requestFlags) == 36);

// Slots of the ThreadObject class table.
enum ThreadObjectSlot : uint32_t {
  kThreadObjectStartSlot = 0,
  kThreadObjectStopSlot = 1,
  kThreadObjectSuspendSlot = 2,
  kThreadObjectResumeSlot = 3,
  kClearThreadRequestFlagsSlot = 4,
  kSetThreadRequestFlagsSlot = 5,
  kGetThreadRequestFlagsSlot = 6,
  kThreadObjectSlotCount = 7,
};

// Guest address of the ThreadObject class table (guest data of our own).
uint32_t ThreadObjectClassTable();
// Writes the class table (image data; idempotent).
void WriteThreadObjectClassTable();

// Class pointer = the ThreadObject table; threadHandle and requestFlags = 0.
// Returns the object.
uint32_t ConstructThreadObject(uint32_t object);
// Starts `start_routine` on a new thread bound to `hardware_thread`; the
// third argument is not used. 0 when the thread runs, 1 when it could not be
// created (threadHandle then stays 0).
uint32_t ThreadObjectStart(uint32_t object, uint32_t start_routine, uint32_t unused, uint32_t hardware_thread);
// Resumes the thread (through the class table's resume slot) until it is no
// longer held suspended, waits until it has ended, closes its handle and
// sets threadHandle to 0. Waits without limit.
void ThreadObjectStop(uint32_t object);
// The previous suspend count, as the system gives it.
uint32_t ThreadObjectSuspend(uint32_t object);
uint32_t ThreadObjectResume(uint32_t object);
// requestFlags |= bits; returns the new word.
uint32_t SetThreadRequestFlags(uint32_t object, uint32_t bits);
void ClearThreadRequestFlags(uint32_t object);
// The request word; bit 0 is the stop request.
uint32_t GetThreadRequestFlags(uint32_t object);
// Restores the class pointer, stops a thread still held and sets
// threadHandle to 0. Does not free the object.
void DestroyThreadObject(uint32_t object);

void RegisterThreadRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
