/*
 * Collects functions to run when the title ends, and runs them at the first TerminateTitle.
 */
#include "rex/system/kernel_state.h"

#include <mutex>
#include <vector>

namespace rex::system {

namespace {

struct TerminationHandlers {
  std::mutex mutex;
  std::vector<void (*)()> handlers;
};
TerminationHandlers& Handlers() {
  static TerminationHandlers handlers;
  return handlers;
}

}  // namespace

void AddTitleTerminationHandler(void (*handler)()) {
  if (handler == nullptr) return;
  TerminationHandlers& h = Handlers();
  std::lock_guard lock(h.mutex);
  h.handlers.push_back(handler);
}

void KernelState::TerminateTitle() {
  // The exchange lets one caller through for each KernelState.
  if (title_terminated_.exchange(true, std::memory_order_acq_rel)) return;
  std::vector<void (*)()> handlers;
  {
    TerminationHandlers& h = Handlers();
    std::lock_guard lock(h.mutex);
    // Taken out under the lock but called after it, so a handler may add another without deadlock.
    handlers.swap(h.handlers);
  }
  for (void (*handler)() : handlers) handler();
}

}  // namespace rex::system
