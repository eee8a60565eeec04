/*
 * Clears the device's whole target in three combinations of colour, depth and stencil, all through
 * one helper. Depths given by callers are reversed before they are stored: with a unit of 1, depth
 * 0 is stored as 1 and depth 0.25 as 0.75.
 */
#include "game/render_handlers/target_clears.h"

#include "console/d3d.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "game/support/guest.h"

namespace game {

namespace {

// ScreenUnit - depth in double precision, rounded once.
float StoredDepth(float depth) { return float(double(ScreenUnit()) - double(depth)); }

constexpr uint32_t kDepthAndStencil = console::kClearDepth | console::kClearStencil;

void ClearWhole(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
  console::Clear(GraphicsGlobals()->Device, 0, 0, flags, colour, depth, stencil, 0);
}

}  // namespace

float ScreenUnit() { return Load<float>(kImageOne); }
float ScreenZero() { return Load<float>(kImageZero); }

// Without the depth and stencil flags the last two arguments change nothing.
void ClearColourTargets(uint32_t colour) { ClearWhole(console::kClearColourTargets, colour, ScreenUnit(), 0); }

// The unnamed second argument is ignored.
void ClearTargetsAndDepth(uint32_t colour, uint32_t, uint32_t stencil, float depth) {
  ClearWhole(console::kClearColourTargets | kDepthAndStencil, colour, StoredDepth(depth), stencil);
}

void ClearDepthStencil(uint32_t stencil, float depth) {
  ClearWhole(kDepthAndStencil, 0, StoredDepth(depth), stencil);
}

}  // namespace game
