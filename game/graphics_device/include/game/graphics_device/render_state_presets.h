// Fixed render-state combinations set by name: the stencil masking packets
// 28 to 31, two stencil presets of the 3D views, a depth-function preset, a
// colour-write mode with one remembered mask and a cull-mode switch. Each
// call sets its states to fixed values through the device's render-state
// handlers; nothing is saved. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Colour writes: 0 none (the remembered mask kept), 1 all four channels and
// 2 red, green and blue (each remembered in SavedColourWriteMask), -1 the
// remembered mask again; other modes do nothing.
void SetPassRenderStateA(int32_t mode);
// Depth compare function greater-or-equal.
void SetPassRenderStateB();
// Cull mode 6 (counter-clockwise) when the low byte of `flag` is not 0,
// else none.
void SetPassRenderStateC(uint32_t flag);
// Stencil test on, with a zeroing pass operation.
void SetPassRenderStateD();
// Stencil test off, keeping pass operation.
void SetPassRenderStateE();

// Packet 28: colour writes off; every fragment that passes the depth test
// decrements the stencil (clamped at 0).
void ExecRenderStateCommand28();
// Packet 29: colour writes back on; stencil test off.
void ExecRenderStateCommand29();
// Packet 30: draw only where the stencil test "less" passes.
void ExecRenderStateCommand30();
// Packet 31: stencil test off again.
void ExecRenderStateCommand31();

}  // namespace game
