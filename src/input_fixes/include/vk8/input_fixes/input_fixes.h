// The game's controller state query, wrapped: while an in-game overlay owns
// a controller the game reads it idle, and with vk8_log_input the changes of
// player 1's state are logged ("[input]"). Any game thread.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace rex {
class FunctionTableBuilder;
}

namespace vk8 {

// In the place of the system library's controller state query (guest
// routine sub_8224C9C0, XInputGetState): r3 the user
// index, r4 the guest address of the state record; r3 the query's status,
// unchanged.
void PadReadOverride(rex::PPCContext& ctx, uint8_t* base);

// The next read of player 1 is logged again, whatever it holds.
void ForgetPadReadLog();

void RegisterInputFixRoutines(rex::FunctionTableBuilder& builder);

}  // namespace vk8
