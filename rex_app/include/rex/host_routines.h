// Host routines that take the place of game routines in the guest function
// table (the host modules' overrides), and the log they write to.
//
// An override is added after the routine it replaces. It keeps the routine
// that its address held until then (in the program the game's routine of
// that name) and calls it directly, never through the table, so that every
// caller of the address reaches the override and the override the routine.
#pragma once

#include <atomic>
#include <cstdint>

#include "rex/ppc/function_table.h"

namespace spdlog {
class logger;
}

namespace rex {

// The routine an override wraps.
class WrappedRoutine {
 public:
  // Calls it with the context and base unchanged; nothing when there is none.
  void operator()(PPCContext& ctx, uint8_t* base) const {
    if (PPCFunc* routine = routine_.load(std::memory_order_acquire)) routine(ctx, base);
  }
  PPCFunc* routine() const { return routine_.load(std::memory_order_acquire); }
  void set(PPCFunc* routine) { routine_.store(routine, std::memory_order_release); }

 private:
  std::atomic<PPCFunc*> routine_{nullptr};
};

// Adds the override at the address. What the address held before (the
// builder's routine; without one, the routine installed in the function
// table now) becomes `wrapped`; an override never wraps itself.
void AddOverride(FunctionTableBuilder& builder, uint32_t guest_address, PPCFunc* override_routine,
                 WrappedRoutine& wrapped);

// The "core" log category of the host modules (its id taken once per
// process); null without a logger, and then nothing is logged.
spdlog::logger* HostLog();

}  // namespace rex
