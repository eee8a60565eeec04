// The draw context in force while a command queue is replayed: the record
// that ties a view's shading record to its draw state (its matrices).
//
// This build has no draw states or shading records of its own yet; the
// current context is only published here for the 2D handlers to read.
// Render thread only.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The word that holds the current DrawContext.
inline constexpr uint32_t kCurrentDrawContextAddress = 0x824EE9C4;

struct DrawContext {
  be<uint32_t> shadeRecord;
  be<uint32_t> drawState;  // the view's matrices: world at +0, view x projection at +448
};
static_assert(sizeof(DrawContext) == 8);

// Makes `context` the current draw context.
void SetCurrentDrawContext(uint32_t context);

}  // namespace game
