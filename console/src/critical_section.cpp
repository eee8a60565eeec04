#include "console/critical_section.h"

#include <atomic>
#include <climits>

#include <spdlog/spdlog.h>

#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/ppc/context.h"
#include "rex/system/object_table.h"
#include "rex/system/xthread.h"

namespace console {

namespace {

using rex::GuestRef;
using rex::system::ObjectTable;
using rex::system::XSemaphore;

// The owner word is read by threads that do not own the section (to see
// that they are not the owner), so it is accessed atomically.
std::atomic_ref<uint32_t> OwnerWord(CriticalSection& cs) { return std::atomic_ref<uint32_t>(cs.owningThread.raw_word()); }
uint32_t LoadOwner(CriticalSection& cs) { return rex::ByteSwap(OwnerWord(cs).load(std::memory_order_relaxed)); }
void StoreOwner(CriticalSection& cs, uint32_t id) { OwnerWord(cs).store(rex::ByteSwap(id), std::memory_order_relaxed); }

// The host semaphore that waiting threads sleep on, made on first contention.
rex::system::object_ref<XSemaphore> WaitSemaphore(uint32_t section) {
  auto object = ObjectTable::Get().GetGuestObject(section, [] { return new XSemaphore(0, INT_MAX); });
  return rex::system::object_ref<XSemaphore>(static_cast<XSemaphore*>(object.release()));
}

}  // namespace

void RtlInitializeCriticalSection(uint32_t section) {
  ObjectTable::Get().RemoveGuestObject(section);
  CriticalSection& cs = *GuestRef<CriticalSection>(section);
  for (auto& word : cs.reserved) word = 0;
  cs.lockCount = -1;
  cs.recursionCount = 0;
  StoreOwner(cs, 0);
}

void RtlDeleteCriticalSection(uint32_t section) {
  ObjectTable::Get().RemoveGuestObject(section);
  CriticalSection& cs = *GuestRef<CriticalSection>(section);
  for (auto& word : cs.reserved) word = 0;
  cs.lockCount = 0;
  cs.recursionCount = 0;
  StoreOwner(cs, 0);
}

void RtlEnterCriticalSection(uint32_t section) {
  CriticalSection& cs = *GuestRef<CriticalSection>(section);
  const uint32_t self = rex::system::CurrentThreadId();
  const uint32_t lock_address = section + offsetof(CriticalSection, lockCount);
  if (int32_t(rex::GuestAtomicFetchAdd32(lock_address, 1)) != -1) {
    if (LoadOwner(cs) == self) {
      cs.recursionCount += 1;
      return;
    }
    // Another thread owns it: sleep until its last leave hands it over.
    WaitSemaphore(section)->Wait(0, 0, 0, nullptr);
  }
  StoreOwner(cs, self);
  cs.recursionCount = 1;
}

void RtlLeaveCriticalSection(uint32_t section) {
  CriticalSection& cs = *GuestRef<CriticalSection>(section);
  if (LoadOwner(cs) != rex::system::CurrentThreadId()) {
    if (auto* log = rex::GetLogger("kernel")) {
      log->error("RtlLeaveCriticalSection on {:08X} by a thread that does not own it; ignored", section);
    }
    return;
  }
  const uint32_t lock_address = section + offsetof(CriticalSection, lockCount);
  cs.recursionCount -= 1;
  if (cs.recursionCount != 0) {
    rex::GuestAtomicFetchAdd32(lock_address, -1);
    return;
  }
  StoreOwner(cs, 0);
  if (int32_t(rex::GuestAtomicFetchAdd32(lock_address, -1)) > 0) {
    // Threads are waiting: wake one, which becomes the owner.
    WaitSemaphore(section)->Signal(1, nullptr);
  }
}

}  // namespace console
