#pragma once
// Small accessors shared by the render queue's sources.

#include <cstdint>

#include "game/render_queue/command_queue.h"
#include "game/view_render/view_render.h"
#include "rex/memory.h"

namespace game::queue_internal {

// A 4x4 float matrix.
inline constexpr uint32_t kMatrixBytes = 64;

inline rex::GuestRef<CommandQueue> Queue(uint32_t queue) { return rex::GuestRef<CommandQueue>(queue); }
inline rex::GuestRef<RenderView> View(uint32_t view) { return rex::GuestRef<RenderView>(view); }

}  // namespace game::queue_internal
