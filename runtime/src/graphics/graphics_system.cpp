/*
 * Keeps the process-wide current graphics system, as a pointer it does not own, and a pending
 * capture request.
 */
#include "rex/graphics/graphics_system.h"

#include <atomic>

namespace rex::graphics {
namespace {

std::atomic<GraphicsSystem*> g_current_graphics{nullptr};
std::atomic<bool> g_capture_requested{false};

}  // namespace

void SetCurrentGraphicsSystem(GraphicsSystem* system) { g_current_graphics.store(system, std::memory_order_release); }
GraphicsSystem* CurrentGraphicsSystem() { return g_current_graphics.load(std::memory_order_acquire); }

void RequestFrameCapture() { g_capture_requested.store(true, std::memory_order_release); }
// Reads and clears in one step, so requests made before a take count as one.
bool TakeFrameCaptureRequest() { return g_capture_requested.exchange(false, std::memory_order_acq_rel); }

}  // namespace rex::graphics
