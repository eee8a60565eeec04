// What every game routine uses: big-endian guest records, typed guest
// references, loads and stores, and calls through the guest function table.
#pragma once

#include "rex/byte_order.h"
#include "rex/memory.h"
#include "rex/ppc/context.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

using rex::be;
using rex::CallGuest;
using rex::GuestRef;
using rex::GuestToHost;
using rex::Load;
using rex::PPCContext;
using rex::Store;

// The routine in slot `slot` of the class table of the object at `object`
// (the class pointer is the object's first word).
inline uint32_t VirtualRoutine(uint32_t object, uint32_t slot) {
  return Load<uint32_t>(Load<uint32_t>(object) + 4 * slot);
}

}  // namespace game
