// The 2D primitive packet writers of the game thread.
//
// This build does not have them yet: QueueQuads writes no packet and says so
// in the log ("[stand-in]") at its first call.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Packet 14: `count` textured quads in one colour and texture. Reached
// through the function table (the host wraps it there).
void QueueQuads(uint32_t renderer, uint32_t count, uint32_t corners, uint32_t texels, uint32_t colour,
                uint32_t texture);
uint32_t QueueQuadsAddress();

void RegisterPrimitiveWriterRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
