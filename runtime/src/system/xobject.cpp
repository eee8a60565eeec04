/*
 * Implements waiting on kernel objects with one process-wide mutex and condition variable. A wait
 * takes a ticket from each object, then tests them again after every wake-up until TrySatisfy
 * succeeds or the deadline passes. Events and semaphores change their state through Signal, and
 * each waiter judges for itself whether the change concerns it.
 */
#include "rex/system/xobject.h"

#include <array>
#include <chrono>
#include <climits>
#include <optional>
#include <vector>

#include "dispatcher.h"
#include "rex/system/xthread.h"

namespace rex::system {

namespace detail {
Dispatcher& GetDispatcher() {
  // Lives as long as the process, like the threads that wait on it.
  static auto* dispatcher = new Dispatcher;
  return *dispatcher;
}
}  // namespace detail

void XObject::Release() {
  // Release ordering publishes this thread's writes, and acquire makes them visible to whichever
  // thread deletes the object.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void XObject::LockDispatcher() { detail::GetDispatcher().mutex.lock(); }

void XObject::UnlockDispatcherAndWake() {
  auto& dispatcher = detail::GetDispatcher();
  dispatcher.mutex.unlock();
  // All waits share one condition variable, so waking a single thread might pick one that waits
  // for something else.
  dispatcher.wake.notify_all();
}

uint32_t XObject::Wait(uint32_t, uint32_t, uint32_t, const int64_t* timeout) {
  XObject* self = this;
  return WaitMultiple({&self, 1}, false, timeout);
}

bool XObject::TrySatisfy(std::span<XObject* const> objects, std::span<const uint64_t> tickets, bool wait_all,
                         uint32_t* status) {
  if (wait_all) {
    // All objects are tested before any is satisfied, so a failed attempt consumes nothing.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (!objects[i]->IsSignaledSince(tickets[i])) return false;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->SatisfySince(tickets[i]);
    *status = kStatusWait0;
    return true;
  }
  // The lowest signaled index wins and is the only one consumed; the status carries that index.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignaledSince(tickets[i])) {
      objects[i]->SatisfySince(tickets[i]);
      *status = kStatusWait0 + uint32_t(i);
      return true;
    }
  }
  return false;
}

uint32_t XObject::WaitMultiple(std::span<XObject* const> objects, bool wait_all, const int64_t* timeout) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  if (timeout) {
    // Limits beyond a few years are taken as no limit.
    constexpr int64_t kUnlimited = int64_t{1} << 50;
    // Ticks are 100 ns: -10000 becomes 10000 ticks, or 1 ms. INT64_MIN has no positive
    // counterpart, so it is caught before the negation.
    int64_t ticks = *timeout == INT64_MIN ? kUnlimited : (*timeout < 0 ? -*timeout : *timeout);
    if (ticks < kUnlimited) deadline = Clock::now() + std::chrono::nanoseconds(ticks * 100);
  }

  // Takes the dispatcher's mutex itself, so it must stay outside the locked block below, as must
  // the call after it.
  XThread::CheckSuspend();
  auto& dispatcher = detail::GetDispatcher();
  uint32_t status;
  // The console's waits name at most 64 objects: their tickets stay on the
  // stack.
  constexpr std::size_t kStackTickets = 64;
  std::array<uint64_t, kStackTickets> ticket_store;
  std::vector<uint64_t> more_tickets;
  if (objects.size() > kStackTickets) more_tickets.resize(objects.size());
  const std::span<uint64_t> tickets(more_tickets.empty() ? ticket_store.data() : more_tickets.data(), objects.size());
  {
    std::unique_lock lock(dispatcher.mutex);
    for (std::size_t i = 0; i < objects.size(); ++i) tickets[i] = objects[i]->BeginWait();
    // The objects are tested before the clock, so a zero timeout still succeeds on a signaled
    // object.
    while (!TrySatisfy(objects, tickets, wait_all, &status)) {
      if (!deadline) {
        dispatcher.wake.wait(lock);
      } else if (Clock::now() >= *deadline) {
        status = kStatusTimeout;
        break;
      } else {
        dispatcher.wake.wait_until(lock, *deadline);
      }
    }
    for (XObject* object : objects) object->EndWait();
  }
  XThread::CheckSuspend();
  return status;
}

void XEvent::Set() {
  Signal([this] { signaled_ = true; });
}

void XEvent::Reset() {
  Signal([this] { signaled_ = false; });
}

void XEvent::Pulse() {
  Signal([this] {
    signaled_ = false;
    // With nobody waiting, the pulse only leaves the event unsignaled.
    if (waiters_ == 0) return;
    ++pulses_;
    pulse_wakes_ = 1;
  });
}

uint32_t XSemaphore::Signal(int32_t increment, int32_t* previous_count) {
  uint32_t status = kStatusSuccess;
  XObject::Signal([&] {
    if (previous_count) *previous_count = count_;
    // Added in 64 bits so the sum cannot overflow. With a count of 3 and a maximum of 5, an
    // increment of 3 is refused and the count stays 3, though previous_count is still written.
    if (increment < 0 || int64_t{count_} + increment > maximum_) {
      status = kStatusSemaphoreLimitExceeded;
    } else {
      count_ += increment;
    }
  });
  return status;
}

}  // namespace rex::system
