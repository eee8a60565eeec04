#include "rex/graphics/graphics_system.h"

#include <atomic>

namespace rex::graphics {
namespace {

std::atomic<GraphicsSystem*> g_current_graphics{nullptr};

}  // namespace

void SetCurrentGraphicsSystem(GraphicsSystem* system) { g_current_graphics.store(system, std::memory_order_release); }
GraphicsSystem* CurrentGraphicsSystem() { return g_current_graphics.load(std::memory_order_acquire); }

}  // namespace rex::graphics
