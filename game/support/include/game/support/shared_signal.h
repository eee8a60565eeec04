// A wake-up for threads that wait until words shared in guest memory reach a
// state, in place of polling them. A writer calls Notify after each change a
// waiter may wait for; a waiter sleeps in WaitUntil until its condition holds.
// The condition is checked under the mutex and Notify takes the mutex before
// it wakes anyone, so no change falls between a waiter's check and its sleep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "rex/system/xthread.h"

namespace game {

class SharedWordSignal {
 public:
  void Notify() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }

  // Returns once `done()` holds. The waiter also looks again after each
  // slice, so a word stored without a notify (a test's fixture) is seen, and
  // it stops there while another thread holds it suspended, as a sleep does.
  template <typename Done> void WaitUntil(Done done) {
    std::unique_lock lock(mutex_);
    while (!done()) {
      if (changed_.wait_for(lock, kSlice, done)) break;
      lock.unlock();
      rex::system::XThread::CheckSuspend();
      lock.lock();
    }
  }

 private:
  static constexpr std::chrono::milliseconds kSlice{20};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace game
