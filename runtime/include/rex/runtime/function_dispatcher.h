// Calls guest routines for host systems (the audio system's callbacks into
// the game, for one) through the guest function table.
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace rex::runtime {

class FunctionDispatcher {
 public:
  // Calls the routine at a guest address on the given context; false when
  // nothing is registered there (logged, not called).
  bool Execute(PPCContext& ctx, uint32_t guest_address) { return CallIndirect(ctx, GuestBase(), guest_address); }
};

}  // namespace rex::runtime
