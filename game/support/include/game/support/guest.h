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

}  // namespace game
