// The front-end screens reach the render queue, the texture registry, the
// 2D state, the movie layers, the movie variables and the sound settings
// through the function table, where each routine is registered
// (RegisterFrontEndScreenRoutines), so that one screen's calls can be
// followed call by call.
#pragma once

#include <span>

#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/ppc/guest_call.h"

namespace game {

template <auto Fn, typename... A> auto Outside(A... args) { return CallThroughTable<Fn>(args...); }

std::span<const ClassSlot> FrontEndOutsideSlots();

// The movie variables have given addresses (also named MovieReadVariable and
// MovieWriteVariable).
uint32_t ReadMovieVariable(uint32_t slot, uint32_t name, uint32_t result);
void WriteMovieVariable(uint32_t slot, uint32_t name, int32_t value);

// The renderer of the game object (0 before it exists).
uint32_t FrontEndRenderer();

}  // namespace game
