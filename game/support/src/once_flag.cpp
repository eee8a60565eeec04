#include "game/support/once_flag.h"

namespace game {

namespace {
// Switches are function-local statics: they are made on first use, on any
// thread, and live until the process ends, so the list only grows.
std::atomic<OnceFlag*> g_once_flags{nullptr};
}  // namespace

OnceFlag::OnceFlag() noexcept {
  OnceFlag* head = g_once_flags.load(std::memory_order_relaxed);
  do {
    next_ = head;
  } while (!g_once_flags.compare_exchange_weak(head, this, std::memory_order_release, std::memory_order_relaxed));
}

void OnceFlag::ResetAll() noexcept {
  for (OnceFlag* f = g_once_flags.load(std::memory_order_acquire); f != nullptr; f = f->next_) {
    f->done_.store(false, std::memory_order_relaxed);
  }
}

}  // namespace game
